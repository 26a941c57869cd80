// The words for a hold-up (probe/hold_up_words.h). The page's say what was
// counted: the ticks given while the program was held, those waiting when it
// went on, and each comb's skip from the loop's account of the record, in the
// picture, after its last row, or none with the most any test found; where
// the picture disagrees with the record, or the record cannot be the loop's,
// they say so. The desktop's say what the recording and the picture show,
// and count nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catch_up.h"
#include "held_sweep.h"
#include "hold_up_words.h"
#include "judgement.h"
#include "picture.h"

namespace {

// The words for a stand-in sweep held at `row` while `ticks` came, its picture as it drew it.
std::string words_of(int row, int ticks) {
    const held_sweep sweep = run_held_sweep(row, ticks);
    const auto loop = probe::account_of_loop(sweep.ticks_of_rows, sweep.held);
    return probe::hold_up_words(probe::judge(stand_in::picture(sweep.result.calls), 32), loop, sweep.held);
}

TEST(hold_up_words, say_the_ticks_counted_and_each_combs_skip_from_the_record) {
    const struct {
        int row;
        int ticks;
        std::vector<std::string> said;
    } cases[] = {
        // The 10 waiting are found by the right comb's test: no left comb skips.
        {100,
         9,
         {"combsweep was held up for 90 ms while it drew row 100, the left comb of tick 51.",
          "gave 9 meanwhile: with the tick it was drawing, 10 were waiting when it went on",
          "The left comb skipped none: no tick found exactly 10 waiting at it, the most being 9.",
          "The right comb skipped none: no tick found exactly 20 waiting at it, the most being 10."}},
        {2,
         19,
         {"The right comb skipped a phase between rows 2 and 3: tick 2, the one held up, found exactly 20 waiting "
          "as its right comb came after the hold.",
          "The left comb skipped a phase between rows 20 and 21: tick 12 found exactly 10 waiting.",
          "From a skip on, the combs draw each other's rows."}},
        {300,
         100,
         {"The left comb skipped a phase after the last row was drawn, where nothing shows: 11 ticks were still "
          "waiting as it was drawn, and tick 242 found exactly 10 waiting."}},
        // Held at the last row itself, it was drawn with the ticks that came meanwhile waiting.
        {479,
         14,
         {"the right comb of tick 240.", "15 ticks were still waiting as it was drawn, and tick 245 found exactly 10",
          "The right comb skipped none: no tick found exactly 20 waiting at it, the most being 14."}},
    };
    for (const auto& c : cases) {
        const std::string words = words_of(c.row, c.ticks);
        SCOPED_TRACE(words);
        for (const auto& part : c.said) {
            EXPECT_NE(words.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(words.find("But "), std::string::npos) << "the picture agrees with the record";
    }
}

TEST(hold_up_words, say_where_the_sweep_ended_and_where_the_picture_or_the_record_does_not_fit) {
    held_sweep sweep = run_held_sweep(100, 14);
    const auto picture = stand_in::picture(sweep.result.calls);

    // Ended (Escape, say) after row 199: judged as far as it drew.
    auto ended_early = picture;
    std::fill(ended_early.begin() + std::ptrdiff_t{200} * probe::width, ended_early.end(), 0u);
    auto ticks = sweep.ticks_of_rows;
    std::fill(ticks.begin() + 200, ticks.end(), -1);
    const auto ended = probe::account_of_loop(ticks, sweep.held);
    const std::string early = probe::hold_up_words(probe::judge(ended_early, 32, 200), ended, sweep.held);
    EXPECT_NE(early.find("The sweep ended after row 199, before its last row."), std::string::npos) << early;
    EXPECT_EQ(early.find("But "), std::string::npos) << early;

    // A picture with other skips than the record's.
    const auto loop = probe::account_of_loop(sweep.ticks_of_rows, sweep.held);
    const auto undisturbed = probe::judge(probe::final_picture(32), 32);
    const std::string other = probe::hold_up_words(undisturbed, loop, sweep.held);
    EXPECT_NE(other.find("But the picture shows other skips than these"), std::string::npos) << other;

    // A record that cannot be the loop's: nothing is told of the catch-up.
    const std::string unknown = probe::hold_up_words(undisturbed, probe::account_of_loop({}, sweep.held), sweep.held);
    EXPECT_NE(unknown.find("cannot be told"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find("skipped"), std::string::npos) << unknown;
}

TEST(stopped_words, say_what_the_recording_and_the_picture_show_and_count_no_tick) {
    const auto exact = probe::judge(probe::final_picture(24), 24);
    const std::string still = probe::stopped_words(exact, 142.6, 100, 112, 113, 140);
    EXPECT_EQ(
        still,
        "combsweep was stopped for 143 ms once row 100 showed, row 112 the last it had drawn by then; its timer "
        "stopped with it. The first picture after it went on to show more showed rows 113 to 140 at once: its loop "
        "drew the ticks that had waited back to back. No skipped phase shows in the finished picture.");

    const held_sweep sweep = run_held_sweep(150, 25);
    const auto caught_up = probe::judge(stand_in::picture(sweep.result.calls), 24);
    ASSERT_EQ(caught_up.kind, probe::verdict::caught_up) << caught_up.report;
    const std::string skipped = probe::stopped_words(caught_up, 250, 150, 150, 151, 150);
    EXPECT_NE(skipped.find("The finished picture shows the right comb skipping a phase between rows "),
              std::string::npos)
        << skipped;
    EXPECT_NE(skipped.find(" and the left comb skipping a phase between rows "), std::string::npos) << skipped;
    EXPECT_EQ(skipped.find("The first picture"), std::string::npos) << "it showed no new row: " << skipped;
    EXPECT_EQ(skipped.find("row 150 the last"), std::string::npos) << skipped;
    for (const char* counted : {"tick came", "ticks came", "gave"}) {
        EXPECT_EQ(skipped.find(counted), std::string::npos) << counted;
    }
}

}  // namespace
