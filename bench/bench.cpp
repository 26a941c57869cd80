// combsweep-bench COMBSWEEP BARE_WINDOW [RUNS]
//
// Runs combsweep and the bare-window floor alternately RUNS times (default 10)
// in one private Xvfb at 24 bits and measures each run from the outside: start
// to window mapped, to row 1 visible, to row 479 visible, row 1 to row 479,
// Escape to process end, CPU share and peak resident memory. Prints a Markdown
// table of median, min and max per figure, with the ratio to the floor.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "window_probe.h"

namespace {

using namespace std::chrono_literals;
using figures = std::map<std::string, double>;

constexpr auto fine = std::chrono::microseconds(200);
constexpr auto bound = 60s;

double seconds_between(probe::clock::time_point from, probe::clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Polls the pixel at (x, y) of `window` until it holds `value`; the moment it did.
probe::clock::time_point when_pixel_is(Display* display, Window window, int x, int y, std::uint32_t value) {
    if (!probe::poll_until(
            probe::clock::now() + bound, [&] { return probe::read_pixel(display, window, x, y) == value; }, fine)) {
        throw std::runtime_error("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") never showed");
    }
    return probe::clock::now();
}

// One run of `program`, whose window is called `title`; `sweeps` when it draws down to row 479.
figures measure(const std::string& program, const char* title, bool sweeps, const std::string& display_name) {
    const probe::connection x(display_name);
    probe::launch how;
    how.display = display_name;
    const auto start = probe::clock::now();
    probe::process child({program}, how);
    const auto window = probe::find_window(x.get(), title, start + bound, fine);
    if (!window) {
        throw std::runtime_error(std::string("no window named ") + title);
    }
    const auto mapped = probe::clock::now();
    const auto row_1 = when_pixel_is(x.get(), *window, probe::width - 1, 1, probe::closed_form_value(639, 1));
    figures f;
    f["mapped"] = seconds_between(start, mapped);
    f["row 1"] = seconds_between(start, row_1);
    if (sweeps) {
        const int column = probe::width - (probe::height - 1);
        const auto row_479 = when_pixel_is(x.get(), *window, column, probe::height - 1,
                                           probe::closed_form_value(column, probe::height - 1));
        f["row 479"] = seconds_between(start, row_479);
        f["row 1 to 479"] = seconds_between(row_1, row_479);
    }
    probe::focus(x.get(), *window);
    const auto escape = probe::clock::now();
    probe::send_escape(x.get(), true);
    const auto status = child.wait_for_exit(bound);
    const auto end = probe::clock::now();
    probe::send_escape(x.get(), false);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error(program + " did not end with status 0 on Escape");
    }
    f["escape to end"] = seconds_between(escape, end);
    f["cpu"] = 100.0 * child.cpu_seconds() / seconds_between(start, end);
    f["rss"] = static_cast<double>(child.peak_rss_kib()) / 1024.0;
    return f;
}

struct summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

std::string cell(const summary& s, const char* unit, double scale, int decimals) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f %s (%.*f–%.*f)", decimals, s.median * scale, unit, decimals, s.min * scale,
                  decimals, s.max * scale);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s COMBSWEEP BARE_WINDOW [RUNS]\n", argv[0]);
        return 2;
    }
    char* rest = nullptr;
    const long runs = argc == 4 ? std::strtol(argv[3], &rest, 10) : 10;
    if (runs < 1 || runs > 1000 || (rest != nullptr && *rest != '\0')) {
        std::fprintf(stderr, "combsweep-bench: RUNS must be a number from 1 to 1000\n");
        return 2;
    }
    try {
        const probe::xvfb server(24);
        std::map<std::string, std::vector<double>> sweep;
        std::map<std::string, std::vector<double>> floor;
        for (long run = 1; run <= runs; ++run) {
            std::fprintf(stderr, "run %ld of %ld: combsweep", run, runs);
            for (const auto& [name, value] : measure(argv[1], "combsweep", true, server.display_name())) {
                sweep[name].push_back(value);
            }
            std::fprintf(stderr, ", bare window\n");
            for (const auto& [name, value] : measure(argv[2], "bare-window", false, server.display_name())) {
                floor[name].push_back(value);
            }
        }

        // Ticks 1 to 240 draw rows 1 to 479: 239 periods of 11931 clock units at 1193181 Hz.
        const double due = 239.0 * 11931.0 / 1193181.0;
        struct row {
            const char* key;
            std::string label;
            const char* unit;
            double scale;
            int decimals;
        };
        const row rows[] = {
            {"mapped", "start → window mapped", "ms", 1e3, 1},
            {"row 1", "start → row 1 visible", "ms", 1e3, 1},
            {"row 479", "start → row 479 visible", "ms", 1e3, 1},
            {"row 1 to 479", "row 1 → row 479 (due " + std::to_string(due).substr(0, 6) + " s)", "ms", 1e3, 1},
            {"escape to end", "Escape → process end", "ms", 1e3, 1},
            {"cpu", "CPU while running (% of one core)", "%", 1, 0},
            {"rss", "peak resident memory", "MiB", 1, 1},
        };
        std::printf("| figure (median, min–max of %ld runs) | combsweep | bare X11 window (floor) | ratio |\n", runs);
        std::printf("| --- | --- | --- | --- |\n");
        for (const auto& r : rows) {
            const summary mine = summarise(sweep[r.key]);
            std::string theirs = "—";
            std::string ratio = "—";
            if (floor.count(r.key) != 0) {
                const summary base = summarise(floor[r.key]);
                theirs = cell(base, r.unit, r.scale, r.decimals);
                char text[32];
                std::snprintf(text, sizeof text, "%.2f×", base.median > 0 ? mine.median / base.median : 0.0);
                ratio = text;
            }
            std::printf("| %s | %s | %s | %s |\n", r.label.c_str(), cell(mine, r.unit, r.scale, r.decimals).c_str(),
                        theirs.c_str(), ratio.c_str());
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "\ncombsweep-bench: %s\n", failure.what());
        return 1;
    }
}
