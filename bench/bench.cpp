// combsweep-bench COMBSWEEP BARE_WINDOW RUNS [COMBSWEEP_EXE BARE_WINDOW_EXE WINE64 PREFIX]
//
// Runs combsweep, the bare-window floor and, when COMBSWEEP_EXE is given, the
// Windows build and its own floor, the bare Win32 window, under Wine (the
// loader WINE64, in the Wine prefix PREFIX, made there as the tests make
// theirs), alternately RUNS times each in one private Xvfb at 24 bits, and
// measures each run from the outside: start to window mapped, to
// row 1 and to row 479 visible, the pace of the rows and their jitter about
// it, Escape to process end, CPU share and peak resident memory. Prints a
// Markdown table of median, min and max per figure.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "picture.h"
#include "window.h"
#include "wine.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;
using figures = std::map<std::string, double>;

constexpr auto fine = std::chrono::microseconds(200);
// Rows are read back 1 ms apart: reading them without a pause starves Wine's presentation of the window.
constexpr auto row_pause = std::chrono::milliseconds(1);
constexpr auto bound = 60s;

// One program to measure.
struct subject {
    std::string label;
    std::vector<std::string> command;
    std::vector<std::string> environment;
    const char* title;  // the name of its window
    bool sweeps;        // draws rows 1 to 479, rather than row 1 alone
};

double seconds_between(probe::clock::time_point from, probe::clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Reads the window again and again until row `last` shows; when each of rows 1 to `last` first showed.
// Only a band of rows from the first one not yet seen is read, to keep the load on the display small.
std::vector<double> row_times(Display* display, Window window, int last, probe::clock::time_point start) {
    constexpr int band = 32;
    const int bits = probe::window_depth(display, window);
    std::vector<double> seen(static_cast<std::size_t>(last) + 1, -1);
    int first_unseen = 1;
    const bool done = probe::poll_until(
        probe::clock::now() + bound,
        [&] {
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
            return first_unseen > last;
        },
        row_pause);
    if (!done) {
        throw std::runtime_error("row " + std::to_string(first_unseen) + " never showed");
    }
    return seen;
}

// Least-squares line through (y, seen[y]) for the rows that showed: its slope, and how far each row lies from it.
std::pair<double, std::vector<double>> fit_pace(const std::vector<double>& seen) {
    double n = 0;   // rows that showed
    double sy = 0;  // sums of row numbers, times, squares and products
    double st = 0;
    double syy = 0;
    double syt = 0;
    for (std::size_t y = 1; y < seen.size(); ++y) {
        if (seen[y] >= 0) {
            const double row = static_cast<double>(y);
            n += 1;
            sy += row;
            st += seen[y];
            syy += row * row;
            syt += row * seen[y];
        }
    }
    const double slope = (n * syt - sy * st) / (n * syy - sy * sy);
    const double offset = (st - slope * sy) / n;
    std::vector<double> off;
    for (std::size_t y = 1; y < seen.size(); ++y) {
        if (seen[y] >= 0) {
            off.push_back(std::fabs(seen[y] - (offset + slope * static_cast<double>(y))));
        }
    }
    std::sort(off.begin(), off.end());
    return {slope, off};
}

double percentile(const std::vector<double>& sorted, double p) {
    return sorted[static_cast<std::size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)))];
}

// One run of `who` on the display.
figures measure(const subject& who, const std::string& display_name) {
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
    const auto seen = row_times(x.get(), *window, who.sweeps ? probe::height - 1 : 1, start);
    figures f;
    f["mapped"] = seconds_between(start, mapped);
    f["row 1"] = seen[1];
    if (who.sweeps) {
        f["row 479"] = seen.back();
        f["row 1 to 479"] = seen.back() - seen[1];
        const auto [slope, off] = fit_pace(seen);
        f["pace"] = slope;
        f["jitter p50"] = percentile(off, 0.50);
        f["jitter p95"] = percentile(off, 0.95);
        f["jitter max"] = off.back();
    }
    probe::focus(x.get(), *window);
    const auto escape = probe::clock::now();
    probe::send_escape(x.get(), true);
    const auto status = child.wait_for_exit(bound);
    const auto end = probe::clock::now();
    probe::send_escape(x.get(), false);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error(who.label + " did not end with status 0 on Escape");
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

std::string cell(const std::vector<double>& values, const char* unit, double scale, int decimals) {
    if (values.empty()) {
        return "—";
    }
    const summary s = summarise(values);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f %s (%.*f–%.*f)", decimals, s.median * scale, unit, decimals, s.min * scale,
                  decimals, s.max * scale);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 8) {
        std::fprintf(stderr, "usage: %s COMBSWEEP BARE_WINDOW RUNS [COMBSWEEP_EXE BARE_WINDOW_EXE WINE64 PREFIX]\n",
                     argv[0]);
        return 2;
    }
    char* rest = nullptr;
    const long runs = std::strtol(argv[3], &rest, 10);
    if (runs < 1 || runs > 1000 || *rest != '\0') {
        std::fprintf(stderr, "combsweep-bench: RUNS must be a number from 1 to 1000\n");
        return 2;
    }
    try {
        const probe::xvfb server(24);
        std::vector<subject> subjects{{"combsweep", {argv[1]}, {}, "combsweep", true}};
        std::unique_ptr<probe::wine_prefix> prefix;
        std::unique_ptr<probe::process> wine_server;
        subjects.push_back({"bare X11 window (floor)", {argv[2]}, {}, "bare-window", false});
        if (argc == 8) {
            std::fprintf(stderr, "preparing the Wine prefix %s\n", argv[7]);
            prefix = std::make_unique<probe::wine_prefix>(argv[7], argv[6]);
            // One server for the whole run, started before it: every Windows run then starts
            // alike, without the second or so Wine takes to bring its server and services up.
            probe::launch how;
            how.silent = true;
            how.display = server.display_name();  // Wine's desktop process, started now, serves every run
            how.environment = prefix->environment();
            wine_server =
                std::make_unique<probe::process>(prefix->server_command({"--foreground", "--persistent"}), how);
            probe::process warm_up(prefix->command("wineboot"), how);
            warm_up.wait_for_exit(120s);
            subjects.push_back(
                {"combsweep.exe under Wine", prefix->command(argv[4]), prefix->environment(), "combsweep", true});
            subjects.push_back({"bare Win32 window under Wine (floor)", prefix->command(argv[5]), prefix->environment(),
                                "bare-window", false});
        }
        std::vector<std::map<std::string, std::vector<double>>> results(subjects.size());
        for (long run = 1; run <= runs; ++run) {
            std::fprintf(stderr, "run %ld of %ld:", run, runs);
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                std::fprintf(stderr, " %s%s", subjects[i].label.c_str(), i + 1 < subjects.size() ? "," : "\n");
                for (const auto& [name, value] : measure(subjects[i], server.display_name())) {
                    results[i][name].push_back(value);
                }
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
            {"pace", "pace, rows 1–479 (due 5.0 ms a row)", "ms", 1e3, 3},
            {"jitter p50", "row jitter about the pace, p50", "ms", 1e3, 1},
            {"jitter p95", "row jitter, p95", "ms", 1e3, 1},
            {"jitter max", "row jitter, max", "ms", 1e3, 1},
            {"escape to end", "Escape → process end", "ms", 1e3, 1},
            {"cpu", "CPU while running (% of one core)", "%", 1, 0},
            {"rss", "peak resident memory", "MiB", 1, 1},
        };
        std::printf("| figure (median, min–max of %ld runs) |", runs);
        for (const auto& who : subjects) {
            std::printf(" %s |", who.label.c_str());
        }
        std::printf("\n| --- |");
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            std::printf(" --- |");
        }
        std::printf("\n");
        for (const auto& r : rows) {
            std::printf("| %s |", r.label.c_str());
            for (const auto& result : results) {
                const auto found = result.find(r.key);
                const std::vector<double> none;
                std::printf(" %s |",
                            cell(found != result.end() ? found->second : none, r.unit, r.scale, r.decimals).c_str());
            }
            std::printf("\n");
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "\ncombsweep-bench: %s\n", failure.what());
        return 1;
    }
}
