// The program's picture in a picture of a compositor's whole output, at the
// output's scale: shared by the tests that take the output whole (weston's
// screenshooter, mutter's window).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"
#include "png_file.h"

// The picture in `shot` at `scale`, as the values 0xRRGGBB of its 640 x 480 pixels: where the
// black of the window is, each pixel a block of `scale` x `scale` of one value. Nothing, with
// `why` saying so, where there is no such picture.
inline std::optional<std::vector<std::uint32_t>> picture_in_blocks(const probe::rgb_image& shot, int scale,
                                                                   std::string& why) {
    const std::vector<std::uint32_t> values = probe::to_values(shot);
    // The window's black (its corners are black), found as the box around every black pixel:
    // weston's desktop and panel have none, nor mutter's desktop or libdecor's frame.
    int left = shot.width;
    int top = shot.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (values[static_cast<std::size_t>(y) * shot.width + x] == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right - left + 1 != probe::width * scale || bottom - top + 1 != probe::height * scale) {
        why = "no window of " + std::to_string(probe::width * scale) + "x" + std::to_string(probe::height * scale) +
              " pixels: the black is " + std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1);
        return std::nullopt;
    }
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(probe::width) * probe::height);
    long smeared = 0;
    for (int y = 0; y < probe::height; ++y) {
        for (int x = 0; x < probe::width; ++x) {
            const auto at = [&](int dx, int dy) {
                const int row = top + y * scale + dy;
                const int column = left + x * scale + dx;
                return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(shot.width) +
                              static_cast<std::size_t>(column)];
            };
            const std::uint32_t value = at(0, 0);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    smeared += at(dx, dy) != value ? 1 : 0;
                }
            }
            picture[static_cast<std::size_t>(y) * probe::width + x] = value;
        }
    }
    if (smeared > 0) {
        why = std::to_string(smeared) + " pixels differ from their block's first: the picture was smoothed";
        return std::nullopt;
    }
    return picture;
}
