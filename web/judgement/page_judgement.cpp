// The probe's judgement of a finished picture (probe/judgement.h), built for
// the page: what the page says of a sweep that it held up comes from the same
// rules as every test's judgement, not a second reading that could disagree.
#include <cstdint>
#include <string>
#include <vector>

#include "judgement.h"
#include "picture.h"

// Judges the 640x480 picture of raw values 0xRRGGBB at `pixels`, as a 24-bit screen holds them:
// its verdict on the first line ("exact", "caught up" or "wrong"), then a line for each phase that
// the catch-up skipped, "AFTER BEFORE SIDE" (SIDE L, R or ?, as probe::skipped_phase says).
extern "C" const char* judge_picture(const std::uint32_t* pixels) {
    static std::string answer;
    const std::vector<std::uint32_t> picture(pixels, pixels + static_cast<std::size_t>(probe::width) * probe::height);
    const probe::judgement judged = probe::judge(picture, 24);
    answer = probe::verdict_name(judged.kind);
    for (const auto& skip : judged.skips) {
        answer += "\n" + std::to_string(skip.after) + " " + std::to_string(skip.before) + " " + skip.side;
    }
    return answer.c_str();
}
