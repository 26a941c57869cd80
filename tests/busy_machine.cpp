// The main of the test programs that can run on a busy machine: with
// COMBSWEEP_BUSY_LOOPS=N in its environment (CTest's busy_machine twins set it
// to the number of cores), N busy loops at normal priority run beside its
// tests for as long as they run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "busy_machine.h"
#include "process.h"

namespace {

std::unique_ptr<probe::cpu_hogs> busy_loops;  // while the tests run, if any were asked for

// The busy loops asked for: none unless COMBSWEEP_BUSY_LOOPS holds a positive number.
int busy_loops_asked() {
    const char* loops = std::getenv("COMBSWEEP_BUSY_LOOPS");
    if (loops == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long count = std::strtol(loops, &end, 10);
    return end != loops && *end == '\0' && count > 0 && count < 1024 ? static_cast<int>(count) : 0;
}

class busy_machine : public testing::Environment {
public:
    void SetUp() override {
        const int count = busy_loops_asked();
        if (count > 0) {
            std::printf("%d busy loops run beside these tests\n", count);
            busy_loops = std::make_unique<probe::cpu_hogs>(count);
        }
    }
    void TearDown() override { busy_loops.reset(); }
};

}  // namespace

void stop_busy_loops() {
    if (busy_loops) {
        busy_loops->stop();
    }
}

void resume_busy_loops() {
    if (busy_loops) {
        busy_loops->resume();
    }
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new busy_machine);  // GoogleTest owns it from here
    return RUN_ALL_TESTS();
}
