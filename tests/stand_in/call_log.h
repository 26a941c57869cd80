// The call log: every call the program makes of the stand-in library, written
// by the child that runs the program into memory it shares with the test
// process, and read back there into an outcome. Used by the stand-in library
// and the harness, not by tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "stand_in.h"

namespace stand_in {

struct raw_call {
    std::int32_t what;
    std::int32_t a, b, c, d, e;
};

constexpr long log_capacity = 4'000'000;
constexpr std::size_t text_capacity = std::size_t{64} * 1024;

// Lives in memory shared between the test process and the child that runs the program.
struct shared_log {
    std::atomic<long> used;
    std::atomic<bool> overflowed;
    std::size_t text_used;
    char text[text_capacity];
    raw_call calls[log_capacity];
};

// The log that calls are recorded in; set in the child before the program starts.
extern shared_log* log_area;

// Appends one call; its index, or -1 when the log is full.
long record(op what, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0);

// Appends a message's text and the call that showed it.
void record_message(const char* text, std::size_t size);

// Records one test of the Escape key and its answer. A run of tests with the same
// answer and nothing between them is one record, counting them, so that a loop
// waiting for ticks does not fill the log.
void record_escape_test(bool down);

// The calls in `log` as the test sees them, messages with their text.
void read_log(const shared_log& log, outcome& into);

}  // namespace stand_in
