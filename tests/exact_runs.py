"""How the tests written in Python judge a finished picture and run again one
that caught up: the probe's own tool judges it (combsweep-picture-check, its
statuses as probe/verdicts.json says), and a test that needs the undisturbed
picture takes a caught-up one for a busy machine and runs again, at most the
limit that the same definition sets."""

import json
import os
import subprocess

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "probe", "verdicts.json"),
          encoding="utf-8") as definition:
    VERDICTS = json.load(definition)

# How many runs in all a test that needs the undisturbed picture may take.
EXACT_ATTEMPTS = VERDICTS["exact_attempts"]
_VERDICT_OF_STATUS = {status: name for name, status in VERDICTS["statuses"].items()}


def judge_picture(path, check=None):
    """The probe's judgement of a picture file, by its own tool (`check`, or the one that
    COMBSWEEP_PICTURE_CHECK names): "exact" (the undisturbed sweep), "caught up" (every row one
    comb of value 10*y, the combs swapped where a held-up sweep skipped a phase), "wrong" or
    "unreadable"; and its report."""
    done = subprocess.run([check or os.environ["COMBSWEEP_PICTURE_CHECK"], path], capture_output=True,
                          text=True, check=False)
    return _VERDICT_OF_STATUS.get(done.returncode, "unreadable"), (done.stdout + done.stderr).strip()


def exact_within(attempts, run, what="run"):
    """Calls run(attempt), a whole run that checks what else it must and returns the judgement
    of its picture (verdict, report), until one is exact, at most `attempts` times: a run that
    caught up is taken for a busy machine and run again; a wrong one fails at once, and so does
    no exact run at all (AssertionError). The number of runs it took."""
    for attempt in range(1, attempts + 1):
        verdict, report = run(attempt)
        if verdict == "exact":
            print(f"exact in {what} {attempt} (of at most {attempts})")
            return attempt
        if verdict != "caught up":
            raise AssertionError(f"{what} {attempt}: {report}")
        print(f"{what} {attempt} {report}; the machine was busy: running it again")
    raise AssertionError(f"none of {attempts} {what}s left the exact picture: each one caught up after it was "
                         "held up (a machine this busy cannot show the undisturbed sweep)")
