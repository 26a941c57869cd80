// The sweep at an even pace: what each tick draws, and the picture it ends in.
#include <gtest/gtest.h>

#include "picture.h"
#include "stand_in.h"

namespace {

using namespace stand_in;

// One tick at each key test, as a timer that never lags; Escape after the last.
scenario paced(int ticks) {
    scenario how;
    for (int n = 1; n <= ticks; ++n) {
        how.events.push_back({trigger::escape_test, n, action::ticks, 1});
    }
    how.events.push_back({trigger::escape_test, ticks + 1, action::escape_down});
    return how;
}

TEST(sweep, a_tick_writes_the_left_comb_then_the_right_comb_a_row_lower) {
    const outcome result = run(paced(2));
    const auto pixels = result.of(op::putpixel);
    ASSERT_EQ(pixels.size(), 44u);

    // tick 1: left comb on row 0 from column 0 with value 0, right comb on row 1
    // from column 639 with value 10; tick 2 goes on with rows 2 and 3.
    const struct {
        long first_x, step, y, value;
    } combs[] = {{0, 20, 0, 0}, {639, -20, 1, 10}, {2, 20, 2, 20}, {637, -20, 3, 30}};
    for (std::size_t comb = 0; comb < 4; ++comb) {
        for (long k = 0; k < 11; ++k) {
            const call& dot = pixels[comb * 11 + static_cast<std::size_t>(k)];
            SCOPED_TRACE("comb " + std::to_string(comb) + ", dot " + std::to_string(k));
            EXPECT_EQ(dot.a, combs[comb].first_x + combs[comb].step * k);
            EXPECT_EQ(dot.b, combs[comb].y);
            EXPECT_EQ(dot.c, combs[comb].value);
            EXPECT_EQ(dot.d, 0) << "drawn on the screen bitmap";
        }
    }
    EXPECT_EQ(result.exit_status, 0);
}

TEST(sweep, the_picture_is_final_after_240_ticks_while_x_runs_on_to_640_and_stops) {
    const outcome result = run(paced(400));
    ASSERT_EQ(result.exit_status, 0);
    const auto drawn = phases(result);
    ASSERT_EQ(drawn.size(), 800u);

    auto first_240_ticks = result.of(op::putpixel);
    first_240_ticks.resize(std::size_t{240} * 22);
    // At 32 bits the closed form keeps every value as it is.
    const auto closed_form = probe::final_picture(32);
    EXPECT_EQ(picture(first_240_ticks), closed_form);
    EXPECT_EQ(picture(result.calls), closed_form) << "ticks after the 240th change nothing on screen";

    for (std::size_t p = 0; p < drawn.size(); ++p) {
        SCOPED_TRACE("phase " + std::to_string(p));
        EXPECT_EQ(drawn[p].side, p % 2 == 0 ? 'L' : 'R');
        EXPECT_EQ(drawn[p].x, std::min<int>(static_cast<int>(p), 640));
        EXPECT_EQ(drawn[p].y, std::min<int>(static_cast<int>(p), 480));
        EXPECT_EQ(drawn[p].value, 10 * std::min<int>(static_cast<int>(p), 480));
    }
}

}  // namespace
