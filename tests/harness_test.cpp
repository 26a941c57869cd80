// The stand-in harness never leaves a run behind: a run that does not end is
// killed at its bound and fails its test, and a run whose test process is
// killed (as CTest's time-out does) dies with it instead of spinning on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_table.h"
#include "process.h"
#include "stand_in.h"

namespace {

using namespace std::chrono_literals;
using namespace stand_in;

// A program that never comes back from its first drawing of a comb.
scenario stuck_in_the_loop(std::chrono::seconds bound) {
    scenario how;
    how.events = {{trigger::escape_test, 1, action::ticks, 1}, {trigger::putpixel, 1, action::hang}};
    how.bound = bound;
    return how;
}

TEST(harness, a_run_that_does_not_end_is_killed_at_its_bound_and_fails_its_test) {
    outcome result;
    EXPECT_NONFATAL_FAILURE(result = run(stuck_in_the_loop(1s)), "did not end within 1 s");
    EXPECT_TRUE(result.timed_out);
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.count(op::putpixel), 1) << "the log up to the hang is kept";
    EXPECT_FALSE(probe::living_process(result.pid).has_value()) << "the run is still there";
}

TEST(harness, a_run_dies_with_its_test_process) {
    // The test process stands in for one that CTest kills at its time-out.
    const pid_t test_process = fork();
    ASSERT_NE(test_process, -1);
    if (test_process == 0) {
        run(stuck_in_the_loop(600s));
        _exit(0);
    }
    std::vector<probe::proc_entry> runs;
    ASSERT_TRUE(probe::poll_until(probe::clock::now() + 30s, [&] {
        runs = probe::children_of(test_process);
        return !runs.empty();
    })) << "the run never started";
    const pid_t child = runs.front().pid;

    kill(test_process, SIGKILL);
    waitpid(test_process, nullptr, 0);
    const bool gone =
        probe::poll_until(probe::clock::now() + 10s, [&] { return !probe::living_process(child).has_value(); });
    if (!gone) {
        kill(child, SIGKILL);  // not to leave it spinning on
    }
    EXPECT_TRUE(gone) << "the run outlived its test process";
}

}  // namespace
