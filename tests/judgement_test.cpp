// The probe's judgement of a finished picture: exact, caught up (with where the
// phases were skipped) or wrong, on pictures made by a sweep of the test's own
// with chosen phases skipped, and on pictures with the faults a broken sweep
// would leave; and the statuses that combsweep-picture-check, which judges the
// pictures taken elsewhere, ends with for each.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "judgement.h"
#include "picture.h"
#include "png_file.h"
#include "process.h"
#include "scratch_dir.h"
#include "verdicts.h"

namespace {

// How the sweep of the test's own draws.
struct sweep_shape {
    int value_step = 10;
    int spacing = 20;
    int dots = 11;
};

// The picture that a sweep leaves when the phases in `skipped` (counted from 0 in the order
// they come: left comb, right comb, left comb, ...) are skipped, as a screen of `bits` stores it.
std::vector<std::uint32_t> swept(const std::set<int>& skipped, int bits = 24, sweep_shape shape = {}) {
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(probe::width) * probe::height);
    int x = 0;
    int y = 0;
    int value = 0;
    for (int phase = 0; y < probe::height; ++phase) {
        if (skipped.count(phase) != 0) {
            continue;
        }
        for (int k = 0; k < shape.dots; ++k) {
            const int column = phase % 2 == 0 ? x + shape.spacing * k : probe::width - x - shape.spacing * k;
            if (column >= 0 && column < probe::width) {
                picture[static_cast<std::size_t>(y) * probe::width + column] = static_cast<std::uint32_t>(value) & mask;
            }
        }
        x = x < probe::width ? x + 1 : x;
        value += shape.value_step;
        ++y;
    }
    return picture;
}

std::uint32_t& at(std::vector<std::uint32_t>& picture, int x, int y) {
    return picture[static_cast<std::size_t>(y) * probe::width + x];
}

// The skips as "after-before:side" words, for comparing.
std::string skips_of(const probe::judgement& judged) {
    std::string out;
    for (const auto& skip : judged.skips) {
        out +=
            (out.empty() ? "" : " ") + std::to_string(skip.after) + "-" + std::to_string(skip.before) + ":" + skip.side;
    }
    return out;
}

TEST(judgement, the_undisturbed_sweep_is_exact_at_every_depth) {
    for (const int bits : {32, 24, 16, 15, 8}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const auto picture = swept({}, bits);
        ASSERT_EQ(picture, probe::final_picture(bits)) << "the test's sweep is not the closed form";
        const auto judged = probe::judge(picture, bits);
        EXPECT_EQ(judged.kind, probe::verdict::exact) << judged.report;
        EXPECT_TRUE(judged.skips.empty());
        EXPECT_EQ(judged.sides.substr(1, 4), "RLRL");
        EXPECT_EQ(judged.sides[0], '-') << "row 0 is drawn with value 0";
        EXPECT_EQ(judged.sides[220], '*') << "both combs lie alike on row 220";
    }
    // At 8 bits the rows whose value is a multiple of 256 show nothing.
    const auto judged = probe::judge(swept({}, 8), 8);
    EXPECT_EQ(judged.sides[128], '-');
    EXPECT_EQ(judged.sides[256], '-');
}

// Phases skipped, and where the judgement must find them.
struct skip_case {
    const char* name;
    std::set<int> skipped;
    int bits;
    const char* found;  // "after-before:side ..."
};

void PrintTo(const skip_case& c, std::ostream* out) {
    *out << c.name;
}

class caught_up : public testing::TestWithParam<skip_case> {};

TEST_P(caught_up, is_told_from_exact_and_wrong_and_says_where_the_phases_were_skipped) {
    const skip_case& c = GetParam();
    const auto judged = probe::judge(swept(c.skipped, c.bits), c.bits);
    EXPECT_EQ(judged.kind, probe::verdict::caught_up) << judged.report;
    EXPECT_EQ(skips_of(judged), c.found) << judged.report;
    EXPECT_EQ(judged.report.rfind("caught up: ", 0), 0u) << judged.report;
}

INSTANTIATE_TEST_SUITE_P(
    skips, caught_up,
    testing::Values(
        // Phase 74 would draw row 74 with the left comb: row 74 is then the right comb's, as row 73 is.
        skip_case{"a_left_comb", {74}, 24, "73-74:L"}, skip_case{"a_right_comb", {101}, 24, "100-101:R"},
        // A second skip swaps the combs back.
        skip_case{"a_left_then_a_right", {74, 201}, 24, "73-74:L 199-200:R"},
        skip_case{"two_left_combs", {74, 200}, 24, "73-74:L 198-199:L"},
        // Row 0 shows nothing, so a skip before row 1 cannot say which comb it was.
        skip_case{"the_first_phase", {0}, 24, "0-1:?"},
        // Row 220 is the same for both combs: the skip lies somewhere around it.
        skip_case{"beside_the_row_both_combs_share", {220}, 24, "219-221:?"},
        skip_case{"beside_a_row_that_8_bits_show_as_0", {128}, 8, "127-129:?"},
        skip_case{"at_16_bits", {74}, 16, "73-74:L"}, skip_case{"on_the_last_row", {479}, 24, "478-479:R"}),
    [](const testing::TestParamInfo<skip_case>& info) { return std::string(info.param.name); });

// A fault that a broken sweep leaves, made on the undisturbed picture (or a caught-up one).
struct fault_case {
    const char* name;
    std::vector<std::uint32_t> picture;
    const char* says;  // part of the report
};

void PrintTo(const fault_case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::uint32_t> with(std::vector<std::uint32_t> picture, void (*change)(std::vector<std::uint32_t>&)) {
    change(picture);
    return picture;
}

class wrong : public testing::TestWithParam<fault_case> {};

TEST_P(wrong, is_wrong_whatever_the_skips_and_says_where) {
    const fault_case& c = GetParam();
    const auto judged = probe::judge(c.picture, 24);
    EXPECT_EQ(judged.kind, probe::verdict::wrong) << judged.report;
    EXPECT_NE(judged.report.find(c.says), std::string::npos) << judged.report;
    EXPECT_TRUE(judged.skips.empty());
}

INSTANTIATE_TEST_SUITE_P(
    faults, wrong,
    testing::Values(
        fault_case{"a_missing_row", with(swept({}), [](auto& p) { std::fill_n(&at(p, 0, 300), probe::width, 0u); }),
                   "row 300 is not one comb of value 3000: dots at columns none"},
        fault_case{"a_stray_dot", with(swept({}), [](auto& p) { at(p, 5, 300) = 3000; }), "row 300 is not one comb"},
        fault_case{"a_missing_dot", with(swept({74}), [](auto& p) { at(p, 566, 74) = 0; }), "row 74 is not one comb"},
        fault_case{"both_combs_on_a_row", with(swept({}), [](auto& p) { at(p, 280, 300) = at(p, 260, 300) = 3000; }),
                   "row 300 is not one comb"},
        fault_case{"a_wrong_value", with(swept({}), [](auto& p) { at(p, 300, 300) = 3010; }),
                   "(300, 300) holds 3010, not the row's value 3000"},
        fault_case{"row_0_drawn", with(swept({}), [](auto& p) { at(p, 0, 0) = 1; }), "row 0"},
        fault_case{"a_value_step_of_11", swept({}, 24, {11, 20, 11}), "not the row's value"},
        fault_case{"dots_21_apart", swept({}, 24, {10, 21, 11}), "is not one comb"},
        fault_case{"ten_dots_a_comb", swept({}, 24, {10, 20, 10}), "is not one comb"},
        fault_case{"too_small", std::vector<std::uint32_t>(std::size_t{640} * 479), "not 640x480"}),
    [](const testing::TestParamInfo<fault_case>& info) { return std::string(info.param.name); });

// The picture as combsweep-picture-check reads a raw one: 0xRRGGBB in little-endian 32-bit words.
void write_raw(const std::string& path, const std::vector<std::uint32_t>& picture) {
    std::ofstream out(path, std::ios::binary);
    for (const std::uint32_t value : picture) {
        const char bytes[4] = {static_cast<char>(value & 0xFFu), static_cast<char>((value >> 8) & 0xFFu),
                               static_cast<char>((value >> 16) & 0xFFu), 0};
        out.write(bytes, sizeof bytes);
    }
}

TEST(picture_check, ends_with_the_status_of_each_verdict_and_says_the_judgement) {
    const scratch_dir work("picture-check");
    struct {
        const char* what;
        std::vector<std::uint32_t> picture;
        int status;
        const char* says;
    } const cases[] = {
        {"exact", swept({}), probe::exact_status, "exact"},
        {"caught up", swept({74}), probe::caught_up_status, "caught up: "},
        {"wrong", with(swept({}), [](auto& p) { at(p, 5, 300) = 3000; }), probe::wrong_status,
         "row 300 is not one comb"},
        {"unreadable", std::vector<std::uint32_t>(100), probe::unreadable_status, "does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = work / "picture.raw";
        write_raw(file, c.picture);
        probe::launch how;
        how.capture_output = true;
        how.capture_errors = true;
        probe::process check({COMBSWEEP_PICTURE_CHECK, file}, how);
        const auto status = check.wait_for_exit(std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status)) << "combsweep-picture-check did not end";
        EXPECT_EQ(WEXITSTATUS(*status), c.status) << check.output();
        EXPECT_NE(check.output().find(c.says), std::string::npos) << check.output();
    }
}

// The picture at a scale, as a screen of that scale shows it pixel for pixel, `scaled_width` x
// `scaled_height`: each pixel is the picture's pixel it falls in.
probe::rgb_image scaled(std::vector<std::uint32_t> picture, int scaled_width, int scaled_height) {
    probe::rgb_image image{scaled_width, scaled_height, {}};
    for (int y = 0; y < scaled_height; ++y) {
        for (int x = 0; x < scaled_width; ++x) {
            const std::uint32_t value = at(picture, x * probe::width / scaled_width, y * probe::height / scaled_height);
            image.rgb.push_back(static_cast<std::uint8_t>(value >> 16));
            image.rgb.push_back(static_cast<std::uint8_t>(value >> 8));
            image.rgb.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return image;
}

TEST(picture_check, judges_a_picture_at_a_scale_and_finds_one_smoothed) {
    const scratch_dir work("picture-check");
    probe::rgb_image smoothed = scaled(swept({}), 960, 720);
    smoothed.rgb[(std::size_t{1} * 960 + 2) * 3] = 5;  // (2, 1) is in the block of (1, 0), black there
    struct {
        const char* what;
        const char* scale;
        probe::rgb_image image;
        int status;
        const char* says;
    } const cases[] = {
        {"exact at 2", "2", scaled(swept({}), 1280, 960), probe::exact_status, "exact"},
        {"exact at 1.5", "1.5", scaled(swept({}), 960, 720), probe::exact_status, "exact"},
        {"caught up at 1.25", "1.25", scaled(swept({74}), 800, 600), probe::caught_up_status, "caught up: "},
        {"smoothed", "1.5", smoothed, probe::wrong_status, "smoothed: 1 pixels"},
        {"not the scale's size", "2", scaled(swept({}), 960, 720), probe::unreadable_status, "is not 1280x960"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = work / "picture.png";
        ASSERT_TRUE(probe::write_png(file, c.image));
        probe::launch how;
        how.capture_output = true;
        how.capture_errors = true;
        probe::process check({COMBSWEEP_PICTURE_CHECK, "--scale", c.scale, file}, how);
        const auto status = check.wait_for_exit(std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status)) << "combsweep-picture-check did not end";
        EXPECT_EQ(WEXITSTATUS(*status), c.status) << check.output();
        EXPECT_NE(check.output().find(c.says), std::string::npos) << check.output();
    }
}

}  // namespace
