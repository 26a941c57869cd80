// Pictures of the window as PNG files, written and read back with libpng:
// 8-bit RGB, no other chunks, so the same pixels make the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// An RGB picture, three bytes a pixel, row by row.
struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Writes `image` to `path` as a PNG file; false, with `path` removed, on failure.
bool write_png(const std::string& path, const rgb_image& image);

// The widest and tallest picture that read_png reads: far more than any window it is
// used for, and little enough memory to set aside before the pixels are checked.
constexpr unsigned max_png_side = 4096;

// Reads the PNG file at `path` as 8-bit RGB; throws std::runtime_error if it cannot,
// or if it claims to be wider or taller than max_png_side.
rgb_image read_png(const std::string& path);

// The raw values that a 24-bit screen holds for these pixels: 0xRRGGBB each.
std::vector<std::uint32_t> to_values(const rgb_image& image);

}  // namespace probe
