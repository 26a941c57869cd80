// combsweep-picture-check exact|combs FILE
//
// Checks a picture of the finished sweep that was taken outside the probe (a
// browser's canvas, a frame of a recording) against the closed form. FILE is
// a PNG file, or 640x480 raw pixel values 0xRRGGBB as little-endian 32-bit
// words. "exact" wants every pixel as the closed form has it at 24 or 32
// bits; "combs" wants row 0 blank and every other row one comb of value
// 10*y, by whichever comb a delayed sweep left it to, and prints which. Ends
// with 0 if the picture passes, 1 if it does not, 2 if it cannot be read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "picture.h"
#include "png_file.h"

namespace {

// The picture's raw values, from a PNG file or a file of raw words.
std::vector<std::uint32_t> read_values(const std::string& path) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
        const probe::rgb_image image = probe::read_png(path);
        if (image.width != probe::width || image.height != probe::height) {
            throw std::runtime_error(path + " is not " + std::to_string(probe::width) + "x" +
                                     std::to_string(probe::height));
        }
        return probe::to_values(image);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> values(static_cast<std::size_t>(probe::width) * probe::height);
    if (bytes.size() != values.size() * 4) {
        throw std::runtime_error(path + " does not hold " + std::to_string(values.size()) + " 32-bit pixels");
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
        values[i] = (std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16) & 0xFFFFFFu;
    }
    return values;
}

// Every pixel as the closed form has it; says where not.
int check_exact(const std::vector<std::uint32_t>& values) {
    std::string report;
    const long differences = probe::count_differences(values, probe::final_picture(24), report);
    if (differences != 0) {
        std::printf("%ld pixels differ from the closed form:\n%s", differences, report.c_str());
        return 1;
    }
    std::printf("every pixel is as the closed form has it\n");
    return 0;
}

// Row 0 blank, every other row one comb of value 10*y; says which comb drew each.
int check_combs(const std::vector<std::uint32_t>& values) {
    int bad = 0;
    for (int x = 0; x < probe::width; ++x) {
        bad += values[static_cast<std::size_t>(x)] != 0 ? 1 : 0;
    }
    if (bad != 0) {
        std::printf("row 0 is not blank\n");
    }
    int swapped = 0;
    for (int y = 1; y < probe::height; ++y) {
        const char side = probe::comb_on_row(values, y);
        if (side == '?') {
            std::printf("row %d is not one comb of value %d\n", y, probe::value_step * y);
            ++bad;
        } else if (side != (y % 2 == 0 ? 'L' : 'R')) {
            ++swapped;
        }
    }
    std::printf("%d of %d rows drawn by the other comb than an unhurried sweep's\n", swapped, probe::height - 1);
    return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool exact = argc == 3 && std::strcmp(argv[1], "exact") == 0;
    const bool combs = argc == 3 && std::strcmp(argv[1], "combs") == 0;
    if (!exact && !combs) {
        std::fprintf(stderr, "usage: %s exact|combs FILE\n", argv[0]);
        return 2;
    }
    try {
        const auto values = read_values(argv[2]);
        return exact ? check_exact(values) : check_combs(values);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "combsweep-picture-check: %s\n", failure.what());
        return 2;
    }
}
