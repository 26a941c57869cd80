// The real program, again and again and under load: nothing flaky in
// start-up, drawing or shut-down, every sweep valid with both cores busy, and a
// sweep held up mid-way catches up and is seen to finish.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "picture.h"
#include "process.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "window.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

TEST(endurance, twenty_runs_in_a_row_are_each_pixel_exact_and_end_with_status_0) {
    // A run that the machine held up (it caught up, as it must) is run again, within its bound.
    const probe::xvfb server(24);
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        expect_exact_sweep([&] { return probe::run_sweep({COMBSWEEP_PROGRAM}, server.display_name(), 60s); });
        if (HasFailure()) {
            return;  // one bad run says enough; more would each wait out their bounds
        }
    }
}

TEST(endurance, under_cpu_contention_every_run_is_a_valid_sweep_and_escape_ends_it) {
    const probe::xvfb server(24);
    const probe::cpu_hogs hogs(2);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const probe::judgement judged =
            expect_valid_sweep(probe::run_sweep({COMBSWEEP_PROGRAM}, server.display_name(), 120s));
        std::printf("run %d under contention: %s\n", run, judged.report.c_str());
        RecordProperty("skipped_phases_run_" + std::to_string(run), static_cast<int>(judged.skips.size()));
    }
}

// Stopping the whole program (its timer thread too) for 140 ms leaves a backlog of
// about 14 ticks, which the timer counts in as the loop resumes. Where the loop
// then finds exactly 10 waiting it skips the left comb, and every later row swaps
// comb, so the last row is drawn by the left comb rather than the right one. How
// the two threads interleave varies (the backlog can come back to 10 and swap the
// combs back), so runs go on until one leaves the last row to the left comb.
TEST(endurance, a_sweep_held_up_mid_way_catches_up_and_is_seen_to_finish_whichever_comb_draws_the_last_row) {
    const probe::xvfb server(24);
    probe::sweep_request request;
    request.command = {COMBSWEEP_PROGRAM};
    request.display = server.display_name();
    request.while_drawing = [](Display* display, Window window, pid_t program) {
        ASSERT_TRUE(probe::poll_until(probe::clock::now() + 30s, [&] {
            return probe::row_drawn(probe::read_rows(display, window, 100, 1), 100, 24);
        })) << "row 100 never showed";
        ASSERT_EQ(kill(program, SIGSTOP), 0);
        std::this_thread::sleep_for(140ms);
        ASSERT_EQ(kill(program, SIGCONT), 0);
    };
    bool left_drew_last_row = false;
    for (int run = 1; run <= 6 && !left_drew_last_row && !HasFatalFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const probe::judgement judged = expect_valid_sweep(probe::run_sweep(request));
        EXPECT_EQ(judged.kind, probe::verdict::caught_up) << "the hold-up skipped no phase: " << judged.report;
        std::printf("run %d: %s\n", run, judged.report.c_str());
        left_drew_last_row = judged.sides.back() == 'L';
    }
    EXPECT_TRUE(left_drew_last_row) << "in no run did the left comb draw the last row";
}

}  // namespace
