// The probe's judgement of a finished picture (probe/judgement.h) and the
// loop's account of the port's record of drawing (probe/catch_up.h), built for
// the page, with the words of a hold-up (probe/hold_up_words.h): what the page
// says of a sweep comes from the same rules and words as every test's, not a
// second reading that could disagree.
#include <cstdint>
#include <string>
#include <vector>

#include "catch_up.h"
#include "hold_up_words.h"
#include "judgement.h"
#include "picture.h"

namespace {

// `text` as a JSON string.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += c == '\n' ? "\\n" : " ";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string numbers(const std::vector<int>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(list[i]);
    }
    return out + "]";
}

}  // namespace

// Judges the screen that the program drew, `width` x `height` raw values 0xRRGGBB at `pixels`
// (the port's screen, 32-bit), which must be combsweep's 640x480, with the port's record of the
// ticks given as each row was drawn, `ticks_of_rows` (-1 for a row not drawn), and the hold-up
// that the port made, at `held_row` (-1 for none) for `held_ms`, the timer having given
// `ticks_before` as it began and `held_ticks` while it lasted. Answers with JSON: "verdict"
// ("exact", "caught up" or "wrong"; "wrong" too where the picture's skips are not the record's);
// "rows" drawn; "sides", the comb of each row drawn (L or R, as the record gives them where it
// is whole, else as the picture shows them: - for a row that shows nothing, * for one both combs
// draw alike, ? for a wrong one); "tick_of_row" and "waiting", the tick that drew each row and
// the ticks its test found waiting (empty where the record is not whole); "skips", each
// {side, tick, waiting, where: "picture" or "after", after, before}; and "words" for the hold-up.
extern "C" const char* judge_screen(const std::uint32_t* pixels, int width, int height, const int* ticks_of_rows,
                                    int held_row, int held_ms, int held_ticks, int ticks_before) {
    static std::string answer;
    if (width != probe::width || height != probe::height) {
        answer =
            "{\"verdict\":\"wrong\",\"rows\":0,\"sides\":\"\",\"tick_of_row\":[],\"waiting\":[],\"skips\":[],"
            "\"words\":" +
            quoted("The screen is " + std::to_string(width) + "x" + std::to_string(height) + ", not the " +
                   std::to_string(probe::width) + "x" + std::to_string(probe::height) + " that combsweep draws.") +
            "}";
        return answer.c_str();
    }
    const probe::hold held{held_row, held_ms, held_ticks, ticks_before};
    const probe::loop_account loop = probe::account_of_loop({ticks_of_rows, ticks_of_rows + probe::height}, held);
    const int rows = loop.known ? loop.rows : probe::height;
    const probe::judgement picture =
        probe::judge({pixels, pixels + static_cast<std::size_t>(width) * height}, 24, rows);
    const bool agree = loop.known && probe::skips_agree(picture, loop);
    const char* verdict = loop.known && !agree ? "wrong" : probe::verdict_name(picture.kind);

    std::string skips;
    if (agree) {
        for (const probe::loop_skip& skip : loop.skips) {
            skips += std::string(skips.empty() ? "" : ",") + "{\"side\":\"" + skip.side +
                     "\",\"tick\":" + std::to_string(skip.tick) + ",\"waiting\":" + std::to_string(skip.waiting) +
                     ",\"where\":\"" + (skip.where == probe::skip_place::in_picture ? "picture" : "after") +
                     "\",\"after\":" + std::to_string(skip.after) + ",\"before\":" + std::to_string(skip.before) + "}";
        }
    } else {
        for (const probe::skipped_phase& skip : picture.skips) {
            skips += std::string(skips.empty() ? "" : ",") + "{\"side\":\"" + skip.side +
                     "\",\"where\":\"picture\",\"after\":" + std::to_string(skip.after) +
                     ",\"before\":" + std::to_string(skip.before) + "}";
        }
    }
    const std::string words = held_row >= 0 ? probe::hold_up_words(picture, loop, held) : "";
    answer = "{\"verdict\":" + quoted(verdict) + ",\"rows\":" + std::to_string(rows) +
             ",\"sides\":" + quoted(agree ? loop.sides : picture.sides.substr(0, static_cast<std::size_t>(rows))) +
             ",\"tick_of_row\":" + numbers(agree ? loop.tick_of_row : std::vector<int>{}) +
             ",\"waiting\":" + numbers(agree ? loop.waiting : std::vector<int>{}) + ",\"skips\":[" + skips +
             "],\"words\":" + quoted(words) + "}";
    return answer.c_str();
}
