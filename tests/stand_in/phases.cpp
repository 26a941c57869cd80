// Reading a run back: its calls of one kind, and its putpixel calls as the
// combs they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "picture.h"
#include "stand_in.h"

namespace stand_in {

std::vector<call> outcome::of(op what) const {
    std::vector<call> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [what](const call& c) { return c.what == what; });
    return found;
}

long outcome::count(op what) const {
    return std::count_if(calls.begin(), calls.end(), [what](const call& c) { return c.what == what; });
}

std::vector<phase> phases(const outcome& result) {
    constexpr auto dots = static_cast<std::size_t>(probe::comb_dots);
    const auto pixels = result.of(op::putpixel);
    std::vector<phase> found;
    if (pixels.size() % dots != 0) {
        ADD_FAILURE() << pixels.size() << " putpixel calls do not make whole combs of " << dots;
    }
    // The bound keeps a trailing partial group out, so pixels[first + 1] and the dots after it
    // always exist.
    for (std::size_t first = 0; first + dots <= pixels.size(); first += dots) {
        const call& head = pixels[first];
        // The sign of the first step tells the side: columns that ascend belong to a left comb,
        // columns that descend to a right one.
        const long step = pixels[first + 1].a - head.a;
        bool well_formed = step == probe::comb_spacing || step == -probe::comb_spacing;
        for (std::size_t k = 0; k < dots; ++k) {
            const call& dot = pixels[first + k];
            // Each dot must share the head's row and value, lie a whole number of steps from it,
            // and have d at 0, meaning it was drawn on `screen`.
            well_formed = well_formed && dot.b == head.b && dot.c == head.c && dot.d == 0 &&
                          dot.a == head.a + step * static_cast<long>(k);
        }
        if (!well_formed) {
            ADD_FAILURE() << "putpixel calls " << first << ".." << first + dots - 1 << " are not one comb";
            continue;
        }
        const bool left = step > 0;
        // A right comb is mirrored: with a width of 640, a first dot at column 600 is reported as
        // x = 40.
        found.push_back({left ? 'L' : 'R', static_cast<int>(left ? head.a : probe::width - head.a),
                         static_cast<int>(head.b), static_cast<int>(head.c)});
    }
    return found;
}

}  // namespace stand_in
