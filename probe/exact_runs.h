// The bounded rerun of a test that needs the undisturbed (exact) picture. A
// busy machine holds the sweep up now and then, and it then catches up as it
// must: its picture is caught up, not wrong. Such a test runs again after a
// run that caught up, at most `exact_attempts` runs in all (verdicts.json), and
// fails at once on a run that was wrong, or when no run was exact. This is the
// one place that decides: the C++ tests call it, and those of every other
// language ask combsweep-exact-runs, which says what it decides.
#pragma once

#include <string>
#include <vector>

#include "judgement.h"
#include "verdicts.h"

namespace probe {

// One finished run of a test: its picture's verdict (wrong for a run that failed otherwise, or
// whose picture could not be read), and what was said of it.
struct judged_run {
    verdict kind = verdict::wrong;
    std::string report;
};

// What to do after the runs so far: the test has passed (the last run was exact), has failed (the
// last was wrong, or caught up with no run left), or runs again (it caught up); and the words for it.
struct exact_runs_decision {
    enum class next { passed, failed, run_again } what = next::failed;
    std::string words;
};

// The decision after `runs`, the runs so far in order, each but the last of which caught up.
exact_runs_decision decide_exact_runs(const std::vector<judged_run>& runs, int attempts = exact_attempts);

}  // namespace probe
