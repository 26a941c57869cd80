// combsweep-picture-check [--scale S] FILE
//
// Judges a picture of the finished sweep that was taken outside the probe (a
// browser's canvas, a frame of a recording) as the probe judges its own: exact
// (the undisturbed closed form at 24 or 32 bits), caught up (every row one comb
// of value 10*y, the combs swapped where a held-up sweep skipped a phase) or
// wrong, and prints the judgement. FILE is a PNG file, or 640x480 raw pixel
// values 0xRRGGBB as little-endian 32-bit words. With --scale, FILE is a PNG
// file of the picture at scale S (2, or 1.5 say: 640*S x 480*S pixels, rounded)
// as a screen of that scale shows it pixel for pixel: each of its pixels is the
// picture's pixel it falls in, so that the picture's pixels are blocks of one
// value each; a picture whose blocks are not (smoothed) is wrong. Ends with the
// verdict's status (probe/verdicts.json: 0 for exact, 3 for caught up, 1 for
// wrong), and with 2 if the picture cannot be read.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "judgement.h"
#include "picture.h"
#include "png_file.h"
#include "verdicts.h"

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

// The picture's values from the PNG file at `path` of it at `scale`, each its block's first; `smoothed`
// counts the pixels that differ from their block's first.
std::vector<std::uint32_t> read_scaled(const std::string& path, double scale, long& smoothed) {
    const probe::rgb_image image = probe::read_png(path);
    const auto scaled_width = static_cast<int>(std::lround(probe::width * scale));
    const auto scaled_height = static_cast<int>(std::lround(probe::height * scale));
    if (image.width != scaled_width || image.height != scaled_height) {
        throw std::runtime_error(path + " is not " + std::to_string(scaled_width) + "x" +
                                 std::to_string(scaled_height));
    }
    const std::vector<std::uint32_t> shown = probe::to_values(image);
    std::vector<std::uint32_t> values(static_cast<std::size_t>(probe::width) * probe::height);
    std::vector<bool> seen(values.size());
    smoothed = 0;
    for (int y = 0; y < scaled_height; ++y) {
        for (int x = 0; x < scaled_width; ++x) {
            const auto at = static_cast<std::size_t>(y * probe::height / scaled_height) * probe::width +
                            static_cast<std::size_t>(x * probe::width / scaled_width);
            const std::uint32_t value = shown[static_cast<std::size_t>(y) * scaled_width + x];
            if (!seen[at]) {
                values[at] = value;
                seen[at] = true;
            } else if (values[at] != value) {
                ++smoothed;
            }
        }
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    const bool scaled = argc == 4 && std::string(argv[1]) == "--scale";
    char* end = nullptr;
    const double scale = scaled ? std::strtod(argv[2], &end) : 1;
    if ((argc != 2 && !scaled) || (scaled && (*end != '\0' || !(scale >= 1 && scale <= 4))) ||
        argv[argc - 1][0] == '-') {
        std::fprintf(stderr, "usage: %s [--scale S] FILE   (S from 1 to 4)\n", argv[0]);
        return probe::unreadable_status;
    }
    try {
        long smoothed = 0;
        const std::vector<std::uint32_t> values =
            scaled ? read_scaled(argv[argc - 1], scale, smoothed) : read_values(argv[argc - 1]);
        if (smoothed > 0) {
            std::printf("smoothed: %ld pixels differ from the first of the block they are in\n", smoothed);
            return probe::wrong_status;
        }
        const probe::judgement judged = probe::judge(values, 24);
        std::printf("%s\n", judged.report.c_str());
        switch (judged.kind) {
        case probe::verdict::exact:
            return probe::exact_status;
        case probe::verdict::caught_up:
            return probe::caught_up_status;
        case probe::verdict::wrong:
            break;
        }
        return probe::wrong_status;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "combsweep-picture-check: %s\n", failure.what());
        return probe::unreadable_status;
    }
}
