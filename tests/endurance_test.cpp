// The real program, again and again and under load: nothing flaky in
// start-up, drawing or shut-down, and the pace holds up with both cores busy.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "picture.h"
#include "process.h"
#include "sweep.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

void expect_ended_with_status_0(const probe::sweep_outcome& outcome) {
    ASSERT_TRUE(outcome.status.has_value()) << "Escape did not end the program";
    ASSERT_TRUE(WIFEXITED(*outcome.status)) << "raw wait status " << *outcome.status;
    EXPECT_EQ(WEXITSTATUS(*outcome.status), 0);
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

        int swapped = 0;  // rows drawn by the other comb than an unhurried sweep would use
        for (std::size_t x = 0; x < probe::width; ++x) {
            EXPECT_EQ(outcome.pixels[x], 0u) << "row 0 is drawn with value 0";
        }
        for (int y = 1; y < probe::height; ++y) {
            const char side = probe::comb_on_row(outcome.pixels, y);
            EXPECT_NE(side, '?') << "row " << y << " is not one comb of value " << 10 * y;
            swapped += side != (y % 2 == 0 ? 'L' : 'R') ? 1 : 0;
        }
        std::printf("run %d under contention: %d of 479 rows drawn by the other comb (after a skipped phase)\n", run,
                    swapped);
        RecordProperty("swapped_rows_run_" + std::to_string(run), swapped);
        expect_ended_with_status_0(outcome);
    }
}

}  // namespace
