// What one measured run of a program comes to, and the ways of measuring one:
// a program with a window on an X display (combsweep, the Windows build under
// Wine, the bare windows), a program with a window on a Wayland compositor
// (combsweep, the bare Wayland window), and a page in a browser engine (the
// browser build, the bare page).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "wayland.h"

namespace bench {

// The figures of one run by name (seconds, percent, MiB, KiB, as the table says),
// and when each row first showed: rows[y] for y = 1..479, in seconds from the
// start (-1 for a row that never showed; rows[0] is unused).
struct run_result {
    std::map<std::string, double> figures;
    std::vector<double> rows;
    std::vector<double> jitter;  // how far each row that showed lay from the pace's line, in seconds
};

// A program with a window to measure on an X display.
struct x11_subject {
    std::string label;
    std::vector<std::string> command;
    std::vector<std::string> environment;
    const char* title;       // the name of its window
    bool sweeps;             // draws rows 1 to 479, rather than row 1 alone
    int hold_up_at_row = 0;  // if above 0: once this row shows, the program is stopped for 140 ms
};

// One run of `who` on the display, from the outside: start to window mapped and to
// each row visible, Escape to process end, CPU share and peak memory. Throws on failure.
run_result measure_x11(const x11_subject& who, const std::string& display_name);

// A program with a window to measure on a Wayland compositor.
struct wayland_subject {
    std::string label;
    std::vector<std::string> command;
    bool sweeps;  // draws rows 1 to 479, rather than row 1 alone
};

// One run of `who` in the session, from the outside: start to each row visible, Escape (typed
// through `keyboard`) to process end, CPU share and peak memory. Throws on failure.
run_result measure_wayland(const wayland_subject& who, const probe::wayland_session& session,
                           probe::virtual_keyboard& keyboard);

// A page to measure in a browser engine.
struct web_subject {
    std::string runner;  // bench/web_run.cjs, run with Node
    std::string engine;  // chromium, firefox or webkit
    std::string site;    // the directory served: the browser build, or the floor page
    bool sweeps;         // draws rows 1 to 479, rather than row 1 alone
};

// One run of the page in its engine, by the runner: from navigation to each row visible,
// Escape to the status shown, the browser's CPU while it runs, memory and download.
// Throws on failure.
run_result measure_web(const web_subject& what);

// Adds the pace of the rows that `result` holds to its figures: row 1 and row 479, the
// interval between them, the least-squares pace and the jitter about it, which it keeps.
void add_pace(run_result& result);

}  // namespace bench
