// On a HiDPI screen (an output of scale 2), the window is drawn at the
// screen's scale: its buffers have twice the picture's pixels each way, each
// pixel of the picture a block of 2 x 2, which the compositor shows as they
// are. In weston, which smooths a buffer it must enlarge, the finished
// picture is exact, block for block (a window drawn at scale 1 shows as a
// smear of thousands of values there). In sway, as the output's scale changes
// under a finished picture, the window takes buffers of the new scale, and
// back at scale 1 it shows the whole picture again, from buffers made anew.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "judgement.h"
#include "picture.h"
#include "picture_in_blocks.h"
#include "program_command.h"
#include "scratch_dir.h"
#include "sweep_checks.h"
#include "wayland.h"
#include "weston.h"

namespace {

using namespace std::chrono_literals;

constexpr int hidpi = 2;

TEST(hidpi_weston, at_scale_2_the_picture_is_exact_in_blocks_of_2_by_2) {
    if (const std::string why = cannot_run_program(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = probe::weston_session_missing(); !why.empty()) {
        GTEST_SKIP() << why << ", which scripts/test installs";
    }
    // Room for the window and weston's panel, in the output's own units.
    const probe::weston_session session(800, 600, hidpi);
    // No frame: libdecor's title bar has black of its own, and it is libdecor's to draw sharp.
    const scratch_dir no_plugins("libdecor-plugins");
    probe::launch how;
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = session.environment();
    how.environment.push_back("LIBDECOR_PLUGIN_DIR=" + no_plugins.path().string());
    probe::process program(program_command(COMBSWEEP_PROGRAM), how);

    std::string why = "no screenshot";
    const auto picture = probe::finished_picture(
        [&]() -> std::optional<std::vector<std::uint32_t>> {
            const auto shot = session.screenshot();
            if (!shot) {
                return std::nullopt;
            }
            return picture_in_blocks(*shot, hidpi, why);
        },
        60s);
    ASSERT_TRUE(picture) << why << "; the program said: " << program.output();
    const probe::judgement judged = probe::judge(*picture, 24);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;
    EXPECT_FALSE(program.wait_for_exit(0s)) << "it ended: " << program.output();
}

// The buffers the program's window takes, as libwayland's debug log shows the program's requests:
// how many of `width` x `height` (XRGB8888) it made, and how often it set the buffer scale to `scale`.
struct buffers_taken {
    long made = 0;
    long scaled = 0;
};

buffers_taken buffers_in_log(const std::string& log, int width, int height, int scale) {
    static const std::regex made(
        R"(-> wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+), \d+, 1\))");
    static const std::regex scaled(R"(-> wl_surface@\d+\.set_buffer_scale\((\d+)\))");
    buffers_taken taken;
    for (std::sregex_iterator at(log.begin(), log.end(), made), end; at != end; ++at) {
        taken.made += std::stoi((*at)[1]) == width && std::stoi((*at)[2]) == height ? 1 : 0;
    }
    for (std::sregex_iterator at(log.begin(), log.end(), scaled), end; at != end; ++at) {
        taken.scaled += std::stoi((*at)[1]) == scale ? 1 : 0;
    }
    return taken;
}

TEST(hidpi_sway, as_the_outputs_scale_changes_the_window_takes_buffers_of_its_scale_and_shows_the_whole_picture) {
    if (const std::string why = cannot_run_program(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = probe::wayland_session_missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    probe::wayland_session session;
    probe::virtual_keyboard keyboard(session);
    // The log is long: into a file, which never holds the program up as a full pipe would.
    const scratch_dir logs("hidpi-log");
    const std::string log_file = (logs / "wayland-debug.log").string();
    const auto log = [&] {
        std::ifstream in(log_file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    probe::launch how;
    how.output_file = log_file;
    how.environment = session.environment();
    how.environment.push_back("WAYLAND_DEBUG=client");
    probe::process program(program_command(COMBSWEEP_PROGRAM), how);

    const auto before = probe::finished_picture([&] { return session.screenshot(); }, 60s);
    ASSERT_TRUE(before) << "the sweep did not finish: " << log().substr(0, 4000);
    EXPECT_NE(probe::judge(*before, 24).kind, probe::verdict::wrong) << probe::judge(*before, 24).report;

    // Each step: the output's scale, then the buffers the window must take for it.
    struct step {
        int scale;
        int width, height;
    };
    for (const step& to : {step{2, 2 * probe::width, 2 * probe::height}, step{1, probe::width, probe::height}}) {
        SCOPED_TRACE("scale " + std::to_string(to.scale));
        const buffers_taken already = buffers_in_log(log(), to.width, to.height, to.scale);
        ASSERT_TRUE(session.command("output HEADLESS-1 scale " + std::to_string(to.scale)));
        const bool taken = probe::poll_until(
            probe::clock::now() + 30s,
            [&] {
                const buffers_taken now = buffers_in_log(log(), to.width, to.height, to.scale);
                return now.made > already.made && now.scaled > already.scaled;
            },
            50ms);
        EXPECT_TRUE(taken) << "no buffers of " << to.width << "x" << to.height << " at scale " << to.scale;
    }

    const auto after = probe::finished_picture([&] { return session.screenshot(); }, 60s);
    ASSERT_TRUE(after) << "the picture did not come back whole";
    EXPECT_EQ(*after, *before);

    keyboard.key(probe::evdev_escape, true);
    std::this_thread::sleep_for(50ms);
    keyboard.key(probe::evdev_escape, false);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

}  // namespace
