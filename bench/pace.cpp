// The pace of a sweep from when its rows first showed: a least-squares line
// through the rows' times, and how far each row lies from it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "run.h"

namespace bench {
namespace {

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

}  // namespace

void add_pace(run_result& result) {
    const auto& seen = result.rows;
    auto& f = result.figures;
    f["row 1"] = seen[1];
    if (seen.size() < 3) {
        return;  // a program that draws row 1 alone
    }
    f["row 479"] = seen.back();
    f["row 1 to 479"] = seen.back() - seen[1];
    const auto [slope, off] = fit_pace(seen);
    f["pace"] = slope;
    result.jitter = off;
    f["jitter p50"] = percentile(off, 0.50);
    f["jitter p95"] = percentile(off, 0.95);
    f["jitter max"] = off.back();
}

}  // namespace bench
