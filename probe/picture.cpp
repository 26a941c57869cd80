/*
 * Works out the sweep's final picture pixel by pixel and compares pictures with it. The comb
 * geometry sits in column_of alone, and the plain closed form, the row test and the column list
 * all go through it. Values are computed unmasked and cut to the screen's depth last, so one
 * formula serves every depth.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>

namespace probe {
namespace {

// Column of dot k of comb 'L' or 'R' on row y, before clipping.
int column_of(char side, int y, int k) {
    // On row 3 the left comb runs 3, 23, ... 203 and the right one 637, 617, ... 437. On row 0 the
    // right comb's first dot falls on column 640, just outside the window, so callers must clip or
    // avoid that row.
    return side == 'L' ? y + comb_spacing * k : width - y - comb_spacing * k;
}

std::uint32_t mask_for(int pixel_bits) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case; 8 bits give 0xFF.
    return pixel_bits >= 32 ? 0xFFFFFFFFu : (1u << pixel_bits) - 1u;
}

}  // namespace

std::uint32_t closed_form_value(int x, int y) {
    if (y <= 0 || y >= height || x < 0 || x >= width) {
        return 0;
    }
    for (int k = 0; k < comb_dots; ++k) {
        if (column_of(y % 2 == 0 ? 'L' : 'R', y, k) == x) {
            return static_cast<std::uint32_t>(value_step * y);
        }
    }
    return 0;
}

std::uint32_t stored_value(int x, int y, int pixel_bits) {
    return closed_form_value(x, y) & mask_for(pixel_bits);
}

std::uint32_t value_as_stored(int y, int pixel_bits) {
    return static_cast<std::uint32_t>(value_step * y) & mask_for(pixel_bits);
}

bool row_drawn(const std::vector<std::uint32_t>& row, int y, int pixel_bits) {
    const std::uint32_t value = value_as_stored(y, pixel_bits);
    // Needs 0 < y < 480: both first dots then lie inside the row, while row 0 would index column
    // 640, one past its end.
    return row[static_cast<std::size_t>(column_of('L', y, 0))] == value ||
           row[static_cast<std::size_t>(column_of('R', y, 0))] == value;
}

std::vector<std::uint32_t> final_picture(int pixel_bits) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture[static_cast<std::size_t>(y) * width + x] = stored_value(x, y, pixel_bits);
        }
    }
    return picture;
}

std::vector<int> comb_columns(char side, int y) {
    std::vector<int> columns;
    for (int k = 0; k < comb_dots; ++k) {
        const int x = column_of(side, y, k);
        if (x >= 0 && x < width) {
            columns.push_back(x);
        }
    }
    // The right comb is produced from right to left, so sorting gives both sides the same
    // ascending order.
    std::sort(columns.begin(), columns.end());
    return columns;
}

long count_differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                       std::string& report) {
    long differences = 0;
    report.clear();
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (got[i] == want[i]) {
            continue;
        }
        if (++differences <= 8) {
            char line[96];
            std::snprintf(line, sizeof line, "  (%zu, %zu): got %u, want %u\n", i % width, i / width, got[i], want[i]);
            report += line;
        }
    }
    if (got.size() != want.size()) {
        // Counts as one more difference, so a picture that merely stops early never compares as
        // equal.
        report += "  sizes differ\n";
        ++differences;
    }
    return differences;
}

}  // namespace probe
