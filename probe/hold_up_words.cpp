/*
 * Builds its account of a hold-up by appending sentences to one string, each later sentence
 * bringing its own leading space. For a counted hold, the loop's account supplies the numbers and
 * the skips, and the judged picture is then used only to contradict them. For a stopped program
 * there is no such account, so the skips told are those the picture itself shows. Small helpers
 * keep the comb names and the singular and plural forms alike in both.
 */
#include "hold_up_words.h"

#include <cmath>
#include <cstddef>

#include "picture.h"

namespace probe {
namespace {

// A side of '?', which the judgement gives where the rows leave the comb open, becomes "a comb".
std::string comb_name(char side) {
    return side == 'L' ? "the left comb" : side == 'R' ? "the right comb" : "a comb";
}

// Changes only a plain a to z, so an empty text or one that starts otherwise comes back as it was.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

std::string ticks(int count) {
    return std::to_string(count) + (count == 1 ? " tick" : " ticks");
}

int skip_backlog(char side) {
    return side == 'L' ? left_skip_backlog : right_skip_backlog;
}

// What the loop did with the ticks it found waiting, a sentence a skip, then a sentence for each
// comb that skipped none.
std::string skips_said(const loop_account& loop) {
    std::string words;
    // Index 0 is the left comb, 1 the right; it decides below which combs get a "skipped none"
    // sentence.
    bool skipped[2] = {false, false};
    bool shown = false;
    for (const loop_skip& skip : loop.skips) {
        const std::string found = "exactly " + std::to_string(skip.waiting) + " waiting";
        skipped[skip.side == 'L' ? 0 : 1] = true;
        // Only a skip with a drawn row after it can swap the combs' rows, so a skip past the last
        // row leaves `shown` false and the closing sentence out.
        if (skip.where == skip_place::in_picture) {
            shown = true;
            words +=
                " " + capitalised(comb_name(skip.side)) + " skipped a phase between rows " +
                std::to_string(skip.after) + " and " + std::to_string(skip.before) + ": tick " +
                std::to_string(skip.tick) +
                (skip.tick == loop.held_tick ? ", the one held up, found " + found + " as its " +
                                                   (skip.side == 'L' ? "left" : "right") + " comb came after the hold."
                                             : " found " + found + ".");
        } else {
            words += " " + capitalised(comb_name(skip.side)) +
                     " skipped a phase after the last row was drawn, where nothing shows: " +
                     ticks(loop.waiting_at_last_row) + (loop.waiting_at_last_row == 1 ? " was" : " were") +
                     " still waiting as it was drawn, and tick " + std::to_string(skip.tick) + " found " + found + ".";
        }
    }
    for (const char side : {'L', 'R'}) {
        // The most waiting may be above the skip number and the sentence still holds, since only
        // an exact match skips: with 10 for the left comb, one that found 12 and then 9 skipped
        // none.
        if (!skipped[side == 'L' ? 0 : 1]) {
            const int most = side == 'L' ? loop.most_waiting_left : loop.most_waiting_right;
            words += " " + capitalised(comb_name(side)) + " skipped none: no tick found exactly " +
                     std::to_string(skip_backlog(side)) + " waiting at it, the most being " + std::to_string(most) +
                     ".";
        }
    }
    if (shown) {
        words += " From a skip on, the combs draw each other's rows.";
    }
    return words;
}

}  // namespace

std::string hold_up_words(const judgement& picture, const loop_account& loop, const hold& held) {
    std::string words =
        "combsweep was held up for " + std::to_string(held.ms) + " ms while it drew row " + std::to_string(held.row);
    // Without a usable account none of the loop's counts may be quoted, so this returns before
    // they are read and uses only what `held` carries.
    if (!loop.known || loop.held_tick == 0) {
        return words + ", and its timer gave " + ticks(held.ticks) +
               " meanwhile; the record of the drawing does not fit the loop's rule, so what the catch-up did "
               "cannot be told.";
    }
    // `waiting_as_held` includes the tick being drawn, so 1 means that nothing else was queued and
    // gets its own wording.
    words += ", " + comb_name(loop.held_side) + " of tick " + std::to_string(loop.held_tick) +
             ". Its timer went on ticking, " + std::to_string(ticks_per_second) + " times a second, and gave " +
             (held.ticks == 0 ? "none" : std::to_string(held.ticks)) + " meanwhile: with " +
             (loop.waiting_as_held == 1 ? std::string("the tick it was drawing")
                                        : "the " + std::to_string(loop.waiting_as_held) +
                                              " already waiting, the one it was drawing among them") +
             ", " + std::to_string(loop.waiting_after) + (loop.waiting_after == 1 ? " was" : " were") +
             " waiting when it went on, and its loop drew them back to back.";
    words += skips_said(loop);
    // Rows count from 0: a sweep of 200 rows ended after row 199.
    if (loop.rows < height) {
        words += " The sweep ended after row " + std::to_string(loop.rows - 1) + ", before its last row.";
    }
    // A wrong picture is told first because judge() returns before it lists skips for one, which
    // leaves nothing to compare. Its report can run over several lines, so no full stop is added.
    if (picture.kind == verdict::wrong) {
        words += " But the picture is not one that the sweep draws: " + picture.report;
    } else if (!skips_agree(picture, loop)) {
        words += " But the picture shows other skips than these: " + picture.report + ".";
    }
    return words;
}

std::string stopped_words(const judgement& picture, double stopped_ms, int row, int last_row, int burst_from,
                          int burst_to) {
    std::string words = "combsweep was stopped for " + std::to_string(std::lround(stopped_ms)) + " ms once row " +
                        std::to_string(row) + " showed";
    if (last_row > row) {
        words += ", row " + std::to_string(last_row) + " the last it had drawn by then";
    }
    words += "; its timer stopped with it.";
    // An empty range, `burst_to` below `burst_from`, means that no burst was seen, and the
    // sentence is left out.
    if (burst_to >= burst_from) {
        words += " The first picture after it went on to show more showed rows " + std::to_string(burst_from) + " to " +
                 std::to_string(burst_to) + " at once: its loop drew the ticks that had waited back to back.";
    }
    // Only a caught-up picture goes on past this switch, and judge() gives that verdict only with
    // at least one skip, so the list below is not empty.
    switch (picture.kind) {
    case verdict::wrong:
        return words + " The finished picture is not one that the sweep draws.";
    case verdict::exact:
        return words + " No skipped phase shows in the finished picture.";
    case verdict::caught_up:
        break;
    }
    std::string shown;
    for (std::size_t i = 0; i < picture.skips.size(); ++i) {
        const skipped_phase& skip = picture.skips[i];
        // Joins the skips as in prose: two read "A and B", three "A, B and C".
        shown += std::string(i == 0                          ? ""
                             : i + 1 == picture.skips.size() ? " and "
                                                             : ", ") +
                 comb_name(skip.side) + " skipping a phase between rows " + std::to_string(skip.after) + " and " +
                 std::to_string(skip.before);
    }
    return words + " The finished picture shows " + shown + ": a tick that finds exactly " +
           std::to_string(left_skip_backlog) + " ticks waiting skips its left comb, one that finds exactly " +
           std::to_string(right_skip_backlog) + " its right comb.";
}

}  // namespace probe
