// The real program, again and again and under load: nothing flaky in
// start-up, drawing or shut-down, the pace holds up with both cores busy, and a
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

// Rows drawn by the other comb than an unhurried sweep uses ('L' on even rows, 'R' on odd ones).
int swapped_rows(const std::string& sides) {
    int swapped = 0;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const int y = static_cast<int>(i) + 1;
        swapped += sides[i] != (y % 2 == 0 ? 'L' : 'R') ? 1 : 0;
    }
    return swapped;
}

TEST(endurance, twenty_runs_in_a_row_are_each_pixel_exact_and_end_with_status_0) {
    const probe::xvfb server(24);
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        expect_exact_and_ended_with_status_0(probe::run_sweep(COMBSWEEP_PROGRAM, server.display_name(), 60s));
        if (HasFailure()) {
            return;  // one bad run says enough; more would each wait out their bounds
        }
    }
}

TEST(endurance, under_cpu_contention_every_row_still_holds_one_comb_and_escape_ends_it) {
    const probe::xvfb server(24);
    const probe::cpu_hogs hogs(2);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto outcome = probe::run_sweep(COMBSWEEP_PROGRAM, server.display_name(), 120s);
        ASSERT_TRUE(outcome.window_found);
        EXPECT_TRUE(outcome.finished) << "the last row was not drawn";

        const int swapped = swapped_rows(combs_by_row(outcome.pixels));
        std::printf("run %d under contention: %d of 479 rows drawn by the other comb (after a skipped phase)\n", run,
                    swapped);
        RecordProperty("swapped_rows_run_" + std::to_string(run), swapped);
        expect_exit_status(outcome.status, 0);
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
        const auto outcome = probe::run_sweep(request);
        ASSERT_TRUE(outcome.window_found);
        ASSERT_TRUE(outcome.finished) << "the last row was not seen within the bound";
        const std::string sides = combs_by_row(outcome.pixels);
        EXPECT_GT(swapped_rows(sides), 0) << "the hold-up skipped no phase";
        expect_exit_status(outcome.status, 0);
        left_drew_last_row = sides.back() == 'L';
    }
    EXPECT_TRUE(left_drew_last_row) << "in no run did the left comb draw the last row";
}

}  // namespace
