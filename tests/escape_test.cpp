// Ending on Escape: the key is looked at only between backlogs, and only its
// state at that moment counts.
#include <gtest/gtest.h>

#include "stand_in.h"

namespace {

using namespace stand_in;

TEST(escape, down_before_the_first_tick_ends_the_program_without_drawing) {
    scenario how;
    how.events = {{trigger::escape_test, 1, action::ticks, 3}, {trigger::escape_test, 1, action::escape_down}};
    const outcome result = run(how);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.count(op::putpixel), 0);
    EXPECT_EQ(result.calls.back().what, op::clear_keybuf) << "the keyboard buffer is emptied on the way out";
}

TEST(escape, pressed_during_a_backlog_counts_only_if_still_down_when_it_is_drained) {
    const struct {
        const char* what;
        bool released_during_backlog;
        long expected_pixels;
    } cases[] = {
        {"held until the backlog is drained", false, 5L * 22},
        {"released before the backlog is drained", true, 6L * 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario how;
        how.events = {{trigger::escape_test, 1, action::ticks, 5}, {trigger::putpixel, 3, action::escape_down}};
        if (c.released_during_backlog) {
            // The press goes unseen: the program draws on, and a later press ends it.
            how.events.push_back({trigger::putpixel, 30, action::escape_up});
            how.events.push_back({trigger::escape_test, 2, action::ticks, 1});
            how.events.push_back({trigger::escape_test, 3, action::escape_down});
        }
        const outcome result = run(how);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.count(op::putpixel), c.expected_pixels);
        EXPECT_EQ(result.count(op::clear_keybuf), 1);
    }
}

}  // namespace
