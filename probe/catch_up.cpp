#include "catch_up.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "picture.h"

namespace probe {
namespace {

int skip_backlog(char side) {
    return side == 'L' ? left_skip_backlog : right_skip_backlog;
}

// The loop's phases one after the other: tick 1's left comb, its right comb, tick 2's left comb, ...
struct phase {
    int tick = 1;
    char side = 'L';

    void next() {
        if (side == 'R') {
            ++tick;
        }
        side = side == 'L' ? 'R' : 'L';
    }
};

}  // namespace

loop_account account_of_loop(const std::vector<int>& ticks_of_rows, const hold& held) {
    loop_account loop;
    int rows = 0;
    while (rows < static_cast<int>(ticks_of_rows.size()) && ticks_of_rows[static_cast<std::size_t>(rows)] >= 0) {
        ++rows;
    }
    const auto given_at = [&](int row) { return ticks_of_rows[static_cast<std::size_t>(row)]; };
    for (int row = 1; row < rows; ++row) {
        if (given_at(row) < given_at(row - 1)) {
            return loop;  // a timer gives ticks, and never takes one back
        }
    }
    const bool holds = held.row >= 0 && held.row < rows && held.ticks_before >= 0 && held.ticks >= 0;
    if (rows == 0 || (held.row >= 0 && !holds)) {
        return loop;
    }
    loop.rows = rows;
    loop.tick_of_row.assign(static_cast<std::size_t>(rows), 0);
    loop.waiting.assign(static_cast<std::size_t>(rows), 0);
    loop.sides.assign(static_cast<std::size_t>(rows), '?');

    // One phase's test, the timer having given `given`: false if the record cannot be the loop's
    // (it tests only while a tick is waiting); `skipped` says whether the phase was.
    phase at;
    bool skipped = false;
    const auto test = [&](int given, int& waiting) {
        waiting = given - (at.tick - 1);
        if (waiting < 1) {
            return false;
        }
        int& most = at.side == 'L' ? loop.most_waiting_left : loop.most_waiting_right;
        most = std::max(most, waiting);
        skipped = waiting == skip_backlog(at.side);
        return true;
    };

    for (int row = 0; row < rows; at.next()) {
        // The phases up to the one held tested before it began; those after it, after it ended.
        const int given = holds && row == held.row ? held.ticks_before : given_at(row);
        int waiting = 0;
        if (!test(given, waiting)) {
            return {};
        }
        if (skipped) {
            loop.skips.push_back({at.side, at.tick, waiting, skip_place::in_picture, row - 1, row});
            continue;
        }
        const auto index = static_cast<std::size_t>(row);
        loop.tick_of_row[index] = at.tick;
        loop.waiting[index] = waiting;
        loop.sides[index] = at.side;
        if (holds && row == held.row) {
            loop.held_tick = at.tick;
            loop.held_side = at.side;
            loop.waiting_as_held = waiting;
            loop.waiting_after = waiting + held.ticks;
        }
        ++row;
    }

    // Past the last row the loop goes on through the ticks still waiting, drawing where nothing
    // shows: the phase after the last row's is the next to test.
    if (rows == height) {
        const int given = given_at(rows - 1);
        // Held at the last row, it was drawn once the hold was over.
        loop.waiting_at_last_row =
            loop.held_tick != 0 && held.row == rows - 1 ? loop.waiting_after : loop.waiting.back();
        for (int waiting = 0; test(given, waiting); at.next()) {
            if (skipped) {
                loop.skips.push_back({at.side, at.tick, waiting, skip_place::after_last_row, height - 1, height});
            }
        }
    }
    loop.known = true;
    return loop;
}

bool skips_agree(const judgement& picture, const loop_account& loop) {
    std::vector<loop_skip> shown;
    std::copy_if(loop.skips.begin(), loop.skips.end(), std::back_inserter(shown),
                 [](const loop_skip& skip) { return skip.where == skip_place::in_picture; });
    if (picture.kind == verdict::wrong || shown.size() != picture.skips.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const skipped_phase& seen = picture.skips[i];
        if (shown[i].after < seen.after || shown[i].before > seen.before ||
            (seen.side != '?' && seen.side != shown[i].side)) {
            return false;
        }
    }
    return true;
}

}  // namespace probe
