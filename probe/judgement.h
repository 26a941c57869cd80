// What a finished picture of the sweep came to. The sweep catches up after a
// stall by replaying the ticks it missed, and a tick that finds exactly 10
// waiting skips its left comb, one that finds exactly 20 its right comb; from
// such a skip on, the combs draw each other's rows. So a finished picture is
// one of three:
//
//   exact      the undisturbed closed form: the left comb on the even rows,
//              the right comb on the odd ones;
//   caught up  every row still one comb of value 10*y, left or right, the
//              side changing its parity only where a phase was skipped: the
//              closed form with those skips, which a busy machine leaves;
//   wrong      anything else: a row missing, doubled or drawn twice, a wrong
//              value, a stray dot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

enum class verdict { exact, caught_up, wrong };

// A drawing phase that the catch-up skipped: between row `after` and row `before`
// (consecutive rows, unless the rows between show nothing to tell the combs by),
// the comb `side` ('L' or 'R', or '?' where the rows between leave it open).
struct skipped_phase {
    int after;
    int before;
    char side;
};

// The judgement of one finished picture.
struct judgement {
    verdict kind = verdict::wrong;
    // Which comb drew each row, row 0 first: 'L', 'R', '-' for a row that shows nothing
    // at this depth (row 0, drawn with value 0; rows whose value the depth keeps as 0)
    // and '*' for a row that both combs would draw alike; '?' for a row that is wrong.
    std::string sides;
    std::vector<skipped_phase> skips;  // where the catch-up skipped a phase, if it was caught up
    std::string report;                // one line for the exact and caught-up, more for a wrong one
};

// Judges a finished 640x480 picture of raw pixel values, as a screen of `pixel_bits`
// stores them (8 keeps the value mod 256); or, with `rows_drawn`, one that a sweep which ended
// early left: its first `rows_drawn` rows as a sweep draws them, and nothing below them.
judgement judge(const std::vector<std::uint32_t>& pixels, int pixel_bits, int rows_drawn = 480);

// "exact", "caught up" or "wrong".
const char* verdict_name(verdict kind);

}  // namespace probe
