// The real program, again and again and under load: nothing flaky in
// start-up, drawing or shut-down, the pace holds up with both cores busy, and a
// sweep held up mid-way catches up and is seen to finish.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>

#include "picture.h"
#include "process.h"
#include "sweep.h"
#include "window.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

void expect_ended_with_status_0(const probe::sweep_outcome& outcome) {
    ASSERT_TRUE(outcome.status.has_value()) << "Escape did not end the program";
    ASSERT_TRUE(WIFEXITED(*outcome.status)) << "raw wait status " << *outcome.status;
    EXPECT_EQ(WEXITSTATUS(*outcome.status), 0);
}

// Which comb drew each row, 'L' or 'R', from row 1 on; a row that is not one comb
// of value 10*y fails the test. Row 0 must be blank (it is drawn with value 0).
std::string combs_by_row(const std::vector<std::uint32_t>& pixels) {
    for (std::size_t x = 0; x < probe::width; ++x) {
        EXPECT_EQ(pixels[x], 0u) << "row 0 is drawn with value 0";
    }
    std::string sides;
    for (int y = 1; y < probe::height; ++y) {
        sides += probe::comb_on_row(pixels, y);
        EXPECT_NE(sides.back(), '?') << "row " << y << " is not one comb of value " << 10 * y;
    }
    return sides;
}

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
    const auto expected = probe::final_picture(24);
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto outcome = probe::run_sweep(COMBSWEEP_PROGRAM, server.display_name(), 60s);
        ASSERT_TRUE(outcome.window_found);
        ASSERT_TRUE(outcome.finished);
        std::string report;
        EXPECT_EQ(probe::count_differences(outcome.pixels, expected, report), 0) << report;
        expect_ended_with_status_0(outcome);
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
        expect_ended_with_status_0(outcome);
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
        expect_ended_with_status_0(outcome);
        left_drew_last_row = sides.back() == 'L';
    }
    EXPECT_TRUE(left_drew_last_row) << "in no run did the left comb draw the last row";
}

}  // namespace
