// The probe's picture files: a PNG that claims a huge size is refused before
// its pixels are set aside, and an animated PNG shows the still picture it was
// given to a reader without APNG, refuses frames outside the picture, and
// never removes a file it could not write.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apng_file.h"
#include "png_file.h"
#include "scratch_dir.h"

namespace {

class picture_files : public testing::Test {
protected:
    const scratch_dir dir_{"picture-files"};
};

// A PNG chunk: length, type, data, CRC.
std::string png_chunk(const std::string& type, const std::string& data) {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string body = type + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A tiny PNG file whose header claims `side` x `side` RGB pixels, with a few bytes of data.
std::string claiming_png(std::uint32_t side) {
    std::string header;
    for (int i = 0; i < 2; ++i) {
        header += std::string{static_cast<char>(side >> 24), static_cast<char>(side >> 16),
                              static_cast<char>(side >> 8), static_cast<char>(side)};
    }
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", "x") +
           png_chunk("IEND", "");
}

TEST_F(picture_files, a_png_claiming_a_huge_size_is_refused_before_its_pixels_are_set_aside) {
    const auto path = dir_ / "huge.png";
    std::ofstream(path, std::ios::binary) << claiming_png(30000);
    // Refused for its size, rather than for its data once 2.7 GB had been set aside for it.
    try {
        probe::read_png(path);
        FAIL() << "a PNG claiming 30000x30000 pixels was read";
    } catch (const std::runtime_error& refused) {
        EXPECT_NE(std::string(refused.what()).find("claims to be 30000x30000 pixels"), std::string::npos)
            << refused.what();
    }
}

// A whole picture of one colour, and a small frame of another.
std::vector<std::uint8_t> filled(int width, int height, std::uint8_t value) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, value);
}

TEST_F(picture_files, an_animated_png_shows_its_still_picture_to_a_reader_without_apng) {
    const auto path = dir_ / "sweep.png";
    const std::vector<probe::apng_frame> frames{{0, 0, 8, 4, filled(8, 4, 0), 20},
                                                {2, 1, 3, 2, filled(3, 2, 90), 2000}};
    ASSERT_TRUE(probe::write_apng(path, 8, 4, filled(8, 4, 200), frames));
    const probe::rgb_image still = probe::read_png(path);  // libpng reads no APNG chunks
    EXPECT_EQ(still.width, 8);
    EXPECT_EQ(still.height, 4);
    EXPECT_EQ(still.rgb, filled(8, 4, 200));
}

// Frames that an animated PNG cannot hold, and what it is then given.
struct refused_case {
    const char* name;
    probe::apng_frame frame;  // the second frame of the animation
};

void PrintTo(const refused_case& c, std::ostream* out) {
    *out << c.name;
}

class picture_files_refused : public picture_files, public testing::WithParamInterface<refused_case> {};

TEST_P(picture_files_refused, an_animated_png_with_a_frame_outside_the_picture_is_not_written) {
    const auto path = dir_ / "refused.png";
    const refused_case& c = GetParam();
    const std::vector<probe::apng_frame> frames{{0, 0, 8, 4, filled(8, 4, 0), 20}, c.frame};
    EXPECT_FALSE(probe::write_apng(path, 8, 4, filled(8, 4, 0), frames));
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(frames, picture_files_refused,
                         testing::Values(refused_case{"left_of_it", {-1, 0, 2, 2, filled(2, 2, 9), 20}},
                                         refused_case{"above_it", {0, -2, 2, 2, filled(2, 2, 9), 20}},
                                         refused_case{"past_its_right_edge", {7, 0, 2, 2, filled(2, 2, 9), 20}},
                                         refused_case{"pixels_missing", {0, 0, 2, 2, filled(2, 1, 9), 20}}),
                         [](const testing::TestParamInfo<refused_case>& info) { return std::string(info.param.name); });

TEST_F(picture_files, an_animated_png_that_cannot_be_opened_leaves_what_is_at_its_path) {
    // A directory cannot be opened as a file; removing the path would remove it.
    const auto path = dir_ / "a-directory";
    std::filesystem::create_directory(path);
    const std::vector<probe::apng_frame> frames{{0, 0, 8, 4, filled(8, 4, 0), 20}};
    EXPECT_FALSE(probe::write_apng(path, 8, 4, filled(8, 4, 0), frames));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
