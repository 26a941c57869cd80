#include "hold_up_words.h"

#include <cmath>

namespace probe {
namespace {

std::string comb_name(char side) {
    return side == 'L' ? "the left comb" : side == 'R' ? "the right comb" : "a comb";
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

}  // namespace

int ticks_during(double held_ms) {
    return static_cast<int>(std::lround(held_ms * ticks_per_second / 1000));
}

std::string catch_up_words(const judgement& judged, int ticks) {
    switch (judged.kind) {
    case verdict::wrong:
        return "The finished picture is not one that the sweep draws.";
    case verdict::exact:
        if (ticks < left_skip_backlog) {
            return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks") + " waiting never reach " +
                   std::to_string(left_skip_backlog) +
                   ", so no tick skipped a phase, and the picture is as an undisturbed sweep leaves it.";
        }
        return "The tick that found " + std::to_string(left_skip_backlog) +
               " waiting came after the last row was drawn, so no skipped phase shows in the picture.";
    case verdict::caught_up:
        break;
    }
    std::string words;
    bool left = false;
    bool right = false;
    for (const skipped_phase& skip : judged.skips) {
        words += words.empty() ? "" : "; ";
        words += comb_name(skip.side) + " skipped a phase between rows " + std::to_string(skip.after) + " and " +
                 std::to_string(skip.before);
        if (skip.side == 'L') {
            words += " (that tick found exactly " + std::to_string(left_skip_backlog) + " ticks waiting)";
        } else if (skip.side == 'R') {
            words += " (that tick found exactly " + std::to_string(right_skip_backlog) + " ticks waiting)";
        }
        left = left || skip.side == 'L';
        right = right || skip.side == 'R';
    }
    if (!left) {
        words += "; the left comb skipped none";
    }
    if (!right) {
        words += "; the right comb skipped none";
    }
    return capitalised(words) + ". From a skip on, the combs draw each other's rows.";
}

std::string hold_up_words(const judgement& judged, double held_ms, int row) {
    const int ticks = ticks_during(held_ms);
    return "combsweep was held up for " + std::to_string(std::lround(held_ms)) + " ms while it drew row " +
           std::to_string(row) + ". Its timer went on ticking, " + std::to_string(ticks_per_second) +
           " times a second: " + std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks") +
           " came meanwhile and waited, and when it went on, its loop drew them back to back. " +
           catch_up_words(judged, ticks);
}

}  // namespace probe
