#include "held_sweep.h"

#include <string>

#include "picture.h"

namespace {

using namespace stand_in;

constexpr int paced_ticks = 300;  // enough for the sweep, and the ticks still waiting after it

}  // namespace

held_sweep run_held_sweep(int row, int ticks, const std::vector<event>& more) {
    scenario how;
    // A tick at each test of the Escape key, which the loop makes only when none is waiting:
    // the paced sweep, a tick drawn as soon as it is given.
    for (int n = 1; n <= paced_ticks; ++n) {
        how.events.push_back({trigger::escape_test, n, action::ticks, 1});
    }
    how.events.push_back({trigger::escape_test, paced_ticks + 1, action::escape_down});
    if (row >= 0) {
        // Each phase is eleven putpixel calls, and phase p draws row p until one is skipped.
        how.events.push_back({trigger::putpixel, static_cast<long>(row) * probe::comb_dots + 1, action::ticks, ticks});
    }
    how.events.insert(how.events.end(), more.begin(), more.end());

    held_sweep sweep;
    sweep.result = run(how);
    sweep.ticks_of_rows.assign(probe::height, -1);
    std::vector<int> ticks_before(probe::height, -1);
    int given = 0;
    int pending = -1;  // the row whose first dot was the last call, its count still to be taken
    for (const call& each : sweep.result.calls) {
        if (each.what == op::tick) {
            ++given;
            continue;
        }
        if (each.what != op::putpixel) {
            continue;
        }
        if (pending >= 0) {
            sweep.ticks_of_rows[static_cast<std::size_t>(pending)] = given;
            pending = -1;
        }
        const auto y = static_cast<std::size_t>(each.b);
        if (each.b >= 0 && each.b < probe::height && ticks_before[y] < 0) {
            ticks_before[y] = given;
            pending = static_cast<int>(each.b);
        }
    }
    if (pending >= 0) {
        sweep.ticks_of_rows[static_cast<std::size_t>(pending)] = given;
    }
    if (row >= 0) {
        sweep.held = {row, 10 * ticks, ticks, ticks_before[static_cast<std::size_t>(row)]};
    }
    return sweep;
}

std::string skips_drawn(const outcome& result) {
    const auto drawn = phases(result);
    std::string out;
    for (std::size_t p = 1; p < drawn.size(); ++p) {
        if (drawn[p].side != drawn[p - 1].side) {
            continue;
        }
        // Two phases of one comb in a row: the other comb's phase between them was skipped.
        const char skipped = drawn[p].side == 'L' ? 'R' : 'L';
        out += (out.empty() ? "" : " ") + std::string(1, skipped) +
               (drawn[p].y < probe::height
                    ? ":picture " + std::to_string(drawn[p].y - 1) + "-" + std::to_string(drawn[p].y)
                    : ":after");
    }
    return out;
}
