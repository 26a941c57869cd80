#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "proc_table.h"

namespace probe {
namespace {

// Closes a file descriptor unless it is -1.
void close_fd(int& fd) {
    if (fd != -1) {
        close(fd);
        fd = -1;
    }
}

// True while a process other than a zombie is left in the process group `group`.
bool group_has_members(pid_t group) {
    const auto all = living_processes();
    return std::any_of(all.begin(), all.end(), [group](const proc_entry& process) { return process.group == group; });
}

// Ends what is left of the process group `group` once its leader has been reaped:
// SIGTERM, then SIGKILL to any member still there after a moment.
void end_group(pid_t group) {
    if (kill(-group, SIGTERM) != 0) {
        return;  // nothing left in it
    }
    const auto deadline = clock::now() + std::chrono::seconds(5);
    while (group_has_members(group) && clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(-group, SIGKILL);
}

// Ends a child and reaps it: SIGTERM first, SIGKILL if it has not gone within a
// moment. With `group`, the signals go to the child's whole process group, and
// whatever is left of the group once the child is reaped is ended as well.
void end_child(pid_t pid, bool group) {
    if (pid <= 0) {
        return;
    }
    const pid_t target = group ? -pid : pid;
    kill(target, SIGTERM);
    const auto deadline = clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (clock::now() >= deadline) {
            kill(target, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (group) {
        end_group(pid);
    }
}

// In a freshly forked child: die with the parent, so that nothing outlives a killed driver.
void die_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        _exit(127);
    }
}

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), out.begin(),
                   [](const std::string& arg) { return const_cast<char*>(arg.c_str()); });
    return out;
}

}  // namespace

process::process(const std::vector<std::string>& argv, const launch& how) : group_(how.new_session) {
    int fds[2] = {-1, -1};
    if (how.capture_output && pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        die_with_parent(parent);
        if (how.new_session) {
            setsid();
        }
        if (how.input_fd != -1) {
            dup2(how.input_fd, STDIN_FILENO);
        }
        if (how.silent || !how.output_file.empty()) {
            const int out_fd = how.silent ? open("/dev/null", O_WRONLY)
                                          : open(how.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out_fd != -1) {
                dup2(out_fd, STDOUT_FILENO);
                dup2(out_fd, STDERR_FILENO);
                close(out_fd);
            }
        }
        if (how.capture_output) {
            close(fds[0]);
            dup2(fds[1], STDOUT_FILENO);
            if (how.capture_errors) {
                dup2(fds[1], STDERR_FILENO);
            }
            close(fds[1]);
        }
        if (how.display.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", how.display.c_str(), 1);
        }
        // The compositor of whoever runs the probe is not the child's: only one the environment names.
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& setting : how.environment) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        auto args = c_argv(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (how.capture_output) {
        close(fds[1]);
        output_fd_ = fds[0];
        // Read as it comes, never waiting for more.
        fcntl(output_fd_, F_SETFL, fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
    }
    if (pid_ < 0) {
        close_fd(output_fd_);
        throw std::runtime_error("fork failed");
    }
}

process::~process() {
    if (!status_) {
        end_child(pid_, group_);
    } else if (group_) {
        end_group(pid_);
    }
    close_fd(output_fd_);
}

void process::drain() {
    if (output_fd_ == -1) {
        return;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(output_fd_, buffer, sizeof buffer);
        if (got > 0) {
            output_.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            if (got == 0) {
                close_fd(output_fd_);  // every writer has gone: all of it is here
            }
            return;
        }
    }
}

std::optional<int> process::wait_for_exit(clock::duration bound) {
    const auto deadline = clock::now() + bound;
    while (!status_) {
        drain();
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            status_ = status;
            peak_rss_kib_ = usage.ru_maxrss;
            cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            break;
        }
        if (clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    drain();
    return status_;
}

std::string process::output() {
    drain();
    return output_;
}

cpu_hogs::cpu_hogs(int count) {
    const pid_t parent = getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            die_with_parent(parent);
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        pids_.push_back(pid);
    }
}

cpu_hogs::~cpu_hogs() {
    for (const pid_t pid : pids_) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

void cpu_hogs::stop() const {
    for (const pid_t pid : pids_) {
        kill(pid, SIGSTOP);
    }
}

void cpu_hogs::resume() const {
    for (const pid_t pid : pids_) {
        kill(pid, SIGCONT);
    }
}

hold_up::~hold_up() {
    if (holding_) {
        kill(pid_, SIGCONT);
    }
}

void hold_up::begin() {
    if (begun_) {
        return;
    }
    kill(pid_, SIGSTOP);
    begun_ = holding_ = true;
    stopped_at_ = clock::now();
    resume_at_ = stopped_at_ + length_;
}

void hold_up::update() {
    if (holding_ && clock::now() >= resume_at_) {
        kill(pid_, SIGCONT);
        resumed_at_ = clock::now();
        holding_ = false;
    }
}

clock::duration hold_up::held() const {
    if (!begun_) {
        return {};
    }
    return (holding_ ? clock::now() : resumed_at_) - stopped_at_;
}

std::string read_line(int fd, clock::duration bound) {
    std::string line;
    const auto deadline = clock::now() + bound;
    while (clock::now() < deadline) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

int shell_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace probe
