#include "plot_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace bench {
namespace {

// One tick of the timer: BPS_TO_TIMER(100) units of the 1193181 Hz clock.
constexpr double tick_seconds = 11931.0 / 1193181.0;

// When row y was due, counted from row 1: tick k draws rows 2k-2 and 2k-1.
double due_after_row_1(int y) {
    const int tick = y / 2;  // counted from row 1's tick
    return static_cast<double>(tick) * tick_seconds;
}

std::ofstream open(const std::string& path) {
    std::ofstream out(path);
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return out;
}

}  // namespace

void write_plot_data(const std::string& directory, const std::vector<plotted>& programs, const run_result& held_up) {
    // One block each, headed by the program's name, two blank lines apart, as gnuplot's `index` wants them.
    auto native_pace = open(directory + "/pace.dat");
    auto engines_pace = open(directory + "/engines.dat");
    auto jitter = open(directory + "/jitter.dat");
    int native = 0;
    int engines = 0;
    for (const auto& program : programs) {
        std::ofstream& pace = program.in_browser ? engines_pace : native_pace;
        if ((program.in_browser ? engines++ : native++) > 0) {
            pace << "\n\n";
        }
        if (&program != &programs.front()) {
            jitter << "\n\n";
        }
        // How late each row showed, the median row counting as on time: the timer's own start
        // cannot be seen from outside.
        const auto& rows = program.first_run.rows;
        std::vector<double> late;
        for (std::size_t y = 1; y < rows.size(); ++y) {
            late.push_back(rows[y] >= 0 ? rows[y] - due_after_row_1(static_cast<int>(y)) : NAN);
        }
        std::vector<double> sorted;
        std::copy_if(late.begin(), late.end(), std::back_inserter(sorted), [](double t) { return !std::isnan(t); });
        std::sort(sorted.begin(), sorted.end());
        const double on_time = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        pace << "row \"" << program.label << "\"\n";
        for (std::size_t i = 0; i < late.size(); ++i) {
            if (!std::isnan(late[i])) {
                pace << i + 1 << ' ' << (late[i] - on_time) * 1e3 << '\n';
            }
        }

        std::map<long, long> bins;  // 1 ms wide
        for (const double off : program.all_jitter) {
            ++bins[std::lround(std::floor(off * 1e3))];
        }
        jitter << "ms \"" << program.label << "\"\n";
        for (const auto& [ms, count] : bins) {
            jitter << static_cast<double>(ms) + 0.5 << ' '
                   << 100.0 * static_cast<double>(count) / static_cast<double>(program.all_jitter.size()) << '\n';
        }
    }
    open(directory + "/programs.gp") << "programs = " << programs.size() << "\nnative = " << native
                                     << "\nengines = " << engines << "\n";

    auto catch_up = open(directory + "/catch-up.dat");
    catch_up << "# row, when it showed and when it was due, in seconds after row 1\n";
    for (std::size_t y = 1; y < held_up.rows.size(); ++y) {
        if (held_up.rows[y] >= 0) {
            catch_up << y << ' ' << held_up.rows[y] - held_up.rows[1] << ' ' << due_after_row_1(static_cast<int>(y))
                     << '\n';
        }
    }
    if (!native_pace || !engines_pace || !jitter || !catch_up) {
        throw std::runtime_error("cannot write the plots' data in " + directory);
    }
}

}  // namespace bench
