/*
 * Turns the values gathered over all runs into Markdown on standard output: a table of median, min
 * and max per figure, and a smaller one of medians divided by a floor's. Both printers receive one
 * map per program, from a figure's name to its values, and look figures up by fixed keys, so a
 * figure stored under a name not listed here is not printed. A program without a figure gets a
 * dash. Values keep their stored units until a cell is formatted.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {
namespace {

struct summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

// Takes a copy, so sorting leaves the caller's values in run order. Needs at least one value. An
// even count averages the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// Multiplies by scale only when printing: 0.0049, 0.0051 and 0.0053 s with scale 1e3 and 3
// decimals become "5.100 ms (4.900–5.300)". The empty check also guards summarise, which reads the
// front and back values.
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

void print_table(long runs, const std::vector<std::string>& labels, const std::vector<figure_values>& columns) {
    // Ticks 1 to 240 draw rows 1 to 479: 239 periods of 11931 clock units at 1193181 Hz.
    const double due = 239.0 * 11931.0 / 1193181.0;
    // One line of the table. The key must match the name under which the measurement stored the
    // figure; the label is a std::string because one of them is built at run time.
    struct row {
        const char* key;
        std::string label;
        const char* unit;
        double scale;
        int decimals;
    };
    // Printed in this order. Times are stored in seconds and scaled by 1e3 to ms; the others are
    // already in the unit shown. The due time, 2.389838 as text, is cut to its first six
    // characters, 2.3898.
    const row rows[] = {
        {"mapped", "start → window mapped", "ms", 1e3, 1},
        {"start_fetched", "the browser: navigation → module fetched", "ms", 1e3, 1},
        {"start_compiled", "navigation → module compiled and instantiated", "ms", 1e3, 1},
        {"start_threads", "navigation → threads' workers loaded", "ms", 1e3, 1},
        {"start_shown", "navigation → screen first shown (the library started)", "ms", 1e3, 1},
        {"row 1", "start (the browser: navigation) → row 1 visible", "ms", 1e3, 1},
        {"row 479", "start → row 479 visible", "ms", 1e3, 1},
        {"row 1 to 479", "row 1 → row 479 (due " + std::to_string(due).substr(0, 6) + " s)", "ms", 1e3, 1},
        {"pace", "pace, rows 1–479 (due 5.0 ms a row)", "ms", 1e3, 3},
        {"jitter p50", "row jitter about the pace, p50", "ms", 1e3, 1},
        {"jitter p95", "row jitter, p95", "ms", 1e3, 1},
        {"jitter max", "row jitter, max", "ms", 1e3, 1},
        {"escape to end", "Escape → process end (the browser: status shown)", "ms", 1e3, 1},
        {"cpu", "CPU while running (% of one core; a browser: all its processes, the 2 s after row 1)", "%", 1, 0},
        {"rss", "peak resident memory", "MiB", 1, 1},
        {"wasm heap", "WebAssembly heap", "MiB", 1, 1},
        {"js heap", "JavaScript heap in use", "MiB", 1, 1},
        {"download", "download before row 1 (page, scripts, module)", "KiB", 1, 0},
    };
    std::printf("| figure (median, min–max of %ld runs) |", runs);
    for (const auto& label : labels) {
        std::printf(" %s |", label.c_str());
    }
    std::printf("\n| --- |");
    // One separator for each label, after the one for the figure names, so that it has as many
    // cells as the heading.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::printf(" --- |");
    }
    std::printf("\n");
    for (const auto& r : rows) {
        const bool any = std::any_of(columns.begin(), columns.end(),
                                     [&](const figure_values& column) { return column.count(r.key) != 0; });
        if (!any) {
            continue;  // a figure of a program not measured this time
        }
        std::printf("| %s |", r.label.c_str());
        // Columns must be in the same order as labels, since only their position ties a value to
        // its heading.
        for (const auto& column : columns) {
            const auto found = column.find(r.key);
            // Stands in for a figure this program lacks, so that cell prints the dash and later
            // columns stay in place.
            const std::vector<double> none;
            std::printf(" %s |",
                        cell(found != column.end() ? found->second : none, r.unit, r.scale, r.decimals).c_str());
        }
        std::printf("\n");
    }
}

// Each pair holds two indices into columns, a program's and its floor's. With no pairs, not even a
// heading is printed.
void print_floor_ratios(const std::vector<beside_floor>& pairs, const std::vector<figure_values>& columns) {
    if (pairs.empty()) {
        return;
    }
    std::printf("\n| beside the floor (the median ÷ the floor's) |");
    for (const auto& pair : pairs) {
        std::printf(" %s |", pair.name.c_str());
    }
    std::printf("\n| --- |");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::printf(" --- |");
    }
    std::printf("\n");
    const struct {
        const char* key;
        const char* label;
    } rows[] = {{"download", "download"}, {"row 1", "navigation → row 1 visible"}};
    for (const auto& r : rows) {
        std::printf("| %s |", r.label);
        for (const auto& pair : pairs) {
            const auto program = columns[pair.program].find(r.key);
            const auto floor = columns[pair.floor].find(r.key);
            // A ratio needs both sides; otherwise the cell is a dash.
            if (program == columns[pair.program].end() || floor == columns[pair.floor].end()) {
                std::printf(" — |");
                continue;
            }
            // Divides median by median, not run by run. Both sides share a unit, so no scale is
            // needed: 300 KiB beside 200 KiB prints 1.50×.
            std::printf(" %.2f× |", summarise(program->second).median / summarise(floor->second).median);
        }
        std::printf("\n");
    }
}

}  // namespace bench
