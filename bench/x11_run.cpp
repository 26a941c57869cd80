// Measuring a program with a window on an X display from the outside: when its
// window maps, when each row first reads back from the server, and how long
// Escape takes to end it.
#include <sys/wait.h>

#include <algorithm>
#include <stdexcept>

#include "picture.h"
#include "run.h"
#include "window.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

constexpr auto fine = std::chrono::microseconds(200);
// Rows are read back 1 ms apart: reading them without a pause starves Wine's presentation of the window.
constexpr auto row_pause = std::chrono::milliseconds(1);
constexpr auto bound = 60s;

double seconds_between(probe::clock::time_point from, probe::clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Reads the window again and again until row `last` shows; when each of rows 1 to `last` first showed.
// Only a band of rows from the first one not yet seen is read, to keep the load on the display small.
// With `hold_up_at_row`, `program` is stopped for 140 ms once that row shows.
std::vector<double> row_times(Display* display, Window window, int last, probe::clock::time_point start, pid_t program,
                              int hold_up_at_row) {
    constexpr int band = 32;
    const int bits = probe::window_depth(display, window);
    std::vector<double> seen(static_cast<std::size_t>(last) + 1, -1);
    int first_unseen = 1;
    probe::hold_up stall(program, std::chrono::milliseconds(140));
    const bool done = probe::poll_until(
        probe::clock::now() + bound,
        [&] {
            stall.update();
            const int rows = std::min(band, last + 1 - first_unseen);
            const auto pixels = probe::read_rows(display, window, first_unseen, rows);
            const double now = seconds_between(start, probe::clock::now());
            for (int y = first_unseen; y < first_unseen + rows; ++y) {
                const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y - first_unseen) * probe::width;
                if (seen[y] < 0 && probe::row_drawn({row, row + probe::width}, y, bits)) {
                    seen[y] = now;
                }
            }
            while (first_unseen <= last && seen[first_unseen] >= 0) {
                ++first_unseen;
            }
            if (hold_up_at_row > 0 && first_unseen > hold_up_at_row) {
                stall.begin();
            }
            return first_unseen > last;
        },
        row_pause);
    if (!done) {
        throw std::runtime_error("row " + std::to_string(first_unseen) + " never showed");
    }
    return seen;
}

}  // namespace

run_result measure_x11(const x11_subject& who, const std::string& display_name) {
    const probe::connection x(display_name);
    probe::launch how;
    how.display = display_name;
    how.environment = who.environment;
    how.silent = true;
    const auto start = probe::clock::now();
    probe::process child(who.command, how);
    const auto window = probe::find_window(x.get(), who.title, start + bound, fine);
    if (!window) {
        throw std::runtime_error(std::string("no window named ") + who.title);
    }
    const auto mapped = probe::clock::now();
    run_result result;
    result.rows =
        row_times(x.get(), *window, who.sweeps ? probe::height - 1 : 1, start, child.pid(), who.hold_up_at_row);
    result.figures["mapped"] = seconds_between(start, mapped);
    add_pace(result);
    probe::focus(x.get(), *window);
    const auto escape = probe::clock::now();
    probe::send_escape(x.get(), true);
    const auto status = child.wait_for_exit(bound);
    const auto end = probe::clock::now();
    probe::send_escape(x.get(), false);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error(who.label + " did not end with status 0 on Escape");
    }
    result.figures["escape to end"] = seconds_between(escape, end);
    result.figures["cpu"] = 100.0 * child.cpu_seconds() / seconds_between(start, end);
    result.figures["rss"] = static_cast<double>(child.peak_rss_kib()) / 1024.0;
    return result;
}

}  // namespace bench
