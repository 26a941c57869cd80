// The picture that a finished sweep leaves in its 640x480 window, worked out
// from the closed form rather than by running the program's loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// The window, and the combs drawn in it: eleven dots, 20 pixels apart, of
// value 10 per row.
constexpr int width = 640;
constexpr int height = 480;
constexpr int comb_dots = 11;
constexpr int comb_spacing = 20;
constexpr int value_step = 10;

// The finished sweep as the program should leave it: row y > 0 holds one comb
// of value 10*y, the left one (columns y + 20k) on even rows and the right one
// (columns 640 - y - 20k) on odd rows, k = 0..10, clipped to the window; all
// else is 0. `pixel_bits` masks the raw value as a screen of that depth stores
// it (8 keeps value mod 256).
std::vector<std::uint32_t> final_picture(int pixel_bits);

// The value that the closed form puts at (x, y) with no mask applied, 0 if none.
std::uint32_t closed_form_value(int x, int y);

// The closed form's value at (x, y) as a screen of `pixel_bits` stores it.
std::uint32_t stored_value(int x, int y, int pixel_bits);

// The value 10*y of row y's comb as a screen of `pixel_bits` stores it.
std::uint32_t value_as_stored(int y, int pixel_bits);

// True if `row` (the 640 pixels of row y, 0 < y < 480) shows the first dot of
// either comb at its value 10*y as a screen of `pixel_bits` stores it. Which
// comb draws a row depends on the phases a delayed sweep skipped, so a test
// for "drawn" must accept both.
bool row_drawn(const std::vector<std::uint32_t>& row, int y, int pixel_bits);

// The columns, left to right, that comb 'L' or 'R' puts on row y, clipped to the window.
std::vector<int> comb_columns(char side, int y);

// Number of pixels where `got` and `want` differ, with the first few described in `report`.
long count_differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                       std::string& report);

}  // namespace probe
