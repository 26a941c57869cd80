// The harness: runs the program's main in a child process with the call log in
// memory shared with the test, waits for it with a bound, and reads the log back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "call_log.h"
#include "library.h"
#include "stand_in.h"

int combsweep_main();

namespace stand_in {
namespace {

// Waits for `child` up to `bound`; kills it when the bound passes. True if it ended by itself.
bool wait_bounded(pid_t child, std::chrono::seconds bound, int& wait_status) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const pid_t done = waitpid(child, &wait_status, WNOHANG);
        if (done == child || done < 0) {
            return done == child;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &wait_status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

outcome run(const scenario& how) {
    void* memory = mmap(nullptr, sizeof(shared_log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        ADD_FAILURE() << "cannot map the shared call log";
        return {};
    }
    auto* shared = new (memory) shared_log;  // fresh anonymous memory is already zero
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // A test process killed by CTest's time-out takes its run along.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        log_area = shared;
        prepare_library(how);
        std::exit(combsweep_main());
    }

    outcome result;
    result.pid = child;
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
    } else {
        result.timed_out = !wait_bounded(child, how.bound, result.wait_status);
        result.exited = !result.timed_out && WIFEXITED(result.wait_status);
        result.exit_status = result.exited ? WEXITSTATUS(result.wait_status) : -1;
    }
    read_log(*shared, result);
    shared->~shared_log();
    munmap(memory, sizeof(shared_log));
    if (result.timed_out) {
        ADD_FAILURE() << "the run did not end within " << how.bound.count() << " s, and was killed";
    }
    if (result.log_overflowed) {
        ADD_FAILURE() << "the run made more calls than the log holds (" << log_capacity << ")";
    }
    if (result.count(op::runaway) != 0) {
        ADD_FAILURE() << "the program spun on with nothing scripted left to happen, and Escape was forced";
    }
    return result;
}

}  // namespace stand_in
