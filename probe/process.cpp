#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace probe {
namespace {

// Closes a file descriptor unless it is -1.
void close_fd(int& fd) {
    if (fd != -1) {
        close(fd);
        fd = -1;
    }
}

// Kills a child and reaps it, giving it a moment to go on SIGTERM first.
void end_child(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const auto deadline = clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

process::process(const std::vector<std::string>& argv, const launch& how) {
    int fds[2] = {-1, -1};
    if (how.capture_output && pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        die_with_parent(parent);
        if (how.new_session) {
            setsid();
        }
        if (how.silent) {
            const int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd != -1) {
                dup2(null_fd, STDOUT_FILENO);
                dup2(null_fd, STDERR_FILENO);
                close(null_fd);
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
    }
    if (pid_ < 0) {
        close_fd(output_fd_);
        throw std::runtime_error("fork failed");
    }
}

process::~process() {
    if (!status_) {
        end_child(pid_);
    }
    close_fd(output_fd_);
}

std::optional<int> process::wait_for_exit(clock::duration bound) {
    const auto deadline = clock::now() + bound;
    while (!status_) {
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
    return status_;
}

std::string process::output() const {
    std::string text;
    if (output_fd_ == -1) {
        return text;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(output_fd_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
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

}  // namespace probe
