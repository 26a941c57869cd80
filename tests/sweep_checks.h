// Checks on what a run of the real program came to, shared by the tests that
// run it: how it ended, whether it left the exact picture, and which comb drew
// each row when it may have been held up.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"
#include "sweep.h"

// The program ended (raw wait status `status`) by exiting with `want`.
inline void expect_exit_status(const std::optional<int>& status, int want) {
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "raw wait status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), want);
}

// The window appeared, the sweep finished with every pixel as the closed form
// has it at the window's depth, and Escape ended the program with 0.
inline void expect_exact_and_ended_with_status_0(const probe::sweep_outcome& outcome) {
    ASSERT_TRUE(outcome.window_found) << "no 640x480 window named combsweep appeared";
    EXPECT_TRUE(outcome.finished) << "the last row was not drawn in time";
    std::string report;
    EXPECT_EQ(probe::count_differences(outcome.pixels, probe::final_picture(outcome.pixel_bits), report), 0) << report;
    expect_exit_status(outcome.status, 0);
}

// Which comb drew each row, 'L' or 'R', from row 1 on; a row that is not one comb
// of value 10*y fails the test. Row 0 must be blank (it is drawn with value 0).
inline std::string combs_by_row(const std::vector<std::uint32_t>& pixels) {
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
