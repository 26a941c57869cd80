// The real program on real desktops rather than a bare X server: under a
// window manager that frames it, hands it the focus and lets it be covered
// and minimised; under XWayland; and on a display that goes away mid-sweep,
// where it ends as Xlib ends a client that lost its server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "picture.h"
#include "process.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "window.h"
#include "window_manager.h"
#include "xvfb.h"
#include "xwayland.h"

namespace {

using namespace std::chrono_literals;

TEST(desktop, under_openbox_covered_and_minimised_it_stays_exact_and_ends_on_escape_with_the_focus_it_was_given) {
    const probe::xvfb server(24);
    const probe::openbox manager(server.display_name());
    probe::sweep_request request;
    request.command = {COMBSWEEP_PROGRAM};
    request.display = server.display_name();
    request.set_focus = false;  // Escape goes to the window the manager focused, as a person's key does
    request.while_drawing = [](Display* display, Window window, pid_t) {
        {
            const probe::cover over(display, window);
            std::this_thread::sleep_for(300ms);  // let a few rows be drawn under it
        }
        ASSERT_TRUE(probe::minimise(display, window, 10s)) << "openbox did not minimise the window";
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(probe::restore(display, window, 10s)) << "openbox did not restore the window";
    };
    expect_exact_sweep([&] { return probe::run_sweep(request); });
}

TEST(desktop, under_xwayland_it_is_exact_and_ends_with_status_0_on_escape) {
    const probe::xwayland compositor;
    probe::sweep_request request;
    request.command = {COMBSWEEP_PROGRAM};
    request.display = compositor.display_name();
    request.set_focus = false;                             // weston's seat focuses the new window
    request.keyboard_display = compositor.seat_display();  // and Escape comes in through that seat
    expect_exact_sweep([&] { return probe::run_sweep(request); });
}

TEST(desktop, when_the_display_goes_away_mid_sweep_it_ends_by_itself_with_status_1_and_xlib_s_message) {
    probe::xvfb server(24);
    probe::launch how;
    how.display = server.display_name();
    how.capture_output = true;
    how.capture_errors = true;
    probe::process program({COMBSWEEP_PROGRAM}, how);
    const std::string server_name = server.display_name();
    {
        // Into the sweep; then our own connection goes first, as Xlib ends a client whose server dies.
        const probe::connection x(server.display_name());
        const auto window = probe::find_window(x.get(), "combsweep", probe::clock::now() + 60s);
        ASSERT_TRUE(window.has_value()) << "no window named combsweep appeared";
        ASSERT_TRUE(probe::poll_until(probe::clock::now() + 60s, [&] {
            return probe::row_drawn(probe::read_rows(x.get(), *window, 1, 1), 1, 24);
        })) << "row 1 was not drawn";
    }
    server.stop();
    const auto status = program.wait_for_exit(30s);
    ASSERT_TRUE(status.has_value()) << "combsweep went on without its display";
    // Xlib's handler for a lost connection says so and exits with 1: a crash would die by a signal.
    expect_exit_status(status, 1);
    const std::string output = program.output();
    EXPECT_NE(output.find("X connection to " + server_name + " broken"), std::string::npos) << output;
    EXPECT_LT(program.cpu_seconds(), 30.0) << "it spun on after the display went away";
}

}  // namespace
