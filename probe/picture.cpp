#include "picture.h"

#include <cstdio>
#include <memory>

namespace probe {
namespace {

constexpr int comb_dots = 11;
constexpr int comb_spacing = 20;

std::uint32_t mask_for(int pixel_bits) {
    return pixel_bits >= 32 ? 0xFFFFFFFFu : (1u << pixel_bits) - 1u;
}

}  // namespace

std::uint32_t closed_form_value(int x, int y) {
    if (y <= 0 || y >= height || x < 0 || x >= width) {
        return 0;
    }
    for (int k = 0; k < comb_dots; ++k) {
        const int column = y % 2 == 0 ? y + comb_spacing * k : width - y - comb_spacing * k;
        if (column == x) {
            return static_cast<std::uint32_t>(10 * y);
        }
    }
    return 0;
}

std::uint32_t stored_value(int x, int y, int pixel_bits) {
    return closed_form_value(x, y) & mask_for(pixel_bits);
}

bool row_drawn(const std::vector<std::uint32_t>& row, int y, int pixel_bits) {
    const std::uint32_t value = static_cast<std::uint32_t>(10 * y) & mask_for(pixel_bits);
    const int left = y;           // first dot of the left comb
    const int right = width - y;  // and of the right one
    return row[static_cast<std::size_t>(left)] == value || row[static_cast<std::size_t>(right)] == value;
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

char comb_on_row(const std::vector<std::uint32_t>& picture, int y) {
    std::vector<int> lit;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = picture[static_cast<std::size_t>(y) * width + x];
        if (pixel != 0) {
            if (pixel != static_cast<std::uint32_t>(10 * y)) {
                return '?';
            }
            lit.push_back(x);
        }
    }
    // The columns of each comb on row y, clipped, from left to right.
    std::vector<int> left;
    std::vector<int> right;
    for (int k = 0; k < comb_dots; ++k) {
        if (y + comb_spacing * k < width) {
            left.push_back(y + comb_spacing * k);
        }
        if (width - y - comb_spacing * k >= 0) {
            right.insert(right.begin(), width - y - comb_spacing * k);
        }
    }
    if (lit == left) {
        return 'L';
    }
    return lit == right ? 'R' : '?';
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
        report += "  sizes differ\n";
        ++differences;
    }
    return differences;
}

bool write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return false;
    }
    std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height);
    return std::fwrite(rgb.data(), 1, rgb.size(), file.get()) == rgb.size();
}

}  // namespace probe
