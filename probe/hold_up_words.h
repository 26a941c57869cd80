// What a hold-up did to the sweep, in words.
//
// The browser's page counts: the port holds the program up while its timer
// goes on, counts the ticks given meanwhile and records, for each row, the
// ticks given when it was drawn; the loop's account of that record
// (catch_up.h) says where each comb skipped. Its words say what was counted,
// and nothing worked out from a length.
//
// The desktop's recording (scripts/run --record --hold-up-at) stops the whole
// program, its timer with it, so that nothing there counts the ticks: its
// words say how long it was stopped and what the recording and the finished
// picture show.
#pragma once

#include <string>

#include "catch_up.h"
#include "judgement.h"

namespace probe {

// The words for the hold-up `held` that the page asked for, from the loop's account of the
// record, `loop`, and the judgement of the picture that it left, `picture` (judged up to the
// rows drawn, for a sweep that ended early). They say so where the two disagree.
std::string hold_up_words(const judgement& picture, const loop_account& loop, const hold& held);

// What the desktop's recording saw: the program stopped for `stopped_ms` once row `row` showed,
// `last_row` the last it had drawn then; the first picture after it went on to show more showed
// rows `burst_from` to `burst_to` that were not there before (none if `burst_to` < `burst_from`); the
// finished picture was judged `picture`.
std::string stopped_words(const judgement& picture, double stopped_ms, int row, int last_row, int burst_from,
                          int burst_to);

}  // namespace probe
