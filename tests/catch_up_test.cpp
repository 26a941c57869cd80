// The loop's account of a record of drawing (probe/catch_up.h), which the
// browser's page tells what the catch-up did by, held against the program
// itself: main.cpp on the library stand-in, paced a tick at a time and held
// up as the port holds it, at the thresholds and the last rows. From the
// ticks given as each row was drawn, the account finds the comb of every row
// and every phase the program skipped, in the picture or after its last row,
// with the ticks its test found waiting; and a record that cannot be the
// loop's is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catch_up.h"
#include "held_sweep.h"
#include "judgement.h"
#include "picture.h"

namespace {

// The account's skips, as skips_drawn() says the program's.
std::string skips_told(const probe::loop_account& loop) {
    std::string out;
    for (const auto& skip : loop.skips) {
        out += (out.empty() ? "" : " ") + std::string(1, skip.side) +
               (skip.where == probe::skip_place::in_picture
                    ? ":picture " + std::to_string(skip.after) + "-" + std::to_string(skip.before)
                    : ":after");
    }
    return out;
}

struct hold_case {
    const char* name;
    int row;
    int ticks;
    const char* skips;  // as the program draws them, which the account must find
};

void PrintTo(const hold_case& c, std::ostream* out) {
    *out << c.name;
}

class held_up : public testing::TestWithParam<hold_case> {};

TEST_P(held_up, the_account_of_the_record_is_what_the_program_did) {
    const hold_case& c = GetParam();
    const held_sweep sweep = run_held_sweep(c.row, c.ticks);
    ASSERT_EQ(sweep.result.exit_status, 0);
    ASSERT_EQ(skips_drawn(sweep.result), c.skips) << "the stand-in's run is not the case it stands for";

    const probe::loop_account loop = probe::account_of_loop(sweep.ticks_of_rows, sweep.held);
    ASSERT_TRUE(loop.known);
    EXPECT_EQ(loop.rows, probe::height);
    EXPECT_EQ(skips_told(loop), c.skips);
    std::string sides;
    for (const auto& drawn : stand_in::phases(sweep.result)) {
        if (drawn.y < probe::height) {
            sides += drawn.side;
        }
    }
    EXPECT_EQ(loop.sides, sides) << "the combs of the rows";
    for (const auto& skip : loop.skips) {
        EXPECT_EQ(skip.waiting, skip.side == 'L' ? probe::left_skip_backlog : probe::right_skip_backlog);
    }
    // The tick held found the one it drew waiting, and the timer's ticks came on top of it.
    EXPECT_EQ(loop.waiting_as_held, 1);
    EXPECT_EQ(loop.waiting_after, 1 + c.ticks);
    EXPECT_EQ(loop.held_side, c.row % 2 == 0 ? 'L' : 'R');
    // And the picture it left agrees.
    const auto judged = probe::judge(stand_in::picture(sweep.result.calls), 32);
    EXPECT_TRUE(probe::skips_agree(judged, loop)) << judged.report;
}

INSTANTIATE_TEST_SUITE_P(thresholds, held_up,
                         testing::Values(
                             // Row 100 is tick 51's left comb, held after its test: 9 more make 10 waiting at its right
                             // comb's test, and the next tick's left comb finds 9. 10 more: that one finds 10.
                             hold_case{"nine_at_a_left_comb", 100, 9, ""},
                             hold_case{"ten_at_a_left_comb", 100, 10, "L:picture 101-102"},
                             // Row 101 is tick 51's right comb: its next left comb finds the 10 (or 9) at once.
                             hold_case{"nine_at_a_right_comb", 101, 9, ""},
                             hold_case{"ten_at_a_right_comb", 101, 10, "L:picture 101-102"},
                             // 19 more at a left comb: the tick held finds 20 at its own right comb, after the hold.
                             hold_case{"nineteen_at_a_left_comb", 2, 19, "R:picture 2-3 L:picture 20-21"},
                             // At a right comb, the tick held tested its right comb before: the next finds 19.
                             hold_case{"nineteen_at_a_right_comb", 1, 19, "L:picture 19-20"},
                             hold_case{"twenty_at_a_right_comb", 1, 20, "R:picture 2-3 L:picture 20-21"},
                             hold_case{"a_hundred_at_row_300", 300, 100, "R:picture 462-463 L:after"},
                             // Near the end the ticks waiting outlast the rows: the skips come after the last row.
                             hold_case{"fourteen_at_row_477", 477, 14, "L:after"},
                             hold_case{"twenty_at_row_477", 477, 20, "R:picture 478-479 L:after"},
                             hold_case{"fourteen_at_the_last_row", 479, 14, "L:after"}),
                         [](const testing::TestParamInfo<hold_case>& info) { return std::string(info.param.name); });

TEST(account, of_a_busy_machine_finds_the_skips_of_ticks_that_came_during_the_replay_too) {
    // 5 held at row 150, and 6 more in the middle of the replay (a busy machine's timer catching
    // up): the ticks waiting pass 10 later than the hold alone would make them.
    const int replay_dot = 152 * 11 + 3;
    const held_sweep sweep =
        run_held_sweep(150, 5, {{stand_in::trigger::putpixel, replay_dot, stand_in::action::ticks, 6}});
    ASSERT_EQ(sweep.result.exit_status, 0);
    const std::string drawn = skips_drawn(sweep.result);
    ASSERT_NE(drawn, "");
    const probe::loop_account loop = probe::account_of_loop(sweep.ticks_of_rows, sweep.held);
    ASSERT_TRUE(loop.known);
    EXPECT_EQ(skips_told(loop), drawn);
}

TEST(account, of_an_undisturbed_sweep_skips_nothing_and_alternates) {
    const held_sweep sweep = run_held_sweep(-1, 0);
    const probe::loop_account loop = probe::account_of_loop(sweep.ticks_of_rows, sweep.held);
    ASSERT_TRUE(loop.known);
    EXPECT_TRUE(loop.skips.empty());
    EXPECT_EQ(loop.sides.substr(218, 4), "LRLR") << "row 220, which both combs draw alike, is the left comb's";
    EXPECT_EQ(loop.tick_of_row[479], 240);
    EXPECT_EQ(loop.most_waiting_left, 1);
    EXPECT_EQ(loop.held_tick, 0);
}

TEST(account, of_a_sweep_that_ended_early_covers_the_rows_drawn) {
    held_sweep sweep = run_held_sweep(100, 14);
    std::fill(sweep.ticks_of_rows.begin() + 200, sweep.ticks_of_rows.end(), -1);
    const probe::loop_account loop = probe::account_of_loop(sweep.ticks_of_rows, sweep.held);
    ASSERT_TRUE(loop.known);
    EXPECT_EQ(loop.rows, 200);
    EXPECT_EQ(skips_told(loop), "L:picture 109-110") << "no skip after the last row drawn: the loop ended there";
}

TEST(account, refuses_a_record_that_cannot_be_the_loops) {
    const held_sweep sweep = run_held_sweep(100, 14);
    const struct {
        const char* what;
        std::vector<int> ticks;
        probe::hold held;
    } cases[] = {
        {"no row drawn", std::vector<int>(probe::height, -1), {}},
        {"a count that goes back",
         [&] {
             auto ticks = sweep.ticks_of_rows;
             ticks[300] = ticks[299] - 1;
             return ticks;
         }(),
         sweep.held},
        // Counted from another timer, or not at all: a test with nothing waiting.
        {"ticks behind the rows", std::vector<int>(probe::height, 1), {}},
        {"a hold at a row not drawn",
         [&] {
             auto ticks = sweep.ticks_of_rows;
             std::fill(ticks.begin() + 50, ticks.end(), -1);
             return ticks;
         }(),
         sweep.held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(probe::account_of_loop(c.ticks, c.held).known);
    }
}

}  // namespace
