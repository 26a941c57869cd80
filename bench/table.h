// The benchmark's table: each figure's median, min and max over the runs, a
// column for each program measured, in Markdown.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

// Every value that a figure took in the runs of one program, by the figure's name.
using figure_values = std::map<std::string, std::vector<double>>;

// Prints the table of `runs` runs of the programs named in `labels`, whose figures are `columns`.
void print_table(long runs, const std::vector<std::string>& labels, const std::vector<figure_values>& columns);

// A program measured beside its floor: its name (a browser engine's, say) and the columns of both.
struct beside_floor {
    std::string name;
    std::size_t program;
    std::size_t floor;
};

// Prints, for each pair, how many times its floor's median the program's median of the
// download and of the time from the start to row 1 are.
void print_floor_ratios(const std::vector<beside_floor>& pairs, const std::vector<figure_values>& columns);

}  // namespace bench
