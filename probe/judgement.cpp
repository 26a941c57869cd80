#include "judgement.h"

#include <cstddef>
#include <string>

#include "picture.h"

namespace probe {
namespace {

// Up to `most` of the columns, then how many more there are.
std::string list_columns(const std::vector<int>& columns, std::size_t most = 6) {
    std::string out;
    for (std::size_t i = 0; i < columns.size() && i < most; ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(columns[i]);
    }
    if (columns.size() > most) {
        out += ", ... (" + std::to_string(columns.size()) + " in all)";
    }
    return columns.empty() ? "none" : out;
}

// Which comb row y shows: 'L', 'R', '*' (both combs' dots would lie there alike), '-'
// (nothing shows at this depth, and nothing is there); '?' with `fault` saying why not.
char side_of_row(const std::vector<std::uint32_t>& pixels, int y, int pixel_bits, std::string& fault) {
    const std::uint32_t value = value_as_stored(y, pixel_bits);
    std::vector<int> lit;
    std::string why;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
        if (pixel == 0) {
            continue;
        }
        if (pixel != value && why.empty()) {
            why = "row " + std::to_string(y) + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") holds " +
                  std::to_string(pixel) + ", not the row's value " + std::to_string(value);
        }
        lit.push_back(x);
    }
    if (!why.empty()) {
        fault = why;
        return '?';
    }
    if (value == 0) {
        if (lit.empty()) {
            return '-';
        }
        fault = "row " + std::to_string(y) + " is drawn with value 0, but shows dots at columns " + list_columns(lit);
        return '?';
    }
    const auto left = comb_columns('L', y);
    const auto right = comb_columns('R', y);
    if (lit == left) {
        return lit == right ? '*' : 'L';
    }
    if (lit == right) {
        return 'R';
    }
    fault = "row " + std::to_string(y) + " is not one comb of value " + std::to_string(value) + ": dots at columns " +
            list_columns(lit) + "; the left comb's are " + list_columns(left) + ", the right comb's " +
            list_columns(right);
    return '?';
}

// Row y of a sweep that ended after `rows_drawn` rows, which must show nothing: '-', or '?'
// with `fault` saying what it shows.
char blank_row(const std::vector<std::uint32_t>& pixels, int y, int rows_drawn, std::string& fault) {
    std::vector<int> lit;
    for (int x = 0; x < width; ++x) {
        if (pixels[static_cast<std::size_t>(y) * width + x] != 0) {
            lit.push_back(x);
        }
    }
    if (lit.empty()) {
        return '-';
    }
    fault = "row " + std::to_string(y) + " shows dots at columns " + list_columns(lit) + ", though the sweep drew " +
            std::to_string(rows_drawn) + " rows";
    return '?';
}

std::string describe(const skipped_phase& skip) {
    const std::string comb = skip.side == 'L' ? "the left comb" : skip.side == 'R' ? "the right comb" : "a comb";
    return comb + " between rows " + std::to_string(skip.after) + " and " + std::to_string(skip.before);
}

}  // namespace

const char* verdict_name(verdict kind) {
    switch (kind) {
    case verdict::exact:
        return "exact";
    case verdict::caught_up:
        return "caught up";
    case verdict::wrong:
        break;
    }
    return "wrong";
}

judgement judge(const std::vector<std::uint32_t>& pixels, int pixel_bits, int rows_drawn) {
    judgement result;
    if (pixels.size() != static_cast<std::size_t>(width) * height) {
        result.report = "wrong: the picture holds " + std::to_string(pixels.size()) + " pixels, not 640x480";
        return result;
    }
    std::vector<std::string> faults;
    for (int y = 0; y < height; ++y) {
        std::string fault;
        if (y < rows_drawn) {
            result.sides += side_of_row(pixels, y, pixel_bits, fault);
        } else {
            result.sides += blank_row(pixels, y, rows_drawn, fault);
        }
        if (!fault.empty()) {
            faults.push_back(fault);
        }
    }
    if (!faults.empty()) {
        result.report = "wrong: " + std::to_string(faults.size()) + " of " + std::to_string(height) +
                        " rows are not as the sweep draws them";
        for (std::size_t i = 0; i < faults.size() && i < 8; ++i) {
            result.report += "\n  " + faults[i];
        }
        return result;
    }

    // The undisturbed sweep draws row y with the left comb when y is even. Every skipped
    // phase moves the combs on by one row, so from there on the parity is the other way
    // round; rows that cannot tell the combs apart leave the skip somewhere among them.
    int flips = 0;
    int known = 0;  // the last row whose comb is told; row 0 is the first phase's, shown or not
    for (int y = 1; y < height; ++y) {
        const char side = result.sides[static_cast<std::size_t>(y)];
        if (side != 'L' && side != 'R') {
            continue;
        }
        const char want = (y + flips) % 2 == 0 ? 'L' : 'R';
        if (side != want) {
            const bool told = known == y - 1 && known > 0;
            result.skips.push_back({known, y, told ? want : '?'});
            ++flips;
        }
        known = y;
    }
    if (result.skips.empty()) {
        result.kind = verdict::exact;
        result.report = rows_drawn < height ? "exact: each of the " + std::to_string(rows_drawn) +
                                                  " rows drawn as the undisturbed sweep draws it"
                                            : "exact: every row as the undisturbed sweep draws it";
        return result;
    }
    result.kind = verdict::caught_up;
    std::string out = "caught up: every row is one comb of value 10*y, and " + std::to_string(result.skips.size()) +
                      (result.skips.size() == 1 ? " phase was" : " phases were") + " skipped (";
    for (std::size_t i = 0; i < result.skips.size() && i < 6; ++i) {
        out += (i == 0 ? "" : "; ") + describe(result.skips[i]);
    }
    out += result.skips.size() > 6 ? "; ...)" : ")";
    result.report = out + " as a held-up sweep skips them";
    return result;
}

}  // namespace probe
