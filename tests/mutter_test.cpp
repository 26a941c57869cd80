// GNOME's compositor, mutter, as a GNOME desktop runs it, but nested in an
// Xvfb of its own (probe/mutter.h): its Wayland windows get no frames from
// it, so the program's frame is libdecor's, drawn by its plugin; its
// pictures are the X window that mutter draws its output into, and keys
// reach the program through it. The finished picture is exact below the
// frame's title bar, and Escape ends the program with 0. At an output scale
// of 2, which mutter would smooth a buffer of scale 1 to, the picture is
// exact in blocks of 2 x 2 (the window drawn at the output's scale). After a
// workspace switch away and back, which mutter draws whole from the buffer it
// holds, the whole picture shows again. And the port's colours at 16 bits are
// exact, as its own test program draws them.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "judgement.h"
#include "mutter.h"
#include "picture_in_blocks.h"
#include "program_command.h"
#include "scratch_dir.h"
#include "sweep_checks.h"
#include "wayland.h"

namespace {

using namespace std::chrono_literals;

// How many rows above the picture mutter's desktop no longer shows: the frame's title bar.
int rows_covered_above(const probe::rgb_image& shown, const probe::rgb_image& desktop, int top, int left) {
    const std::vector<std::uint32_t> now = probe::to_values(shown);
    const std::vector<std::uint32_t> before = probe::to_values(desktop);
    int rows = 0;
    for (int y = top - 1; y >= 0; --y, ++rows) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width) +
                               static_cast<std::size_t>(left + probe::width / 2);
        if (now[at] == before[at]) {
            break;
        }
    }
    return rows;
}

// `shown`, but white wherever it is as the desktop showed it before the program started: mutter's
// cursor, where it stands off the window, has black of its own.
probe::rgb_image without_desktop(probe::rgb_image shown, const probe::rgb_image& desktop) {
    for (std::size_t at = 0; at + 2 < shown.rgb.size(); at += 3) {
        const auto pixel = shown.rgb.begin() + static_cast<std::ptrdiff_t>(at);
        if (std::equal(pixel, pixel + 3, desktop.rgb.begin() + static_cast<std::ptrdiff_t>(at))) {
            std::fill(pixel, pixel + 3, 0xFF);
        }
    }
    return shown;
}

// Where the picture's top left corner is in `shot`: its first black pixel.
std::pair<int, int> black_corner(const probe::rgb_image& shot) {
    const std::vector<std::uint32_t> values = probe::to_values(shot);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (values[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + x] == 0) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

class mutter : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = cannot_run_program(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (const std::string why = probe::mutter_session_missing(); !why.empty()) {
            GTEST_SKIP() << why << ", which scripts/test installs";
        }
    }

    // `argv` started in `session`: with libdecor's plugins where `framed`, else with none (the
    // window then has no frame, whose title bar is libdecor's to draw, sharp or not, and whose
    // black would be taken for the window's).
    std::unique_ptr<probe::process> start(const probe::mutter_session& session, const std::vector<std::string>& argv,
                                          bool framed) const {
        probe::launch how;
        how.capture_output = true;
        how.capture_errors = true;
        how.environment = session.environment();
        if (!framed) {
            how.environment.push_back("LIBDECOR_PLUGIN_DIR=" + no_plugins_.path().string());
        }
        // The port's test program is built with AddressSanitizer: a leak at its exit is the library's.
        how.environment.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:exitcode=66");
        return std::make_unique<probe::process>(argv, how);
    }

    // Escape, held as a hand holds it.
    static void escape(const probe::mutter_session& session) {
        session.key(XK_Escape, true);
        std::this_thread::sleep_for(80ms);
        session.key(XK_Escape, false);
    }

private:
    scratch_dir no_plugins_{"libdecor-plugins"};
};

TEST_F(mutter, the_picture_is_exact_in_libdecors_frame_and_escape_ends_it_with_0) {
    const probe::mutter_session session;
    const probe::rgb_image desktop = session.screenshot();
    const auto started = start(session, program_command(COMBSWEEP_PROGRAM), true);
    probe::process& program = *started;

    std::string why = "no screenshot";
    probe::rgb_image shown;
    const auto picture = probe::finished_picture(
        [&] {
            shown = session.screenshot();
            return picture_in_blocks(without_desktop(shown, desktop), 1, why);
        },
        60s);
    ASSERT_TRUE(picture) << why << "; the program said: " << program.output();
    const probe::judgement judged = probe::judge(*picture, 24);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;

    // The frame: libdecor's plugin, loaded, and its title bar above the picture.
    std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(mapped.find("/libdecor/plugins-1/"), std::string::npos) << "no libdecor plugin draws the frame";
    const auto [left, top] = black_corner(without_desktop(shown, desktop));
    EXPECT_GE(rows_covered_above(shown, desktop, top, left), 20) << "no title bar above the picture";
    EXPECT_EQ(program.output().find("draws no window frames"), std::string::npos) << program.output();

    escape(session);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

TEST_F(mutter, at_scale_2_the_picture_is_exact_in_blocks_of_2_by_2) {
    // Room for the window in the output's own units: 700 x 550.
    const probe::mutter_session session(1400, 1100, 2);
    const probe::rgb_image desktop = session.screenshot();
    const auto started = start(session, program_command(COMBSWEEP_PROGRAM), false);
    probe::process& program = *started;

    std::string why = "no screenshot";
    const auto picture = probe::finished_picture(
        [&] { return picture_in_blocks(without_desktop(session.screenshot(), desktop), 2, why); }, 60s);
    ASSERT_TRUE(picture) << why << "; the program said: " << program.output();
    const probe::judgement judged = probe::judge(*picture, 24);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;

    escape(session);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

// Keys pressed in turn and let go the other way round, through mutter's window.
void chord(const probe::mutter_session& session, const std::vector<KeySym>& keys) {
    for (const KeySym key : keys) {
        session.key(key, true);
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(80ms);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        session.key(*key, false);
    }
}

TEST_F(mutter, after_a_workspace_switch_away_and_back_the_whole_picture_shows_again) {
    const probe::mutter_session session;
    const probe::rgb_image desktop = session.screenshot();
    const auto started = start(session, program_command(COMBSWEEP_PROGRAM), false);
    probe::process& program = *started;
    std::string why = "no screenshot";
    const auto look = [&] { return picture_in_blocks(without_desktop(session.screenshot(), desktop), 1, why); };
    const auto before = probe::finished_picture(look, 60s);
    ASSERT_TRUE(before) << why << "; the program said: " << program.output();

    // mutter's keys for the workspace to the right, an empty one, and back: the window is drawn whole again
    // from the buffer it holds.
    chord(session, {XK_Control_L, XK_Alt_L, XK_Right});
    EXPECT_TRUE(probe::poll_until(
        probe::clock::now() + 30s, [&] { return !look(); }, 50ms))
        << "the window still shows on the workspace to the right";
    chord(session, {XK_Control_L, XK_Alt_L, XK_Left});
    const auto after = probe::finished_picture(look, 30s);
    ASSERT_TRUE(after) << "the picture did not come back: " << why;
    EXPECT_EQ(*after, *before);

    escape(session);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

TEST_F(mutter, at_16_bits_the_ports_colours_are_exact) {
    // The port's own test program (tests/wayland_port/port_report.c): at 16 bits, its red, green,
    // blue and white blocks from y 40 to 79, each 160 pixels wide, below a white corner.
    constexpr std::size_t session_width = 800;
    const probe::mutter_session session(session_width, 600);
    const auto started = start(session, {COMBSWEEP_PORT_REPORT, "16"}, false);
    probe::process& program = *started;

    const std::vector<std::uint32_t> want = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::vector<std::uint32_t> seen;
    const bool shown = probe::poll_until(
        probe::clock::now() + 60s,
        [&] {
            // The window's corner, 40 rows above the red block's first pixel (no desktop's is red).
            const std::vector<std::uint32_t> values = probe::to_values(session.screenshot());
            const auto red = std::find(values.begin(), values.end(), want[0]);
            if (red == values.end()) {
                return false;
            }
            const std::size_t first = static_cast<std::size_t>(red - values.begin());
            const std::size_t left = first % session_width;
            const std::size_t top = first / session_width - 40;
            seen.clear();
            for (std::size_t block = 0; block < want.size(); ++block) {
                seen.push_back(values.at((top + 60) * session_width + left + 160 * block + 80));
            }
            return seen == want;
        },
        50ms);
    EXPECT_TRUE(shown) << "the blocks showed as " << testing::PrintToString(seen)
                       << "; the program said: " << program.output();

    escape(session);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

}  // namespace
