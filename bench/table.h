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

}  // namespace bench
