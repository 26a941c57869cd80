"""How the Python tests that need the exact picture run again (exact_runs,
tests/exact_runs.py): after each run they ask the probe's one rerun
(combsweep-exact-runs, whose decisions the probe's tests check against the
table tests/exact_runs_cases.txt) and do as it says: done once a run is
exact, again after one that caught up, failing with its words on a wrong
one."""

import contextlib
import io
import unittest

from exact_runs import VERDICTS, exact_runs

LIMIT = VERDICTS["exact_attempts"]


class exact_runs_case(unittest.TestCase):
    def test_does_as_the_probes_rerun_says(self):
        for what, judgements, want_runs, failure in [
                ("exact at once", ["exact"], 1, None),
                ("caught up, then exact", ["caught up", "exact"], 2, None),
                ("caught up, then wrong", ["caught up", "wrong"], 2, "runs: run 2: judgement 2"),
                ("caught up every run", ["caught up"] * LIMIT, LIMIT, f"none of {LIMIT} runs")]:
            with self.subTest(what):
                runs = []

                def run(attempt, judgements=judgements, runs=runs):
                    runs.append(attempt)
                    return judgements[attempt - 1], f"judgement {attempt}\nsecond line"

                said = None
                with contextlib.redirect_stdout(io.StringIO()):
                    try:
                        exact_runs(run)
                    except AssertionError as error:
                        said = str(error)
                self.assertEqual(len(runs), want_runs)
                if failure is None:
                    self.assertIsNone(said)
                else:
                    self.assertIsNotNone(said, "it passed")
                    self.assertIn(failure, said)


if __name__ == "__main__":
    unittest.main()
