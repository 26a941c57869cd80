// Checks on what a run of the real program came to, shared by the tests that
// run it: how it ended, and what its finished picture came to (the probe's
// judgement: exact, caught up or wrong).
//
// A busy machine holds the sweep up now and then, and it then catches up as it
// must, skipping a comb where the backlog is exactly 10 or 20: its picture is
// caught up, not wrong. A test that needs the undisturbed picture runs again
// when a run caught up, a bounded number of times, and fails only when no run
// was exact or any run was wrong; a test that needs only a valid sweep takes
// either.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exact_runs.h"
#include "judgement.h"
#include "sweep.h"
#include "verdicts.h"

using probe::exact_attempts;  // how many runs in all a test that needs the undisturbed picture may take

// The program ended (raw wait status `status`) by exiting with `want`.
inline void expect_exit_status(const std::optional<int>& status, int want) {
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "raw wait status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), want);
}

// The window appeared, the sweep finished, and Escape ended the program with 0; the
// judgement of its picture, which must not be wrong.
inline probe::judgement expect_valid_sweep(const probe::sweep_outcome& outcome) {
    probe::judgement judged;
    judged.report = "no picture";
    EXPECT_TRUE(outcome.window_found) << "no 640x480 window named combsweep appeared";
    if (!outcome.window_found) {
        return judged;
    }
    EXPECT_TRUE(outcome.finished) << "the last row was not drawn in time";
    judged = probe::judge(outcome.pixels, outcome.pixel_bits);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;
    expect_exit_status(outcome.status, 0);
    return judged;
}

// Calls `run` (one whole run, which checks what it must and judges its picture) until a
// run is exact, at most `attempts` times; a run that caught up is taken for a busy
// machine and run again, a wrong one or a failed check ends it (probe::decide_exact_runs).
// Says how many runs it took, and records it as the test's property "runs".
inline void expect_exact_runs(int attempts, const std::function<probe::judgement()>& run) {
    std::vector<probe::judged_run> runs;
    for (;;) {
        const probe::judgement judged = run();
        if (testing::Test::HasFailure()) {
            std::printf("run %zu failed\n", runs.size() + 1);  // what failed has been said
            return;
        }
        runs.push_back({judged.kind, judged.report});
        const probe::exact_runs_decision decision = probe::decide_exact_runs(runs, attempts);
        switch (decision.what) {
        case probe::exact_runs_decision::next::passed:
            std::printf("%s\n", decision.words.c_str());
            testing::Test::RecordProperty("runs", static_cast<int>(runs.size()));
            return;
        case probe::exact_runs_decision::next::failed:
            ADD_FAILURE() << decision.words;
            return;
        case probe::exact_runs_decision::next::run_again:
            std::printf("%s\n", decision.words.c_str());
            break;
        }
    }
}

// The same for runs of the program as `run` makes them: every run must be a valid sweep
// that Escape ends with status 0, and one of them exact.
inline void expect_exact_sweep(const std::function<probe::sweep_outcome()>& run, int attempts = exact_attempts) {
    expect_exact_runs(attempts, [&] { return expect_valid_sweep(run()); });
}
