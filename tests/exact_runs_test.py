"""The bounded rerun of the Python tests that need the exact picture
(exact_within, tests/exact_runs.py) on scripted judgements, as the table that
every language's rerun is tested with says (tests/exact_runs_cases.txt): a
caught-up run is run again, at most the limit of probe/verdicts.json; a wrong
one, or no exact one within the limit, fails."""

import contextlib
import io
import os
import unittest

from exact_runs import EXACT_ATTEMPTS, exact_within


def count_of(text):
    """"limit", "limit-1" or a number."""
    if text.startswith("limit"):
        return EXACT_ATTEMPTS - (1 if text == "limit-1" else 0)
    return int(text)


def read_cases():
    """The table's rows: (what, judgements, runs, passes)."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "exact_runs_cases.txt"),
              encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            what, judgements, runs, passes = (field.strip() for field in line.split("|"))
            verdicts = []
            for item in judgements.split(","):
                verdict, _, times = item.strip().partition(" x ")
                verdicts += [verdict] * (count_of(times) if times else 1)
            yield what, verdicts, count_of(runs), passes == "passes"


class exact_runs(unittest.TestCase):
    def test_each_row_of_the_table(self):
        for what, verdicts, want_runs, passes in read_cases():
            with self.subTest(what):
                runs = []

                def run(attempt, verdicts=verdicts, runs=runs):
                    runs.append(attempt)
                    return verdicts[attempt - 1], f"judgement {attempt}"

                failure = None
                with contextlib.redirect_stdout(io.StringIO()):
                    try:
                        exact_within(EXACT_ATTEMPTS, run)
                    except AssertionError as error:
                        failure = str(error)
                self.assertEqual(len(runs), want_runs)
                self.assertEqual(failure is None, passes, failure)
                if failure is not None:
                    wrong = verdicts[len(runs) - 1] == "wrong"
                    self.assertIn(f"run {len(runs)}: judgement {len(runs)}" if wrong else
                                  f"none of {EXACT_ATTEMPTS} runs", failure)


if __name__ == "__main__":
    unittest.main()
