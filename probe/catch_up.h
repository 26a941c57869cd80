// What combsweep's loop did in a sweep, worked out by its own rule from a
// record of the drawing: for each row, how many ticks the timer had given when
// it was drawn, as the browser port records it. The loop draws tick n (n = 1,
// 2, ...) as a left-comb phase and then a right-comb phase; each phase tests
// the ticks waiting, those the timer has given less the n - 1 already drawn:
// exactly 10 at the left comb's test, or exactly 20 at the right comb's, and
// the phase is skipped, drawing nothing; otherwise it draws the next row.
//
// So the record says, for every test, how many ticks it found waiting, and
// from that which tick drew each row, which comb, and where a comb skipped: in
// the picture, between two rows; after the last row was drawn, as the loop
// went on through the ticks still waiting, where nothing shows; or nowhere.
//
// A hold-up is a stop in the middle of a phase, after its test, as the port
// holds the program where it first draws on the row: that test found the
// ticks given as the hold began, and every test after it those given later.
#pragma once

#include <string>
#include <vector>

#include "judgement.h"

namespace probe {

constexpr int ticks_per_second = 100;  // combsweep's timer
constexpr int left_skip_backlog = 10;  // the ticks waiting at which a tick skips its left comb
constexpr int right_skip_backlog = 20;

// A hold-up as the port made it: at `row`, for `ms` as it slept, the timer having given
// `ticks_before` as it began and `ticks` more while it lasted.
struct hold {
    int row = -1;
    int ms = 0;
    int ticks = 0;
    int ticks_before = 0;
};

// Where a comb skipped a phase.
enum class skip_place { in_picture, after_last_row };

// A phase skipped: the comb (`side`, 'L' or 'R'), the tick it was in and the ticks its test
// found waiting; in the picture, between rows `after` and `before` (consecutive); after the
// last row, the rows are the last and one below it.
struct loop_skip {
    char side;
    int tick;
    int waiting;
    skip_place where;
    int after;
    int before;
};

// The loop's account of a sweep.
struct loop_account {
    bool known = false;            // the record covers every row drawn, from row 0, and is whole
    int rows = 0;                  // how many rows were drawn, from row 0
    std::vector<int> tick_of_row;  // the tick that drew each row, from 1
    std::vector<int> waiting;      // the ticks waiting at the test of the phase that drew each row
    std::string sides;             // the comb that drew each row, 'L' or 'R'
    std::vector<loop_skip> skips;  // in the order they came
    int held_tick = 0;             // the tick held up, and its comb ('L' or 'R'); 0 if none was
    char held_side = 0;
    int waiting_as_held = 0;      // the ticks waiting as it was held, the one it drew among them
    int waiting_after = 0;        // and as it went on
    int waiting_at_last_row = 0;  // as the last row was drawn (after the hold-up, if it was held), if the
                                  // sweep finished
    int most_waiting_left = 0;    // the most that any test of each comb found
    int most_waiting_right = 0;
};

// Works out what the loop did from `ticks_of_rows`, a count for each row drawn, from row 0 (-1
// for a row not drawn: the rows after it are taken as not drawn either), and the hold-up `held`
// (row -1 for none). A sweep that drew every row goes on through the ticks still waiting then,
// none coming meanwhile, as the loop draws them in microseconds.
loop_account account_of_loop(const std::vector<int>& ticks_of_rows, const hold& held);

// Whether the skips that a judgement of the picture found are those of the account: as many,
// each of the account's rows among the judgement's (which may leave a skip between rows that
// cannot tell the combs apart), the same comb where the judgement tells one.
bool skips_agree(const judgement& picture, const loop_account& loop);

}  // namespace probe
