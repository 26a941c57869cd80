// The bounded rerun of the tests that need the exact picture on scripted
// judgements, as the table tests/exact_runs_cases.txt says: a caught-up run is
// run again, at most the limit that probe/verdicts.json sets; a wrong one, or
// no exact one within the limit, fails the test. Both ways it is had: the C++
// tests' expect_exact_runs (tests/sweep_checks.h), and combsweep-exact-runs,
// which the tests of the other languages ask after each run.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "process.h"
#include "scratch_dir.h"
#include "sweep_checks.h"

namespace {

// A row of the table.
struct rerun_case {
    std::string what;
    std::vector<probe::verdict> judgements;
    int runs = 0;
    bool passes = false;
};

void PrintTo(const rerun_case& c, std::ostream* out) {
    *out << c.what;
}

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

// What a failed rerun must say: which run was wrong, or that none of the runs was exact.
std::string failure_words(const rerun_case& c, int runs) {
    return c.judgements.at(static_cast<std::size_t>(runs - 1)) == probe::verdict::wrong
               ? "run " + std::to_string(runs) + ": judgement " + std::to_string(runs)
               : "none of " + std::to_string(probe::exact_attempts) + " runs";
}

class exact_runs : public testing::TestWithParam<rerun_case> {};

TEST_P(exact_runs, of_the_cpp_tests_take_the_runs_the_table_says_and_pass_or_fail_as_it_says) {
    const rerun_case& c = GetParam();
    int runs = 0;
    const auto scripted = [&] {
        probe::judgement judged;
        judged.kind = c.judgements.at(static_cast<std::size_t>(runs));
        judged.report = "judgement " + std::to_string(runs + 1);
        ++runs;
        return judged;
    };
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expect_exact_runs(probe::exact_attempts, scripted);
    }
    EXPECT_EQ(runs, c.runs);
    if (c.passes) {
        EXPECT_EQ(failures.size(), 0) << failures.GetTestPartResult(0).message();
    } else {
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
        const std::string said = failures.GetTestPartResult(0).message();
        EXPECT_NE(said.find(failure_words(c, runs)), std::string::npos) << said;
    }
}

// combsweep-exact-runs, asked as the other languages' tests ask it: after each run, with every
// run so far ("STATUS REPORT", the picture check's status), until it says passed (0) or failed
// (1) rather than run again (3).
TEST_P(exact_runs, of_the_command_take_the_runs_the_table_says_and_pass_or_fail_as_it_says) {
    const rerun_case& c = GetParam();
    const scratch_dir scratch("exact-runs");
    std::string told;
    int runs = 0;
    int status = 0;
    std::string said;
    do {
        const probe::verdict kind = c.judgements.at(static_cast<std::size_t>(runs));
        const int picture_status = kind == probe::verdict::exact       ? probe::exact_status
                                   : kind == probe::verdict::caught_up ? probe::caught_up_status
                                                                       : probe::wrong_status;
        ++runs;
        told += std::to_string(picture_status) + " judgement " + std::to_string(runs) + "\n";
        std::ofstream(scratch / "runs") << told;
        probe::launch how;
        how.capture_output = true;
        probe::process command({"sh", "-c", "exec \"$0\" < \"$1\"", COMBSWEEP_EXACT_RUNS, (scratch / "runs").string()},
                               how);
        const auto ended = command.wait_for_exit(std::chrono::seconds(30));
        ASSERT_TRUE(ended && WIFEXITED(*ended)) << "combsweep-exact-runs did not end";
        status = WEXITSTATUS(*ended);
        said = command.output();
    } while (status == 3 && runs < static_cast<int>(c.judgements.size()));
    EXPECT_EQ(runs, c.runs) << said;
    EXPECT_EQ(status, c.passes ? 0 : 1) << said;
    if (!c.passes) {
        EXPECT_NE(said.find(failure_words(c, runs)), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(table, exact_runs, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<rerun_case>& info) {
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
