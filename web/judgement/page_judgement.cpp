// The probe's judgement of a finished picture (probe/judgement.h), built for
// the page, with the words of a hold-up (probe/hold_up_words.h): what the page
// says of a sweep that it held up comes from the same rules and words as every
// test's judgement and scripts/run's, not a second reading that could disagree.
#include <cstdint>
#include <string>
#include <vector>

#include "hold_up_words.h"
#include "judgement.h"
#include "picture.h"

// Judges the screen that the program drew, `width` x `height` raw values 0xRRGGBB at `pixels`
// (the port's screen, 32-bit), which must be combsweep's 640x480. Answers with lines: the verdict
// ("exact", "caught up" or "wrong"); which comb drew each row, a letter a row (as
// probe::judgement's sides: L, R, - for a row that shows nothing, ? for a wrong one); the words
// for a hold-up of `held_ms` at row `held_row` (none when `held_ms` is 0: nobody held it up); then
// a line for each phase that the catch-up skipped, "AFTER BEFORE SIDE" (SIDE L, R or ?).
extern "C" const char* judge_screen(const std::uint32_t* pixels, int width, int height, double held_ms, int held_row) {
    static std::string answer;
    probe::judgement judged;
    std::string words;
    if (width != probe::width || height != probe::height) {
        words = "The screen is " + std::to_string(width) + "x" + std::to_string(height) + ", not the " +
                std::to_string(probe::width) + "x" + std::to_string(probe::height) + " that combsweep draws.";
    } else {
        judged = probe::judge({pixels, pixels + static_cast<std::size_t>(width) * height}, 24);
        if (held_ms > 0) {
            words = probe::hold_up_words(judged, held_ms, held_row);
        }
    }
    answer = std::string(probe::verdict_name(judged.kind)) + "\n" + judged.sides + "\n" + words;
    for (const auto& skip : judged.skips) {
        answer += "\n" + std::to_string(skip.after) + " " + std::to_string(skip.before) + " " + skip.side;
    }
    return answer.c_str();
}
