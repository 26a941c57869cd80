// combsweep-bench [--windows EXE BARE_EXE WINE64 PREFIX] [--wayland BARE_WAYLAND]
//                 [--web SITE BARE_SITE RUNNER] [--plots DIR] COMBSWEEP BARE_WINDOW RUNS
//
// Runs combsweep and the bare X11 window, its floor, alternately RUNS times
// each in one private Xvfb at 24 bits, and measures each run from the
// outside: start to window mapped, to row 1 and to row 479 visible, the pace
// of the rows and their jitter about it, Escape to process end, CPU share and
// peak resident memory. Prints a Markdown table of median, min and max per
// figure, a column for each program.
//
// With --windows, also the Windows build EXE and its own floor, the bare Win32
// window BARE_EXE, under Wine (the loader WINE64, in the Wine prefix PREFIX,
// made there as the tests make theirs). With --wayland, also combsweep on
// Wayland itself and its own floor, the bare Wayland window BARE_WAYLAND, in a
// headless sway of its own with no X server (probe/wayland.h), each row seen
// in copies of the output, taken one after another. With --web, also the browser build in
// SITE and its floor, the bare page in BARE_SITE, in each browser engine
// (Chromium, Firefox, WebKit), run by RUNNER (bench/web_run.cjs), which reads
// the rows from inside the page. With --plots, writes the data of the plots
// into DIR (see plot_data.h), with one run more of combsweep, held up for
// 140 ms at row 100, for its catch-up.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plot_data.h"
#include "process.h"
#include "run.h"
#include "table.h"
#include "wayland.h"
#include "wine.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

// A program to measure, and how one run of it is measured.
struct subject {
    std::string label;
    std::function<bench::run_result()> measure;
    bool sweeps = true;       // draws the whole sweep, rather than its first row (a floor)
    bool in_browser = false;  // a page in a browser engine, plotted beside the other engines
};

int usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s [--windows EXE BARE_EXE WINE64 PREFIX] [--wayland BARE_WAYLAND] "
                 "[--web SITE BARE_SITE RUNNER] [--plots DIR] COMBSWEEP BARE_WINDOW RUNS\n",
                 name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> windows;
    std::vector<std::string> wayland;
    std::vector<std::string> web;
    std::string plots;
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t at = 0;
    // Takes the option at `at` and its `count` values into `values`, if they are there.
    auto take = [&](const char* option, std::size_t count, std::vector<std::string>& values) {
        if (args[at] != option || at + count >= args.size()) {
            return false;
        }
        values.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                      args.begin() + static_cast<std::ptrdiff_t>(at + count) + 1);
        at += count + 1;
        return true;
    };
    std::vector<std::string> plots_value;
    while (at < args.size() && args[at].rfind("--", 0) == 0) {
        if (!take("--windows", 4, windows) && !take("--wayland", 1, wayland) && !take("--web", 3, web) &&
            !take("--plots", 1, plots_value)) {
            return usage(argv[0]);
        }
    }
    if (!plots_value.empty()) {
        plots = plots_value[0];
    }
    const std::vector<std::string> operands(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
    if (operands.size() != 3) {
        return usage(argv[0]);
    }
    char* rest = nullptr;
    const long runs = std::strtol(operands[2].c_str(), &rest, 10);
    if (runs < 1 || runs > 1000 || *rest != '\0') {
        std::fprintf(stderr, "combsweep-bench: RUNS must be a number from 1 to 1000\n");
        return 2;
    }
    try {
        const probe::xvfb display(24);
        const std::string& name = display.display_name();
        // Measures `command` as a program with a window named `title` on our display.
        auto on_x11 = [&](const std::string& label, std::vector<std::string> command,
                          std::vector<std::string> environment, const char* title, bool sweeps) {
            const bench::x11_subject who{label, std::move(command), std::move(environment), title, sweeps};
            return subject{label, [who, name] { return bench::measure_x11(who, name); }, sweeps};
        };
        std::vector<bench::beside_floor> web_pairs;  // each engine's combsweep beside its floor
        std::vector<subject> subjects{on_x11("combsweep", {operands[0]}, {}, "combsweep", true),
                                      on_x11("bare X11 window (floor)", {operands[1]}, {}, "bare-window", false)};

        // The prefix goes first, ending every process in it and the server too, then the server's process.
        std::unique_ptr<probe::process> wine_server;
        std::unique_ptr<probe::wine_prefix> prefix;
        if (!windows.empty()) {
            std::fprintf(stderr, "preparing the Wine prefix %s\n", windows[3].c_str());
            prefix = std::make_unique<probe::wine_prefix>(windows[3], windows[2]);
            // One server for the whole run, started before it: every Windows run then starts
            // alike, without the second or so Wine takes to bring its server and services up.
            probe::launch how;
            how.silent = true;
            how.display = name;  // Wine's desktop process, started now, serves every run
            how.environment = prefix->environment();
            wine_server =
                std::make_unique<probe::process>(prefix->server_command({"--foreground", "--persistent"}), how);
            probe::process warm_up(prefix->command("wineboot"), how);
            warm_up.wait_for_exit(120s);
            subjects.push_back(on_x11("combsweep.exe under Wine", prefix->command(windows[0]), prefix->environment(),
                                      "combsweep", true));
            subjects.push_back(on_x11("bare Win32 window under Wine (floor)", prefix->command(windows[1]),
                                      prefix->environment(), "bare-window", false));
        }

        // One session for every Wayland run, and a keyboard of the probe's on its seat all along.
        std::unique_ptr<probe::wayland_session> session;
        std::unique_ptr<probe::virtual_keyboard> keyboard;
        if (!wayland.empty()) {
            std::fprintf(stderr, "starting a headless sway\n");
            session = std::make_unique<probe::wayland_session>();
            keyboard = std::make_unique<probe::virtual_keyboard>(*session);
            for (const bench::wayland_subject& who :
                 {bench::wayland_subject{"combsweep on Wayland", {operands[0]}, true},
                  bench::wayland_subject{"bare Wayland window (floor)", {wayland[0]}, false}}) {
                auto* s = session.get();
                auto* k = keyboard.get();
                subjects.push_back(
                    {who.label, [who, s, k] { return bench::measure_wayland(who, *s, *k); }, who.sweeps});
            }
        }
        if (!web.empty()) {
            // Each engine beside its own floor, both served and driven alike.
            const struct {
                const char* id;
                const char* name;
            } engines[] = {{"chromium", "Chromium"}, {"firefox", "Firefox"}, {"webkit", "WebKit"}};
            for (const auto& engine : engines) {
                const bench::web_subject sweep{web[2], engine.id, web[0], true};
                const bench::web_subject floor{web[2], engine.id, web[1], false};
                web_pairs.push_back({engine.name, subjects.size(), subjects.size() + 1});
                subjects.push_back({std::string("combsweep in ") + engine.name,
                                    [sweep] { return bench::measure_web(sweep); }, true, true});
                subjects.push_back({std::string("bare page in ") + engine.name + " (floor)",
                                    [floor] { return bench::measure_web(floor); }, false, true});
            }
        }

        std::vector<std::string> labels(subjects.size());
        std::transform(subjects.begin(), subjects.end(), labels.begin(), [](const subject& who) { return who.label; });
        std::vector<bench::figure_values> columns(subjects.size());
        std::vector<bench::plotted> plotted(subjects.size());
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            plotted[i].label = subjects[i].label;
            plotted[i].in_browser = subjects[i].in_browser;
        }
        for (long run = 1; run <= runs; ++run) {
            std::fprintf(stderr, "run %ld of %ld:", run, runs);
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                std::fprintf(stderr, " %s%s", subjects[i].label.c_str(), i + 1 < subjects.size() ? "," : "\n");
                auto result = subjects[i].measure();
                for (const auto& [figure, value] : result.figures) {
                    columns[i][figure].push_back(value);
                }
                plotted[i].all_jitter.insert(plotted[i].all_jitter.end(), result.jitter.begin(), result.jitter.end());
                if (run == 1) {
                    plotted[i].first_run = std::move(result);
                }
            }
        }
        if (!plots.empty()) {
            std::fprintf(stderr, "one run more: combsweep held up for 140 ms at row 100\n");
            const bench::x11_subject held{"combsweep held up", {operands[0]}, {}, "combsweep", true, 100};
            const auto held_up = bench::measure_x11(held, name);
            std::vector<bench::plotted> sweeping;
            for (std::size_t i = 0; i < subjects.size(); ++i) {
                if (subjects[i].sweeps) {
                    sweeping.push_back(std::move(plotted[i]));
                }
            }
            bench::write_plot_data(plots, sweeping, held_up);
        }
        bench::print_table(runs, labels, columns);
        bench::print_floor_ratios(web_pairs, columns);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "\ncombsweep-bench: %s\n", failure.what());
        return 1;
    }
}
