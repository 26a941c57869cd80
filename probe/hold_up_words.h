// What a hold-up did to the sweep, in the words that the page and scripts/run
// --record say alike: how long the program was held and at which row, how many
// ticks of its timer came meanwhile and waited, and what the catch-up did, as
// the judgement of the finished picture found it. The loop replays waiting
// ticks back to back, and a tick that finds exactly 10 waiting skips its left
// comb, one that finds exactly 20 its right comb.
#pragma once

#include <string>

#include "judgement.h"

namespace probe {

constexpr int ticks_per_second = 100;  // combsweep's timer
constexpr int left_skip_backlog = 10;  // the backlog at which a tick skips its left comb
constexpr int right_skip_backlog = 20;

// The ticks that came while the program was held for `held_ms`.
int ticks_during(double held_ms);

// The words for a hold-up of `held_ms` at row `row` (as the page measured it, or the probe),
// whose finished picture was judged `judged`.
std::string hold_up_words(const judgement& judged, double held_ms, int row);

// What the catch-up did, in words, for `ticks` ticks waiting: where each comb skipped a phase,
// or why none did.
std::string catch_up_words(const judgement& judged, int ticks);

}  // namespace probe
