/*
 * Appends calls to a log in shared memory and later turns them back into an outcome. A writer
 * reserves a slot by bumping a counter; a message keeps its text in a separate buffer, which its
 * call refers to by offset and size. log_area must point at a mapped log before the first write,
 * while reading takes its log as an argument.
 */
#include "call_log.h"

#include <algorithm>
#include <cstring>

namespace stand_in {
namespace {

long last_escape_record = -1;

}  // namespace

shared_log* log_area = nullptr;

long record(op what, long a, long b, long c, long d, long e) {
    // The counter goes on growing once the log is full, so read_log has to clamp it.
    const long index = log_area->used.fetch_add(1);
    if (index >= log_capacity) {
        log_area->overflowed = true;
        return -1;
    }
    log_area->calls[index] = {static_cast<std::int32_t>(what), static_cast<std::int32_t>(a),
                              static_cast<std::int32_t>(b),    static_cast<std::int32_t>(c),
                              static_cast<std::int32_t>(d),    static_cast<std::int32_t>(e)};
    return index;
}

void record_message(const char* text, std::size_t size) {
    const std::size_t offset = log_area->text_used;
    if (offset + size <= text_capacity) {
        std::memcpy(log_area->text + offset, text, size);
        log_area->text_used += size;
    }
    record(op::allegro_message, static_cast<long>(offset), static_cast<long>(size));
}

void record_escape_test(bool down) {
    const long last = log_area->used.load() - 1;
    // Three tests in a row answering up leave one record with a = 3, b = 0; a tick logged between
    // them moves `last` on and starts a new record.
    if (last >= 0 && last == last_escape_record && last < log_capacity && log_area->calls[last].b == (down ? 1 : 0)) {
        ++log_area->calls[last].a;
    } else {
        last_escape_record = record(op::escape_test, 1, down ? 1 : 0);
    }
}

void read_log(const shared_log& log, outcome& into) {
    into.log_overflowed = log.overflowed;
    const long used = std::min(log.used.load(), log_capacity);
    into.calls.reserve(static_cast<std::size_t>(used));
    for (long i = 0; i < used; ++i) {
        const raw_call& raw = log.calls[i];
        call c{static_cast<op>(raw.what), raw.a, raw.b, raw.c, raw.d, raw.e, {}};
        if (c.what == op::allegro_message) {
            c.text.assign(log.text + raw.a, static_cast<std::size_t>(raw.b));
        }
        into.calls.push_back(std::move(c));
    }
}

}  // namespace stand_in
