// combsweep-picture-check FILE
//
// Judges a picture of the finished sweep that was taken outside the probe (a
// browser's canvas, a frame of a recording) as the probe judges its own: exact
// (the undisturbed closed form at 24 or 32 bits), caught up (every row one comb
// of value 10*y, the combs swapped where a held-up sweep skipped a phase) or
// wrong, and prints the judgement. FILE is a PNG file, or 640x480 raw pixel
// values 0xRRGGBB as little-endian 32-bit words. Ends with the verdict's status
// (probe/verdicts.json: 0 for exact, 3 for caught up, 1 for wrong), and with 2
// if the picture cannot be read.
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return probe::unreadable_status;
    }
    try {
        const probe::judgement judged = probe::judge(read_values(argv[1]), 24);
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
