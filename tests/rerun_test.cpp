// The bounded rerun of the tests that need the exact picture
// (expect_exact_within, tests/sweep_checks.h) on scripted judgements, as the
// table that every language's rerun is tested with says
// (tests/exact_runs_cases.txt): a caught-up run is run again, at most the
// limit that probe/verdicts.json sets; a wrong one, or no exact one within
// the limit, fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "sweep_checks.h"

namespace {

// A row of the table.
struct rerun_case {
    std::string what;
    // One entry for each scripted run, in order, with the repeats of the table already written
    // out.
    std::vector<probe::verdict> judgements;
    int runs = 0;
    bool passes = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description rather than
// its raw bytes.
void PrintTo(const rerun_case& c, std::ostream* out) {
    *out << c.what;
}

// Only spaces are cut, and those inside stay: "  a b " has its first at 2 and its last at 4, so 3
// characters are kept. A blank text gives "".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "limit", "limit-1" or a number.
int count_of(const std::string& text) {
    if (text.rfind("limit", 0) == 0) {
        return probe::exact_attempts - (text == "limit-1" ? 1 : 0);
    }
    return std::stoi(text);
}

probe::verdict verdict_named(const std::string& name) {
    if (name == "exact") {
        return probe::verdict::exact;
    }
    if (name == "caught up") {
        return probe::verdict::caught_up;
    }
    if (name == "wrong") {
        return probe::verdict::wrong;
    }
    throw std::runtime_error("no verdict named '" + name + "'");
}

// Fields are split at '|' in the order description, judgements, runs, outcome. A row with fewer
// than four throws from at() rather than giving a half-filled case.
std::vector<rerun_case> read_cases() {
    std::ifstream in(COMBSWEEP_SOURCE_DIR "/tests/exact_runs_cases.txt");
    std::vector<rerun_case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '|');) {
            fields.push_back(trimmed(field));
        }
        rerun_case c;
        c.what = fields.at(0);
        std::stringstream judgements(fields.at(1));
        for (std::string item; std::getline(judgements, item, ',');) {
            item = trimmed(item);
            // In "caught up x 3" the separator is found at 9, so the count is read from "3" and
            // the name is the first 9 characters. Without a separator `times` is npos, and
            // substr(0, npos) takes the whole item, once.
            const auto times = item.find(" x ");
            const int count = times == std::string::npos ? 1 : count_of(item.substr(times + 3));
            c.judgements.insert(c.judgements.end(), count, verdict_named(item.substr(0, times)));
        }
        c.runs = count_of(fields.at(2));
        c.passes = fields.at(3) == "passes";
        cases.push_back(c);
    }
    return cases;
}

class exact_within : public testing::TestWithParam<rerun_case> {};

TEST_P(exact_within, takes_the_runs_the_table_says_and_passes_or_fails_as_it_says) {
    const rerun_case& c = GetParam();
    int runs = 0;
    const auto scripted = [&] {
        probe::judgement judged;
        // at() throws if the rerun asks for more runs than the row scripts, so an extra run cannot
        // pass unnoticed.
        judged.kind = c.judgements.at(static_cast<std::size_t>(runs));
        judged.report = "judgement " + std::to_string(runs + 1);
        ++runs;
        return judged;
    };
    // Failures reported inside this block are collected here instead of failing this test. The
    // reporter's destructor puts the usual one back, so the block must close before the checks
    // below.
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expect_exact_within(probe::exact_attempts, scripted);
    }
    EXPECT_EQ(runs, c.runs);
    if (c.passes) {
        // The message is only evaluated when the check fails, so result 0 exists whenever it is
        // read.
        EXPECT_EQ(failures.size(), 0) << failures.GetTestPartResult(0).message();
    } else {
        // This must stop the test on a mismatch, as the lines below read result 0.
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
        const std::string said = failures.GetTestPartResult(0).message();
        // A wrong run says which it was; no exact run says how many there were.
        EXPECT_NE(said.find(c.judgements.at(static_cast<std::size_t>(runs - 1)) == probe::verdict::wrong
                                ? "run " + std::to_string(runs) + ": judgement " + std::to_string(runs)
                                : "none of " + std::to_string(probe::exact_attempts) + " runs"),
                  std::string::npos)
            << said;
    }
}

INSTANTIATE_TEST_SUITE_P(table, exact_within, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<rerun_case>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // Each stretch of other characters becomes one underscore, and a
                             // leading stretch is dropped: "(one, two" becomes "one_two".
                             std::string name;
                             for (const char c : info.param.what) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                                     name += c;
                                 } else if (!name.empty() && name.back() != '_') {
                                     name += '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
