"""How the tests written in Python judge a finished picture and run again one
that caught up: the probe's own tool judges it (combsweep-picture-check, its
statuses as probe/verdicts.json says), and after each run the probe's one
rerun (combsweep-exact-runs) decides whether the test has passed, has failed
or runs again."""

import json
import os
import subprocess

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "probe", "verdicts.json"),
          encoding="utf-8") as definition:
    VERDICTS = json.load(definition)

_VERDICT_OF_STATUS = {status: name for name, status in VERDICTS["statuses"].items()}
RUN_AGAIN = 3  # what combsweep-exact-runs ends with when a test is to run again


def judge_picture(path, check=None):
    """The probe's judgement of a picture file, by its own tool (`check`, or the one that
    COMBSWEEP_PICTURE_CHECK names): "exact" (the undisturbed sweep), "caught up" (every row one
    comb of value 10*y, the combs swapped where a held-up sweep skipped a phase), "wrong" or
    "unreadable"; and its report."""
    done = subprocess.run([check or os.environ["COMBSWEEP_PICTURE_CHECK"], path], capture_output=True,
                          text=True, check=False)
    return _VERDICT_OF_STATUS.get(done.returncode, "unreadable"), (done.stdout + done.stderr).strip()


def exact_runs(run, what="run", command=None):
    """Calls run(attempt), a whole run that checks what else it must and returns the judgement
    of its picture (verdict, report), until one is exact, as the probe's one rerun decides
    (`command`, or the combsweep-exact-runs that COMBSWEEP_EXACT_RUNS names, asked after each
    run): a run that caught up is taken for a busy machine and run again, at most its limit of
    runs; a wrong one fails at once, and so does no exact run at all (AssertionError, with its
    words). The number of runs it took."""
    runs = []
    while True:
        verdict, report = run(len(runs) + 1)
        status = VERDICTS["statuses"].get(verdict, VERDICTS["statuses"]["wrong"])
        runs.append(f"{status} {' '.join(report.split())}")
        done = subprocess.run([command or os.environ["COMBSWEEP_EXACT_RUNS"]], input="\n".join(runs) + "\n",
                              capture_output=True, text=True, check=False)
        words = (done.stdout + done.stderr).strip()
        if done.returncode == 0:
            print(f"{what}s: {words}")
            return len(runs)
        if done.returncode != RUN_AGAIN:
            raise AssertionError(f"{what}s: {words}")
        print(f"{what}s: {words}")
