// The program on Wayland itself, with no X server anywhere: a headless sway
// of the test's own (probe/wayland.h), with a keyboard of the probe's own on
// its seat for the whole session. The exact picture at 32 bits, without
// libdecor and with it (sway draws the frame itself, so the window leaves
// libdecor out unless the configuration takes it; the program's mapped files
// tell the two apart), and with an X server beside
// the compositor (the window is the compositor's own), and Escape ending it
// with 0; a sweep held up (SIGSTOP, then SIGCONT) caught up
// by the program's rule; the window titled and named for the program, and its
// close button, which the program does not handle, leaving it running; no
// compositor and no X server, the words and status of a machine with no
// display; a compositor that goes away mid-sweep, the program ending with the
// words that say so, not hanging; a full repaint showing the whole picture. The program is this tree's build, or one
// that the environment names (a packaged one, an ARM one under qemu-user:
// tests/program_command.h).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "judgement.h"
#include "picture.h"
#include "program_command.h"
#include "scratch_dir.h"
#include "sweep_checks.h"
#include "wayland.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

// A session of the test's own, with the probe's keyboard on its seat.
class wayland : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = cannot_run_program(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (const std::string why = probe::wayland_session_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        session_ = std::make_unique<probe::wayland_session>();
        keyboard_ = std::make_unique<probe::virtual_keyboard>(*session_);
    }

    // One whole run, its picture judged: the window showed, the sweep finished, and Escape ended
    // the program with 0.
    probe::judgement run(const std::vector<std::string>& environment = {},
                         probe::clock::duration hold_up = probe::clock::duration::zero()) {
        probe::wayland_run request;
        request.command = program_command(COMBSWEEP_PROGRAM);
        request.environment = environment;
        request.hold_up = hold_up;
        const probe::wayland_outcome outcome = probe::run_wayland_sweep(*session_, *keyboard_, request);
        probe::judgement judged;
        judged.report = "no picture";
        EXPECT_TRUE(outcome.window_found) << "no window showed the sweep: " << outcome.output;
        if (!outcome.window_found) {
            return judged;
        }
        EXPECT_TRUE(outcome.finished) << "the last row did not show in time";
        judged = probe::judge(outcome.pixels, 24);
        EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;
        expect_exit_status(outcome.status, 0);
        return judged;
    }

    // How a program is started in the session, its output and errors kept.
    probe::launch in_session() const {
        probe::launch how;
        how.capture_output = true;
        how.capture_errors = true;
        how.environment = session_->environment();
        return how;
    }

    // The compositor's tree of windows once it holds the application combsweep, which `program`
    // opens; empty, with a failure that says so, when none comes within a minute.
    std::string window_tree(probe::process& program) const {
        std::string tree;
        const bool shown = probe::poll_until(
            probe::clock::now() + 60s,
            [&] {
                tree = session_->windows();
                return tree.find("\"app_id\": \"combsweep\"") != std::string::npos;
            },
            50ms);
        if (!shown) {
            ADD_FAILURE() << "no window of the application combsweep: " << tree << program.output();
            return "";
        }
        return tree;
    }

    std::unique_ptr<probe::wayland_session> session_;
    std::unique_ptr<probe::virtual_keyboard> keyboard_;
};

TEST_F(wayland, draws_the_exact_picture_at_32_bits_and_ends_with_status_0_on_escape) {
    expect_exact_runs(exact_attempts, [&] { return run(); });
}

// libdecor taken by the configuration, where sway draws the frame: libdecor leaves the frame to
// the compositor, and the window is laid out through libdecor's configure.
TEST_F(wayland, with_libdecor_taken_by_the_configuration_draws_the_exact_picture_too) {
    const scratch_dir config("wayland-config");
    std::ofstream(config / "allegro.cfg") << "[wayland]\nlibdecor = 1\n";
    expect_exact_runs(exact_attempts, [&] { return run({"ALLEGRO=" + config.path().string()}); });
}

// The ways the window gets its frame, as the program's own mapped files show them: where the
// compositor draws it (sway), libdecor is left out, unless the configuration takes it
// (`libdecor = 1'); `libdecor = 0' leaves it out wherever. Where the compositor draws none,
// libdecor is taken (frameless_test.cpp, in weston).
TEST_F(wayland, leaves_libdecor_out_where_the_compositor_draws_the_frame_unless_the_configuration_takes_it) {
    void* libdecor = dlopen("libdecor-0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (libdecor == nullptr) {
        GTEST_SKIP() << "libdecor-0-0, which scripts/test installs, is not here";
    }
    dlclose(libdecor);
    struct frame_case {
        const char* configuration;  // the [wayland] section's libdecor line, "" for none
        bool loads_libdecor;
    };
    for (const frame_case& c :
         {frame_case{"", false}, frame_case{"libdecor = 1", true}, frame_case{"libdecor = 0", false}}) {
        SCOPED_TRACE(*c.configuration != '\0' ? c.configuration : "no configuration");
        const scratch_dir config("wayland-config");
        std::ofstream(config / "allegro.cfg") << "[wayland]\n" << c.configuration << "\n";
        probe::launch how = in_session();
        how.environment.push_back("ALLEGRO=" + config.path().string());
        probe::process program(program_command(COMBSWEEP_PROGRAM), how);
        ASSERT_FALSE(window_tree(program).empty());
        std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
        const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        EXPECT_EQ(mapped.find("libdecor-0.so") != std::string::npos, c.loads_libdecor);
        keyboard_->key(probe::evdev_escape, true);
        std::this_thread::sleep_for(80ms);
        keyboard_->key(probe::evdev_escape, false);
        expect_exit_status(program.wait_for_exit(30s), 0);
    }
}

// A session with both Wayland and an X server, as GNOME's and KDE's are (WAYLAND_DISPLAY and
// DISPLAY both set; here an Xvfb of the test's own): the window is the compositor's own, the
// exact picture on sway's output, which runs no XWayland.
TEST_F(wayland, with_an_x_display_beside_the_compositor_the_window_is_the_compositors_own) {
    const probe::xvfb server(24);
    expect_exact_runs(exact_attempts, [&] { return run({"DISPLAY=" + server.display_name()}); });
}

// A full repaint (the workspace switched away and back): sway draws the whole window again from the
// buffer it holds, not only what its last commit damaged, so that buffer must hold every line
// drawn, whichever of the two the compositor held last. The finished picture, repainted whole,
// is as it was.
TEST_F(wayland, a_full_repaint_shows_the_whole_picture) {
    probe::process program(program_command(COMBSWEEP_PROGRAM), in_session());
    const auto finished = probe::finished_picture([&] { return session_->screenshot(); }, 60s);
    ASSERT_TRUE(finished) << "the sweep did not finish: " << program.output();
    for (const char* workspace : {"workspace 2", "workspace 1"}) {
        ASSERT_TRUE(session_->command(workspace)) << workspace;
    }
    const auto repainted = probe::finished_picture([&] { return session_->screenshot(); }, 60s);
    ASSERT_TRUE(repainted) << "the picture did not come back whole after the switch";
    std::string report;
    EXPECT_EQ(probe::count_differences(*repainted, *finished, report), 0) << report;
    keyboard_->key(probe::evdev_escape, true);
    std::this_thread::sleep_for(50ms);
    keyboard_->key(probe::evdev_escape, false);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

TEST_F(wayland, a_sweep_held_up_catches_up_by_the_programs_rule_and_still_finishes) {
    const probe::judgement judged = run({}, 140ms);
    EXPECT_EQ(judged.kind, probe::verdict::caught_up) << "the hold-up skipped no phase: " << judged.report;
    std::printf("%s\n", judged.report.c_str());
}

TEST_F(wayland, its_window_is_named_for_the_program_and_the_close_button_leaves_it_running) {
    probe::process program(program_command(COMBSWEEP_PROGRAM), in_session());
    const std::string tree = window_tree(program);
    ASSERT_FALSE(tree.empty());
    EXPECT_NE(tree.find("\"name\": \"combsweep\""), std::string::npos) << tree;

    session_->close_window();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(program.wait_for_exit(0s)) << "the close button ended it: " << program.output();
    keyboard_->key(probe::evdev_escape, true);
    std::this_thread::sleep_for(50ms);
    keyboard_->key(probe::evdev_escape, false);
    expect_exit_status(program.wait_for_exit(30s), 0);
}

TEST_F(wayland, a_compositor_that_goes_away_mid_sweep_ends_the_program_with_words) {
    probe::process program(program_command(COMBSWEEP_PROGRAM), in_session());
    // Its window first, then row 1's first dot with its value: before the compositor has drawn
    // a frame, its output may hold anything (on 2 busy cores, a screenshot taken at once did).
    ASSERT_FALSE(window_tree(program).empty());
    ASSERT_TRUE(probe::poll_until(
        probe::clock::now() + 60s,
        [&] {
            const auto shown = session_->screenshot();
            return shown && (shown->at(probe::width + probe::width - 1) & 0xffffffU) == 10;
        },
        20ms))
        << "the sweep did not show: " << program.output();
    keyboard_.reset();
    session_->stop();
    const auto status = program.wait_for_exit(30s);
    ASSERT_TRUE(status) << "the program did not end once its compositor went away";
    expect_exit_status(status, 1);
    const std::string said = program.output();
    EXPECT_NE(said.find("Wayland connection to " + session_->display_name() + " broken"), std::string::npos) << said;
}

// No compositor (WAYLAND_DISPLAY unset, or naming none) and no X server: as on a machine with no display.
TEST(wayland_absent, with_no_compositor_and_no_x_server_ends_with_status_255_and_a_message) {
    if (const std::string why = cannot_run_program(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const scratch_dir runtime("wayland-runtime");
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"WAYLAND_DISPLAY="},
          {"XDG_RUNTIME_DIR=" + runtime.path().string(), "WAYLAND_DISPLAY=wayland-77"}}) {
        SCOPED_TRACE(environment.size() == 1 ? "WAYLAND_DISPLAY empty" : "WAYLAND_DISPLAY=wayland-77, not there");
        probe::launch how;
        how.capture_output = true;
        how.environment = environment;
        probe::process program(program_command(COMBSWEEP_PROGRAM), how);
        expect_exit_status(program.wait_for_exit(30s), 255);
        EXPECT_NE(program.output().find("could not be started"), std::string::npos) << program.output();
    }
}

}  // namespace
