// The Wayland port as any Allegro 4 program has it, beyond what combsweep
// uses: the tests' own program (wayland_port/port_report.c, built with
// AddressSanitizer) in a headless sway of the test's own. Its colours exact
// at every depth the library has (red is red at 8, 15, 16, 24 and 32 bits,
// the palette's at 8); a key held down repeating, as the compositor asks; a
// key already down as the window opens counting as down, typing nothing; a
// message as long as allegro_message() makes them shown whole, with nothing
// written past a buffer, on Wayland and by the library's X11 driver alike; a
// virtual screen scrolled (scroll_screen, and request_scroll and poll_scroll
// for triple buffering) and its pages flipped (show_video_bitmap); and a
// window that the compositor sizes (made full screen by sway, as a kiosk
// maximizes every window) or the full-screen driver, the exact picture in
// its middle on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/keysym.h>

#include "picture.h"
#include "process.h"
#include "scratch_dir.h"
#include "sweep_checks.h"
#include "wayland.h"
#include "wayland_pointer.h"
#include "window.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned evdev_a = 30;  // KEY_A, KEY_M and KEY_LEFTSHIFT of linux/input-event-codes.h
constexpr unsigned evdev_m = 50;
constexpr unsigned evdev_left_shift = 42;
constexpr unsigned evdev_s = 31;  // KEY_S, KEY_T and KEY_P
constexpr unsigned evdev_t = 20;
constexpr unsigned evdev_p = 25;
constexpr int longest_message = 4095;

// What the program's sanitizer is told: a leak at its exit is the library's, no fault found here.
constexpr const char* sanitizer = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:exitcode=66";

class wayland_port : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = probe::wayland_session_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        session_ = std::make_unique<probe::wayland_session>(output_width(), output_height());
        keyboard_ = std::make_unique<probe::virtual_keyboard>(*session_);
    }

    // The session's output: as large as the window, unless a fixture says otherwise.
    virtual int output_width() const { return probe::width; }
    virtual int output_height() const { return probe::height; }

    // The program at `depth`, started in the session, in `mode` ("virtual", say) if one is given,
    // with `more` in its environment.
    std::unique_ptr<probe::process> start(int depth, const std::string& mode = "",
                                          const std::vector<std::string>& more = {}) const {
        probe::launch how;
        how.capture_output = true;
        how.capture_errors = true;
        how.environment = session_->environment();
        how.environment.push_back(sanitizer);
        how.environment.insert(how.environment.end(), more.begin(), more.end());
        std::vector<std::string> argv{COMBSWEEP_PORT_REPORT, std::to_string(depth)};
        if (!mode.empty()) {
            argv.push_back(mode);
        }
        return std::make_unique<probe::process>(argv, how);
    }

    // Waits until the output shows the four blocks at (x, y), in their order or the other way
    // round, and black at (`black_x`, `black_y`) where that is given; false after the bound, with
    // what it showed then in `seen`.
    bool shows_blocks(int x, int y, bool reversed, std::string& seen, int black_x = -1, int black_y = -1) const {
        const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        return probe::poll_until(
            probe::clock::now() + 30s,
            [&] {
                const auto taken = session_->screenshot();
                if (!taken) {
                    return false;
                }
                const auto at = [&](int px, int py) {
                    return taken->at(static_cast<std::size_t>(py) * static_cast<std::size_t>(output_width()) +
                                     static_cast<std::size_t>(px)) &
                           0xFFFFFFU;
                };
                bool all = black_x < 0 || at(black_x, black_y) == 0;
                std::ostringstream shown;
                for (int block = 0; block < 4; ++block) {
                    const std::uint32_t value = at(x + 160 * block + 80, y + 60);
                    all = all && value == colours[reversed ? 3 - block : block];
                    shown << std::hex << value << " ";
                }
                seen = shown.str();
                return all;
            },
            50ms);
    }

    // Waits for a line of the program's that holds `text`; false after the bound.
    static bool said(probe::process& program, const std::string& text, probe::clock::duration bound = 30s) {
        return probe::poll_until(
            probe::clock::now() + bound, [&] { return program.output().find(text) != std::string::npos; }, 10ms);
    }

    // A key pressed and let go, held `held` as a hand holds it.
    void press(unsigned code, probe::clock::duration held = 80ms) {
        keyboard_->key(code, true);
        std::this_thread::sleep_for(held);
        keyboard_->key(code, false);
    }

    // Waits until the program's window has the keyboard (a window shown is focused a moment
    // later): Shift, pressed until the program sees it; false after the bound.
    bool has_keyboard(probe::process& program) {
        return probe::poll_until(
            probe::clock::now() + 30s,
            [&] {
                press(evdev_left_shift);
                return program.output().find("key LSHIFT up\n") != std::string::npos;
            },
            100ms);
    }

    // Escape, and the end with 0.
    void end(probe::process& program) {
        press(probe::evdev_escape);
        expect_exit_status(program.wait_for_exit(30s), 0);
    }

    std::unique_ptr<probe::wayland_session> session_;
    std::unique_ptr<probe::virtual_keyboard> keyboard_;
};

// How many lines of `output` begin with `start`.
long lines_starting(const std::string& output, const std::string& start) {
    std::istringstream lines(output);
    long count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

TEST_F(wayland_port, every_colour_depth_shows_its_colours_exactly) {
    const std::uint32_t want[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const char* names[] = {"red", "green", "blue", "white"};
    for (const int depth : {8, 15, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(depth) + " bits");
        const auto program = start(depth);
        ASSERT_TRUE(said(*program, "ready\n")) << program->output();
        // The middle of each block, once the compositor shows the window.
        std::vector<std::uint32_t> seen;
        const bool shown = probe::poll_until(
            probe::clock::now() + 30s,
            [&] {
                const auto taken = session_->screenshot();
                if (!taken) {
                    return false;
                }
                seen.clear();
                for (std::size_t block = 0; block < 4; ++block) {
                    seen.push_back(taken->at(std::size_t{60} * probe::width + std::size_t{160} * block + 80) &
                                   0xFFFFFFU);
                }
                return std::equal(seen.begin(), seen.end(), std::begin(want));
            },
            50ms);
        for (std::size_t block = 0; block < seen.size(); ++block) {
            EXPECT_EQ(seen[block], want[block]) << names[block] << " shows as " << std::hex << seen[block];
        }
        EXPECT_TRUE(shown);
        end(*program);
    }
}

TEST_F(wayland_port, a_key_held_down_repeats_as_the_compositor_asks) {
    const auto program = start(32);
    ASSERT_TRUE(said(*program, "ready\n")) << program->output();
    ASSERT_TRUE(has_keyboard(*program)) << program->output();
    // sway repeats after 600 ms, 25 times a second: held 1.5 s, a key repeats a score of times.
    // One typed alone is a key that never repeats.
    press(evdev_a, 1500ms);
    ASSERT_TRUE(said(*program, "key A up\n")) << program->output();
    const long typed = lines_starting(program->output(), "typed U+0061 A");
    EXPECT_GE(typed, 5) << program->output();
    EXPECT_EQ(lines_starting(program->output(), "key A down"), 1) << "a repeat is no key going down again";
    end(*program);
    std::printf("held 1.5 s, A typed %ld times\n", typed);
}

TEST_F(wayland_port, a_key_already_down_as_the_window_opens_is_down_and_types_nothing) {
    keyboard_->key(evdev_a, true);
    const auto program = start(32);
    ASSERT_TRUE(said(*program, "ready\n")) << program->output();
    EXPECT_TRUE(said(*program, "key A down\n")) << program->output();
    keyboard_->key(evdev_a, false);
    EXPECT_TRUE(said(*program, "key A up\n")) << program->output();
    EXPECT_EQ(lines_starting(program->output(), "typed"), 0) << program->output();
    end(*program);
}

TEST_F(wayland_port, a_message_as_long_as_allegro_makes_is_shown_whole) {
    const auto program = start(32);
    ASSERT_TRUE(said(*program, "ready\n")) << program->output();
    ASSERT_TRUE(has_keyboard(*program)) << program->output();
    press(evdev_m);
    // No X display in the session: the message goes to the terminal, a newline added.
    ASSERT_TRUE(said(*program, "message shown\n")) << program->output().substr(0, 2000);
    const std::string output = program->output();
    EXPECT_NE(output.find(std::string(longest_message, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output.substr(output.find("=="), 2000);
    end(*program);
}

TEST_F(wayland_port, a_virtual_screen_scrolls_and_flips_its_pages) {
    const auto program = start(32, "virtual");
    ASSERT_TRUE(said(*program, "ready\n")) << program->output();
    ASSERT_TRUE(has_keyboard(*program)) << program->output();
    std::string seen;
    EXPECT_TRUE(shows_blocks(0, 0, false, seen)) << "the view at (0, 0) shows " << seen;
    press(evdev_s);
    ASSERT_TRUE(said(*program, "scrolled\n")) << program->output();
    EXPECT_TRUE(shows_blocks(0, 0, true, seen)) << "scrolled to (640, 0), it shows " << seen;
    press(evdev_t);
    ASSERT_TRUE(said(*program, "scroll shown\n")) << program->output();
    EXPECT_TRUE(shows_blocks(0, 0, false, seen)) << "asked back to (0, 0), it shows " << seen;
    press(evdev_p);
    ASSERT_TRUE(said(*program, "flipped\n")) << program->output();
    EXPECT_TRUE(shows_blocks(0, 0, true, seen)) << "flipped to the second page, it shows " << seen;
    end(*program);
}

// An output larger than the window: a compositor that sizes the window gets a buffer of its size.
class wayland_port_sized : public wayland_port {
protected:
    int output_width() const override { return 800; }
    int output_height() const override { return 600; }
};

// Each with the shell's own frame (sway draws it) and with libdecor's, which the configuration takes
// (the configure each reads its size from).
TEST_F(wayland_port_sized, a_window_the_compositor_sizes_shows_the_exact_picture_in_its_middle_on_black) {
    const scratch_dir config("wayland-config");
    std::ofstream(config / "allegro.cfg") << "[wayland]\nlibdecor = 1\n";
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"ALLEGRO=" + config.path().string()}}) {
        SCOPED_TRACE(more.empty() ? "the shell's frame" : "libdecor = 1");
        const auto program = start(32, "", more);
        ASSERT_TRUE(said(*program, "ready\n")) << program->output();
        ASSERT_TRUE(has_keyboard(*program)) << program->output();
        ASSERT_TRUE(session_->command("fullscreen enable"));
        std::string seen;
        EXPECT_TRUE(shows_blocks(80, 60, false, seen, 40, 30)) << "made full screen, it shows " << seen;
        end(*program);
    }
}

// The pointer over it is where it is over the picture: mouse_x and mouse_y count from the
// picture's corner, not the window's.
TEST_F(wayland_port_sized, the_pointer_over_a_window_the_compositor_sizes_is_where_it_is_over_the_picture) {
    probe::virtual_pointer pointer(*session_);
    const auto program = start(32);
    ASSERT_TRUE(said(*program, "ready\n")) << program->output();
    ASSERT_TRUE(has_keyboard(*program)) << program->output();
    ASSERT_TRUE(session_->command("fullscreen enable"));
    std::string seen;
    ASSERT_TRUE(shows_blocks(80, 60, false, seen, 40, 30)) << "made full screen, it shows " << seen;
    // The picture is at (80, 60) of the output: (480, 360) there is (400, 300) of the picture.
    struct at {
        int x, y;
    };
    for (const at& to : {at{480, 360}, at{100, 70}}) {
        const std::string want = "mouse " + std::to_string(to.x - 80) + " " + std::to_string(to.y - 60) + "\n";
        EXPECT_TRUE(probe::poll_until(
            probe::clock::now() + 30s,
            [&] {
                pointer.move_to(to.x, to.y);
                return program->output().find(want) != std::string::npos;
            },
            100ms))
            << "the pointer at (" << to.x << ", " << to.y << ") of the output: " << program->output();
    }
    end(*program);
}

TEST_F(wayland_port_sized, the_full_screen_driver_shows_the_exact_picture_in_the_middle_on_black) {
    const scratch_dir config("wayland-config");
    std::ofstream(config / "allegro.cfg") << "[wayland]\nlibdecor = 1\n";
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"ALLEGRO=" + config.path().string()}}) {
        SCOPED_TRACE(more.empty() ? "the shell's frame" : "libdecor = 1");
        const auto program = start(32, "fullscreen", more);
        ASSERT_TRUE(said(*program, "ready\n")) << program->output();
        ASSERT_TRUE(has_keyboard(*program)) << program->output();
        std::string seen;
        EXPECT_TRUE(shows_blocks(80, 60, false, seen, 790, 590)) << "full screen, it shows " << seen;
        end(*program);
    }
}

// The library's X11 driver, which the same message made write past a buffer where the program's
// strings are ASCII (uconvert() handed the message itself back): shown whole there too. With no
// xmessage to be found, it goes to the terminal.
TEST(x11_port, a_message_as_long_as_allegro_makes_is_shown_whole) {
    const probe::xvfb server(24);
    probe::launch how;
    how.display = server.display_name();
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = {sanitizer, "PATH=/nonexistent", "WAYLAND_DISPLAY="};
    probe::process program({COMBSWEEP_PORT_REPORT, "32", "ascii"}, how);
    ASSERT_TRUE(probe::poll_until(
        probe::clock::now() + 30s, [&] { return program.output().find("ready\n") != std::string::npos; }, 10ms))
        << program.output();
    const probe::connection display(server.display_name());
    const auto window = probe::find_window(display.get(), "port_report", probe::clock::now() + 30s);
    ASSERT_TRUE(window) << "no window of the program's";
    probe::focus(display.get(), *window);
    const auto press = [&](KeySym key) {
        probe::send_key(display.get(), key, true);
        std::this_thread::sleep_for(80ms);
        probe::send_key(display.get(), key, false);
    };
    press(XK_m);
    ASSERT_TRUE(probe::poll_until(
        probe::clock::now() + 30s, [&] { return program.output().find("message shown\n") != std::string::npos; }, 10ms))
        << program.output().substr(0, 2000);
    const std::string output = program.output();
    EXPECT_NE(output.find(std::string(longest_message, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output.substr(output.find("=="), 2000);
    press(XK_Escape);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

}  // namespace
