// Child processes for the probe: started with a chosen display and
// environment, waited for with a bound, their output read as they write it,
// and never left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace probe {

using clock = std::chrono::steady_clock;

// How a child process is started.
struct launch {
    std::string display;                   // DISPLAY for the child; unset when empty
                                           // (WAYLAND_DISPLAY too, unless `environment` sets it)
    bool capture_output = false;           // keep its standard output for output()
    bool capture_errors = false;           // keep its standard error there too
    bool silent = false;                   // send its standard output and error to /dev/null
    std::string output_file;               // or to this file, made anew, when not empty
    bool new_session = false;              // in a session (and process group) of its own
    std::vector<std::string> environment;  // more NAME=VALUE settings
    int input_fd = -1;                     // its standard input, when not -1 (the read end of a
                                           // pipe the caller writes to, say)
};

// A child process. When the object goes, the child is ended and reaped if it is
// still running; one started in a session of its own is ended with its whole
// process group, whatever it started there.
class process {
public:
    process(const std::vector<std::string>& argv, const launch& how);
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the end, up to `bound`; the raw wait status, or nothing on time-out.
    std::optional<int> wait_for_exit(clock::duration bound);
    // What the process has written to its captured output so far. Never blocks:
    // the output is read as it comes, so a child that writes more than a pipe
    // holds still runs on to its end.
    std::string output();
    // Peak resident memory in KiB, known once the process has been reaped.
    long peak_rss_kib() const { return peak_rss_kib_; }
    // CPU time used (user + system), known once the process has been reaped.
    double cpu_seconds() const { return cpu_seconds_; }

private:
    // Moves whatever is waiting in the output pipe into output_.
    void drain();

    pid_t pid_ = -1;
    bool group_ = false;
    int output_fd_ = -1;
    std::string output_;
    std::optional<int> status_;
    long peak_rss_kib_ = 0;
    double cpu_seconds_ = 0;
};

// Processes that keep `count` cores busy for as long as the object lives.
class cpu_hogs {
public:
    explicit cpu_hogs(int count);
    ~cpu_hogs();
    cpu_hogs(const cpu_hogs&) = delete;
    cpu_hogs& operator=(const cpu_hogs&) = delete;
    // Stops them for a while, and lets them go on.
    void stop() const;
    void resume() const;

private:
    std::vector<pid_t> pids_;
};

// Holds a process up once: stops it (SIGSTOP, its threads too, so that the ticks its
// timer misses pile up as a backlog) and lets it go on (SIGCONT) once `length` has
// passed, or at the latest when the object goes.
class hold_up {
public:
    hold_up(pid_t pid, clock::duration length) : pid_(pid), length_(length) {}
    ~hold_up();
    hold_up(const hold_up&) = delete;
    hold_up& operator=(const hold_up&) = delete;

    // Stops the process now, unless it has been held up before.
    void begin();
    // Lets it go on if its time is up.
    void update();
    bool begun() const { return begun_; }
    bool holding() const { return holding_; }
    // How long it was stopped (so far, while it still is); zero before it was.
    clock::duration held() const;

private:
    pid_t pid_;
    clock::duration length_;
    clock::time_point resume_at_;
    clock::time_point stopped_at_;
    clock::time_point resumed_at_;
    bool begun_ = false;
    bool holding_ = false;
};

// Polls until `done` holds or `deadline` passes, `pause` apart; true if it held.
template <class predicate>
bool poll_until(clock::time_point deadline, predicate done,
                std::chrono::microseconds pause = std::chrono::milliseconds(2)) {
    for (;;) {
        if (done()) {
            return true;
        }
        if (clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
}

// Reads a line that a starting server writes to the pipe `fd` (a display
// number, say), up to `bound`; empty if none came.
std::string read_line(int fd, clock::duration bound);

// The shell's way of reporting a raw wait status: the exit status, or 128 + the signal.
int shell_status(int wait_status);

}  // namespace probe
