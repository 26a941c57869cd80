// combsweep-exact-runs
//
// The bounded rerun of a test that needs the exact picture, for the tests
// that are not C++ (the web tests, Python's, the shell's): after each run, the
// test hands it every run so far, a line each, first to last,
//
//   STATUS REPORT
//
// STATUS being what combsweep-picture-check ended with for that run's picture
// (verdicts.json: exact, caught up, wrong, unreadable), or any other number
// for a run that failed otherwise, and REPORT what was said of it. It prints
// its decision in words and ends with 0 when the test has passed (the last
// run was exact), 3 when the test is to run again (it caught up, and runs are
// left), and 1 when it has failed (a run wrong or unreadable, or none exact
// within the limit); 2 for input it cannot read.
#include <iostream>
#include <sstream>
#include <string>

#include "exact_runs.h"
#include "verdicts.h"

namespace {

constexpr int passed = 0;
constexpr int failed = 1;
constexpr int unusable = 2;
constexpr int run_again = 3;

probe::verdict verdict_of_status(int status) {
    if (status == probe::exact_status) {
        return probe::verdict::exact;
    }
    if (status == probe::caught_up_status) {
        return probe::verdict::caught_up;
    }
    return probe::verdict::wrong;
}

}  // namespace

int main() {
    std::vector<probe::judged_run> runs;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream fields(line);
        int status = 0;
        if (!(fields >> status)) {
            std::cerr << "combsweep-exact-runs: not STATUS REPORT: '" << line << "'\n";
            return unusable;
        }
        std::string report;
        std::getline(fields >> std::ws, report);
        runs.push_back({verdict_of_status(status), report});
    }
    if (runs.empty()) {
        std::cerr << "combsweep-exact-runs: no run to decide on\n";
        return unusable;
    }
    const probe::exact_runs_decision decision = probe::decide_exact_runs(runs);
    std::cout << decision.words << '\n';
    switch (decision.what) {
    case probe::exact_runs_decision::next::passed:
        return passed;
    case probe::exact_runs_decision::next::run_again:
        return run_again;
    case probe::exact_runs_decision::next::failed:
        break;
    }
    return failed;
}
