// Catching up: a backlog of ticks is replayed back to back, a tick that finds
// exactly 10 waiting skips its left comb and one that finds exactly 20 its
// right comb, and no tick from a real timer thread is lost or counted twice.
#include <gtest/gtest.h>

#include <numeric>

#include "stand_in.h"

namespace {

using namespace stand_in;

std::string repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

std::string sides(const std::vector<phase>& drawn) {
    std::string out;
    for (const auto& p : drawn) {
        out += p.side;
    }
    return out;
}

TEST(backlog, skips_the_left_comb_at_exactly_10_and_the_right_comb_at_exactly_20) {
    const std::string paced = repeat("LR", 9);  // nine ticks with nothing skipped
    const struct {
        const char* what;
        std::vector<event> events;
        std::string expected_sides;
    } cases[] = {
        {"backlog 9", {{trigger::escape_test, 1, action::ticks, 9}}, paced},
        {"backlog 10", {{trigger::escape_test, 1, action::ticks, 10}}, "R" + paced},
        // 11 waiting: the first tick draws both, the second finds 10 and draws the right comb only.
        {"backlog 11", {{trigger::escape_test, 1, action::ticks, 11}}, "LRR" + paced},
        {"backlog 20", {{trigger::escape_test, 1, action::ticks, 20}}, "L" + paced + "R" + paced},
        {"backlog 21", {{trigger::escape_test, 1, action::ticks, 21}}, "LRL" + paced + "R" + paced},
        // 19 waiting, and one more arrives while the left comb is drawn: the right test reads 20.
        {"tick between the two tests",
         {{trigger::escape_test, 1, action::ticks, 19}, {trigger::putpixel, 11, action::ticks, 1}},
         "L" + paced + "R" + paced},
        // 2 waiting, and nine more arrive during the first right comb: the next left test reads 10.
        {"ticks during the previous tick",
         {{trigger::escape_test, 1, action::ticks, 2}, {trigger::putpixel, 12, action::ticks, 9}},
         "LRR" + paced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario how;
        how.events = c.events;
        how.events.push_back({trigger::escape_test, 2, action::escape_down});
        const outcome result = run(how);
        ASSERT_EQ(result.exit_status, 0);

        const auto drawn = phases(result);
        EXPECT_EQ(sides(drawn), c.expected_sides);
        // A skipped phase neither draws nor moves: phase p still draws row p at column p,
        // so after a skip the combs swap the parity of their rows.
        for (std::size_t p = 0; p < drawn.size(); ++p) {
            EXPECT_EQ(drawn[p].x, static_cast<int>(p));
            EXPECT_EQ(drawn[p].y, static_cast<int>(p));
            EXPECT_EQ(drawn[p].value, 10 * static_cast<int>(p));
        }
    }
}

TEST(backlog, is_drained_back_to_back_before_escape_is_looked_at_again) {
    scenario how;
    how.events = {{trigger::escape_test, 1, action::ticks, 5},
                  {trigger::putpixel, 50, action::ticks, 3},  // more arrive during the drain
                  {trigger::escape_test, 2, action::escape_down}};
    const outcome result = run(how);
    ASSERT_EQ(result.exit_status, 0);

    EXPECT_EQ(result.count(op::putpixel), 8 * 22);
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < result.calls.size(); ++i) {
        if (result.calls[i].what == op::putpixel) {
            first = first == 0 ? i : first;
            last = i;
        }
    }
    for (std::size_t i = first; i <= last; ++i) {
        EXPECT_NE(result.calls[i].what, op::escape_test) << "a key test in the middle of the backlog, call " << i;
    }
    const auto runs_of_tests = result.of(op::escape_test);
    const long tests =
        std::accumulate(runs_of_tests.begin(), runs_of_tests.end(), 0L, [](long n, const call& c) { return n + c.a; });
    EXPECT_EQ(tests, 2) << "one test before the backlog, one after it";
}

TEST(backlog, a_real_timer_thread_loses_no_tick_and_counts_none_twice) {
    constexpr long ticks = 20000;
    scenario how;
    how.timer_thread_ticks = ticks;
    const outcome result = run(how);
    ASSERT_TRUE(result.exited) << "raw wait status " << result.wait_status;
    ASSERT_EQ(result.exit_status, 0);
    ASSERT_FALSE(result.log_overflowed);
    EXPECT_EQ(result.count(op::runaway), 0);

    EXPECT_EQ(result.count(op::tick), ticks);
    const auto drawn = phases(result);
    // The thread never lets the backlog reach 10, so every tick draws both combs.
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(2 * ticks));
    EXPECT_EQ(sides(drawn), repeat("LR", static_cast<int>(drawn.size() / 2)));
}

}  // namespace
