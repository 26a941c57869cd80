/*
 * Runs a program on an X display, waits for its window and then for the last row of its drawing,
 * reads the picture, and sends Escape to end it. The outcome is filled in as the run proceeds, so
 * an early return or a time-out leaves the later fields at their defaults or empty.
 */
#include "sweep.h"

#include <memory>

#include "picture.h"
#include "window.h"

namespace probe {

bool last_row_drawn(Display* display, Window window, int pixel_bits) {
    // An unhurried sweep draws row 479 with the right comb; after an odd number of
    // skipped phases the left comb draws it.
    constexpr int row = height - 1;
    return row_drawn(read_rows(display, window, row, 1), row, pixel_bits);
}

sweep_outcome run_sweep(const sweep_request& request) {
    sweep_outcome outcome;
    const connection x(request.display);
    launch how;
    how.display = request.display;
    how.environment = request.environment;
    how.output_file = request.output_file;
    // Declared after the connection, so on return the child is ended before that connection goes.
    process child(request.command, how);
    // Either the window appears or the program ends without one (it could not open it).
    std::optional<Window> window;
    poll_until(clock::now() + request.bound, [&] {
        window = find_window(x.get(), "combsweep", clock::now());
        // A zero bound makes this a single check without waiting. The optional tests true for any
        // exit, even with status 0.
        return window || child.wait_for_exit(clock::duration::zero());
    });
    if (!window) {
        // The child keeps its status once reaped, so asking again is harmless; it is empty if the
        // time ran out with the program still running.
        outcome.status = child.wait_for_exit(clock::duration::zero());
        return outcome;
    }
    outcome.window_found = true;
    outcome.pixel_bits = window_depth(x.get(), *window);
    if (request.while_drawing) {
        // This blocks until the callback returns, and the bound for the last row starts only then.
        request.while_drawing(x.get(), *window, child.pid());
    }
    outcome.finished =
        poll_until(clock::now() + request.bound, [&] { return last_row_drawn(x.get(), *window, outcome.pixel_bits); });
    // The picture is read even when the last row never showed; `finished` tells the two cases
    // apart.
    outcome.pixels = read_pixels(x.get(), *window);
    outcome.rgb = to_rgb(x.get(), *window, outcome.pixels);
    if (request.set_focus) {
        focus(x.get(), *window);
    }
    const std::unique_ptr<connection> elsewhere =
        request.keyboard_display.empty() ? nullptr : std::make_unique<connection>(request.keyboard_display);
    Display* keyboard = elsewhere ? elsewhere->get() : x.get();
    send_escape(keyboard, true);
    // Empty if the program outlasts the bound, in which case the child's destructor ends it.
    outcome.status = child.wait_for_exit(request.bound);
    send_escape(keyboard, false);
    return outcome;
}

sweep_outcome run_sweep(const std::vector<std::string>& command, const std::string& display_name,
                        clock::duration bound) {
    sweep_request request;
    request.command = command;
    request.display = display_name;
    request.bound = bound;
    return run_sweep(request);
}

}  // namespace probe
