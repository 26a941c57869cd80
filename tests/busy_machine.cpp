// A busy machine around a test program: with COMBSWEEP_BUSY_LOOPS=N in its
// environment (CTest's busy_machine twins set it to the number of cores), N
// busy loops at normal priority run beside its tests for as long as they run.
// Linked into a test program, it needs no call: it registers itself with
// GoogleTest before main runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "process.h"

namespace {

class busy_machine : public testing::Environment {
public:
    void SetUp() override {
        const char* loops = std::getenv("COMBSWEEP_BUSY_LOOPS");
        const int count = loops != nullptr ? std::atoi(loops) : 0;
        if (count > 0) {
            std::printf("%d busy loops run beside these tests\n", count);
            hogs_ = std::make_unique<probe::cpu_hogs>(count);
        }
    }
    void TearDown() override { hogs_.reset(); }

private:
    std::unique_ptr<probe::cpu_hogs> hogs_;
};

// Registered once, before main; GoogleTest owns it from then on.
const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new busy_machine);

}  // namespace
