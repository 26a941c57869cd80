// Compositors that draw no frames for Wayland windows, each nested in an Xvfb
// of its own (probe/nested_compositor.h): GNOME's mutter, as a GNOME desktop
// runs it, and weston with its X11 backend. The program's frame is
// libdecor's, drawn by its plugin; the pictures are the X window that the
// compositor draws its output into, and keys reach the program through it.
// On each, the finished picture is exact below the frame's title bar, Escape
// ends the program with 0, and the port's colours at 16 bits are exact, as
// its own test program draws them. On mutter, at an output scale of 2, which
// mutter would smooth a buffer of scale 1 to, the picture is exact in blocks
// of 2 x 2 (the window drawn at the output's scale); and after a workspace
// switch away and back, which mutter draws whole from the buffer it holds,
// the whole picture shows again.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "judgement.h"
#include "nested_compositor.h"
#include "picture_in_blocks.h"
#include "program_command.h"
#include "scratch_dir.h"
#include "sweep_checks.h"
#include "wayland.h"

namespace {

using namespace std::chrono_literals;

// How many rows above the picture the desktop no longer shows: the frame's title bar.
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

// `shown`, but white wherever it is as the desktop showed it before the program started: the
// compositor's cursor, where it stands off the window, has black of its own.
probe::rgb_image without_desktop(probe::rgb_image shown, const probe::rgb_image& desktop) {
    for (std::size_t at = 0; at + 2 < shown.rgb.size(); at += 3) {
        const auto pixel = shown.rgb.begin() + static_cast<std::ptrdiff_t>(at);
        if (std::equal(pixel, pixel + 3, desktop.rgb.begin() + static_cast<std::ptrdiff_t>(at))) {
            std::fill(pixel, pixel + 3, 0xFF);
        }
    }
    return shown;
}

// The picture in a framed window of `shot` (the desktop masked out), as the values 0xRRGGBB of
// its 640 x 480 pixels, and its top left corner in `corner`: within the box around every black
// pixel, which the frame's shadow may widen by a few pixels where it is darkest, the place whose
// picture is a sweep the probe does not judge wrong. Nothing, with `why` saying so, where there is
// none.
std::optional<std::vector<std::uint32_t>> framed_picture(const probe::rgb_image& shot, std::pair<int, int>& corner,
                                                         std::string& why) {
    const std::vector<std::uint32_t> values = probe::to_values(shot);
    const std::array<int, 4> box = black_box(values, shot.width, shot.height);
    const int left = box[0];
    const int top = box[1];
    const int right = box[2];
    const int bottom = box[3];
    constexpr int shadow = 8;
    const int spare_x = right - left + 1 - probe::width;
    const int spare_y = bottom - top + 1 - probe::height;
    if (spare_x < 0 || spare_y < 0 || spare_x > shadow || spare_y > shadow) {
        why = "no window of 640x480 pixels: the black is " + std::to_string(right - left + 1) + "x" +
              std::to_string(bottom - top + 1);
        return std::nullopt;
    }
    for (int dy = 0; dy <= spare_y; ++dy) {
        for (int dx = 0; dx <= spare_x; ++dx) {
            std::vector<std::uint32_t> picture;
            for (int y = 0; y < probe::height; ++y) {
                const auto row = values.begin() + static_cast<std::ptrdiff_t>(top + dy + y) * shot.width + left + dx;
                picture.insert(picture.end(), row, row + probe::width);
            }
            if (probe::judge(picture, 24).kind != probe::verdict::wrong) {
                corner = {left + dx, top + dy};
                return picture;
            }
        }
    }
    why = "no sweep in the window's black";
    return std::nullopt;
}

// A compositor nested in an Xvfb, as which() says.
class on_a_nested_compositor : public testing::Test {
protected:
    virtual probe::compositor which() const = 0;

    void SetUp() override {
        if (const std::string why = cannot_run_program(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (const std::string why = probe::nested_session_missing(which()); !why.empty()) {
            GTEST_SKIP() << why << ", which scripts/test installs";
        }
    }

    // `argv` started in `session`: with libdecor's plugins where `framed`, else with none (the
    // window then has no frame, whose title bar is libdecor's to draw, sharp or not, and whose
    // black would be taken for the window's).
    std::unique_ptr<probe::process> start(const probe::nested_session& session, const std::vector<std::string>& argv,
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

    // Escape, held as a hand holds it, until the program ends (on a busy machine the compositor
    // may give the window the keyboard only after a first press); it must end with 0.
    static void end_with_escape(const probe::nested_session& session, probe::process& program) {
        std::optional<int> status;
        const probe::clock::time_point deadline = probe::clock::now() + std::chrono::seconds(30);
        while (!status && probe::clock::now() < deadline) {
            session.key(XK_Escape, true);
            std::this_thread::sleep_for(80ms);
            session.key(XK_Escape, false);
            status = program.wait_for_exit(2s);
        }
        expect_exit_status(status, 0);
    }

private:
    scratch_dir no_plugins_{"libdecor-plugins"};
};

// Each of them, as the test's parameter says.
class nested : public on_a_nested_compositor, public testing::WithParamInterface<probe::compositor> {
protected:
    probe::compositor which() const override { return GetParam(); }
};

// mutter alone.
class mutter : public on_a_nested_compositor {
protected:
    probe::compositor which() const override { return probe::compositor::mutter; }
};

TEST_P(nested, the_picture_is_exact_in_libdecors_frame_and_escape_ends_it_with_0) {
    const probe::nested_session session(which());
    const probe::rgb_image desktop = session.screenshot();
    const auto started = start(session, program_command(COMBSWEEP_PROGRAM), true);
    probe::process& program = *started;

    std::string why = "no screenshot";
    probe::rgb_image shown;
    std::pair<int, int> corner;
    const auto picture = probe::finished_picture(
        [&] {
            shown = session.screenshot();
            return framed_picture(without_desktop(shown, desktop), corner, why);
        },
        60s);
    ASSERT_TRUE(picture) << why << "; the program said: " << program.output();
    const probe::judgement judged = probe::judge(*picture, 24);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;

    // The frame: libdecor's plugin, loaded, and its title bar above the picture.
    std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(mapped.find("/libdecor/plugins-1/"), std::string::npos) << "no libdecor plugin draws the frame";
    const auto [left, top] = corner;
    EXPECT_GE(rows_covered_above(shown, desktop, top, left), 20) << "no title bar above the picture";
    EXPECT_EQ(program.output().find("draws no window frames"), std::string::npos) << program.output();

    end_with_escape(session, program);
}

TEST_F(mutter, at_scale_2_the_picture_is_exact_in_blocks_of_2_by_2) {
    // Room for the window in the output's own units: 700 x 550.
    const probe::nested_session session(which(), 1400, 1100, 2);
    const probe::rgb_image desktop = session.screenshot();
    const auto started = start(session, program_command(COMBSWEEP_PROGRAM), false);
    probe::process& program = *started;

    std::string why = "no screenshot";
    const auto picture = probe::finished_picture(
        [&] { return picture_in_blocks(without_desktop(session.screenshot(), desktop), 2, why); }, 60s);
    ASSERT_TRUE(picture) << why << "; the program said: " << program.output();
    const probe::judgement judged = probe::judge(*picture, 24);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;

    end_with_escape(session, program);
}

// Keys pressed in turn and let go the other way round, through the compositor's window.
void chord(const probe::nested_session& session, const std::vector<KeySym>& keys) {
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
    const probe::nested_session session(which());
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

    end_with_escape(session, program);
}

TEST_P(nested, at_16_bits_the_ports_colours_are_exact) {
    // The port's own test program (tests/wayland_port/port_report.c): at 16 bits, its red, green,
    // blue and white blocks from y 40 to 79, each 160 pixels wide, below a white corner.
    constexpr std::size_t session_width = 800;
    const probe::nested_session session(which(), session_width, 600);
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

    end_with_escape(session, program);
}

INSTANTIATE_TEST_SUITE_P(compositors, nested, testing::Values(probe::compositor::mutter, probe::compositor::weston),
                         [](const testing::TestParamInfo<probe::compositor>& info) {
                             return std::string(probe::name_of(info.param));
                         });

}  // namespace
