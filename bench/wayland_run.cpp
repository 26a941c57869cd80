// Measuring a program with a window on a Wayland compositor from the outside:
// when each row first shows in a copy of the output (wlr-screencopy, copies
// taken one after another, as fast as the compositor makes them), and how
// long Escape, typed through the probe's own keyboard on the seat, takes to
// end it. There is no map to see: the first figure is row 1.
#include <sys/wait.h>

#include <stdexcept>

#include "picture.h"
#include "run.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr auto bound = 60s;

double seconds_between(probe::clock::time_point from, probe::clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

run_result measure_wayland(const wayland_subject& who, const probe::wayland_session& session,
                           probe::virtual_keyboard& keyboard) {
    probe::launch how;
    how.environment = session.environment();
    how.silent = true;
    const auto start = probe::clock::now();
    probe::process child(who.command, how);

    const int last = who.sweeps ? probe::height - 1 : 1;
    run_result result;
    result.rows.assign(static_cast<std::size_t>(last) + 1, -1);
    int first_unseen = 1;
    const bool done = probe::poll_until(
        start + bound,
        [&] {
            const auto copy = session.screenshot();
            const double now = seconds_between(start, probe::clock::now());
            if (!copy) {
                return false;
            }
            for (int y = first_unseen; y <= last; ++y) {
                const auto row = copy->begin() + static_cast<std::ptrdiff_t>(y) * probe::width;
                if (result.rows[y] < 0 && probe::row_drawn({row, row + probe::width}, y, 24)) {
                    result.rows[y] = now;
                }
            }
            while (first_unseen <= last && result.rows[first_unseen] >= 0) {
                ++first_unseen;
            }
            return first_unseen > last;
        },
        std::chrono::microseconds(0));
    if (!done) {
        throw std::runtime_error(who.label + ": row " + std::to_string(first_unseen) + " never showed");
    }
    add_pace(result);
    const auto escape = probe::clock::now();
    keyboard.key(probe::evdev_escape, true);
    const auto status = child.wait_for_exit(bound);
    const auto end = probe::clock::now();
    keyboard.key(probe::evdev_escape, false);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error(who.label + " did not end with status 0 on Escape");
    }
    result.figures["escape to end"] = seconds_between(escape, end);
    result.figures["cpu"] = 100.0 * child.cpu_seconds() / seconds_between(start, end);
    result.figures["rss"] = static_cast<double>(child.peak_rss_kib()) / 1024.0;
    return result;
}

}  // namespace bench
