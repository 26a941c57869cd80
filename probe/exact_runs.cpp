/*
 * Decides from the last run alone, while the length of the list serves as the attempt number. The
 * caller therefore has to pass every run so far, not just the newest, or the limit would never be
 * reached.
 */
#include "exact_runs.h"

namespace probe {

exact_runs_decision decide_exact_runs(const std::vector<judged_run>& runs, int attempts) {
    using next = exact_runs_decision::next;
    // Comes first because back() on an empty vector is undefined.
    if (runs.empty()) {
        return {next::run_again, "no run yet"};
    }
    const int attempt = static_cast<int>(runs.size());
    const judged_run& last = runs.back();
    switch (last.kind) {
    case verdict::exact:
        return {next::passed,
                "exact in run " + std::to_string(attempt) + " (of at most " + std::to_string(attempts) + ")"};
    case verdict::wrong:
        return {next::failed, "run " + std::to_string(attempt) + ": " + last.report};
    case verdict::caught_up:
        break;
    }
    // Only a caught-up run gets here. With a limit of 3, runs 1 and 2 ask for another and run 3
    // fails.
    if (attempt < attempts) {
        return {next::run_again,
                "run " + std::to_string(attempt) + " " + last.report + "; the machine was busy: running it again"};
    }
    return {next::failed, "none of " + std::to_string(attempts) +
                              " runs left the exact picture: each one caught up after it was held up (a machine this "
                              "busy cannot show the undisturbed sweep)"};
}

}  // namespace probe
