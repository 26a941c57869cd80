// A whole sweep of the program on the library stand-in, paced one tick at a
// time, held up once as the browser port holds it (in the middle of a row's
// first dot, after its comb was tested, while `ticks` more are given), and
// the record of drawing that the port would keep of it: the ticks given when
// each row was first drawn on, after its first dot.
#pragma once

#include <vector>

#include "catch_up.h"
#include "stand_in.h"

struct held_sweep {
    stand_in::outcome result;
    std::vector<int> ticks_of_rows;  // a count for each row, -1 for one not drawn
    probe::hold held;                // as the port would tell it
};

// Runs the sweep held at `row` while `ticks` are given (none held if `row` is -1); `more`
// are events of a busy machine beside it. Escape goes down once every tick has been drawn.
held_sweep run_held_sweep(int row, int ticks, const std::vector<stand_in::event>& more = {});

// The phases the program skipped, from its drawing: "L:picture 101-102" for a left comb
// skipped between rows 101 and 102, "R:after" for a right comb skipped once the last row
// was drawn, in the order they came, separated by spaces.
std::string skips_drawn(const stand_in::outcome& result);
