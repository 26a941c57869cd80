// The data behind the benchmark's plots, written for gnuplot (bench/plots.gp)
// from the same runs as the table.
#pragma once

#include <string>
#include <vector>

#include "run.h"

namespace bench {

// What one program's runs came to, for the plots.
struct plotted {
    std::string label;
    bool in_browser = false;         // plotted with the browser engines, apart from the native programs
    run_result first_run;            // its rows, as they showed in the first run
    std::vector<double> all_jitter;  // the jitter of every row in every run, in seconds
};

// Writes into `directory`: pace.dat and engines.dat (how late each row showed against when the
// timer made it due, the median row counting as on time, a block for each program that sweeps:
// the native ones, and the browser engines), jitter.dat (a histogram of the rows' jitter, a
// block for each program), programs.gp (how many blocks each file has) and catch-up.dat (when
// each row showed in a run held up mid-way, and when it was due). Throws on failure.
void write_plot_data(const std::string& directory, const std::vector<plotted>& programs, const run_result& held_up);

}  // namespace bench
