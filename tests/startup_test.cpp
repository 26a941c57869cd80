// Start-up and shut-down: what the program asks of the library before it
// draws, and how it ends when the graphics cannot be started.
#include <gtest/gtest.h>

#include <algorithm>

#include "stand_in.h"

namespace {

using namespace stand_in;

// A run that presses Escape at the very first key test.
scenario escape_at_once() {
    scenario how;
    // The 1 counts key tests from one, so Escape is already down when the program first looks and
    // no tick comes before it.
    how.events = {{trigger::escape_test, 1, action::escape_down}};
    return how;
}

// Keeps the order of the calls and drops their arguments, so a whole run compares with a plain
// list. The vector is sized first because transform writes through begin() and does not grow it.
std::vector<op> sequence(const outcome& result) {
    std::vector<op> ops(result.calls.size());
    std::transform(result.calls.begin(), result.calls.end(), ops.begin(), [](const call& c) { return c.what; });
    return ops;
}

TEST(start_up, brings_the_library_up_in_order_and_ends_with_status_0_after_escape) {
    const outcome result = run(escape_at_once());

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<op> expected = {
        op::allegro_init,     op::desktop_color_depth, op::set_color_depth, op::set_gfx_mode, op::install_timer,
        op::install_keyboard, op::install_mouse,       op::install_int_ex,  op::escape_test,  op::clear_keybuf};
    // Comparing whole lists makes an extra, missing or reordered call fail, a putpixel included.
    EXPECT_EQ(sequence(result), expected);

    const call mode = result.of(op::set_gfx_mode).at(0);
    EXPECT_EQ(std::vector<long>({mode.a, mode.b, mode.c, mode.d, mode.e}), std::vector<long>({2, 640, 480, 0, 0}));
    // 1193181 / 100 is 11931.81, cut to the whole number 11931.
    EXPECT_EQ(result.of(op::install_int_ex).at(0).a, 11931) << "100 ticks a second of the 1193181 Hz clock";
}

TEST(start_up, asks_for_the_desktop_depth_and_32_bits_when_it_is_unknown) {
    // 0 stands for an unknown desktop depth and becomes 32; the other depths must come through
    // unchanged.
    const struct {
        int desktop;
        int requested;
    } cases[] = {{0, 32}, {8, 8}, {15, 15}, {16, 16}, {24, 24}, {32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE("desktop depth " + std::to_string(c.desktop));
        scenario how = escape_at_once();
        how.desktop_depth = c.desktop;
        const outcome result = run(how);
        // Must stop the test on failure, since the next line indexes the first call unchecked.
        ASSERT_EQ(result.count(op::set_color_depth), 1);
        EXPECT_EQ(result.of(op::set_color_depth)[0].a, c.requested);
        EXPECT_EQ(result.exit_status, 0);
    }
}

TEST(start_up, a_failure_shows_the_error_text_verbatim_once_and_exits_with_minus_1) {
    const std::string own = "combsweep: the graphics system could not be started.\n";
    // The rows with % signs catch a message passed as the format itself: "%%" would come out as
    // "%", and "%s" would read an argument that is not there.
    const struct {
        const char* what;
        int init_result;
        int gfx_result;
        const char* error_text;
        std::string shown;
    } cases[] = {
        {"refused window", 0, -1, "Unable to find a suitable graphics driver",
         "Unable to find a suitable graphics driver"},
        {"refused window, % in the text", 0, -1, "100% refused: %s %d %x %n %%", "100% refused: %s %d %x %n %%"},
        {"refused window, no text", 0, -1, "", own},
        {"library not started", -1, 0, "Xlib: cannot open display %s", "Xlib: cannot open display %s"},
        {"library not started, no text", -1, 0, "", own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Escape stays scheduled, so a program that wrongly went on after the failure would meet
        // it at its first key test.
        scenario how = escape_at_once();
        how.allegro_init_result = c.init_result;
        how.gfx_mode_result = c.gfx_result;
        how.error_text = c.error_text;
        const outcome result = run(how);

        ASSERT_TRUE(result.exited) << "raw wait status " << result.wait_status;
        // An exit status keeps only the low 8 bits, so -1 arrives as 255.
        EXPECT_EQ(result.exit_status, 255);
        const auto messages = result.of(op::allegro_message);
        // Exactly one message also makes messages[0] and calls.back() below valid.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.shown);
        EXPECT_EQ(result.calls.back().what, op::allegro_message) << "nothing happens after the message";
        EXPECT_EQ(result.count(op::install_int_ex), 0);
        EXPECT_EQ(result.count(op::putpixel), 0);
        // A refused window is left out because the depth is rightly asked for before the window is
        // opened.
        if (c.init_result != 0) {
            EXPECT_EQ(result.count(op::desktop_color_depth), 0) << "no query may reach a library that is not up";
        }
    }
}

}  // namespace
