/*
 * Starts weston as a client of a private 24-bit Xvfb, then polls weston's log until it names the X
 * display to hand to programs. The log lives in a fresh runtime directory, which must outlast
 * weston and is removed after it. Startup either leaves a display name set or cleans up and
 * throws.
 */
#include "xwayland.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace probe {
namespace {

// The X display that weston's log says it listens on, or "".
std::string display_in_log(const std::string& log) {
    // A log not yet created yields no lines, so the caller simply polls again.
    std::ifstream in(log);
    const std::string mark = "xserver listening on display ";
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(mark);
        if (at != std::string::npos) {
            // A line ending in "display :1" gives ":1".
            return line.substr(at + mark.size());
        }
    }
    return "";
}

}  // namespace

xwayland::xwayland() : host_(24, 1024, 768) {
    char pattern[] = "/tmp/combsweep-weston.XXXXXX";  // mkdtemp makes it mode 700, as XDG_RUNTIME_DIR must be
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a runtime directory for weston");
    }
    runtime_dir_ = pattern;
    const std::string log = runtime_dir_ + "/weston.log";
    launch how;
    how.display = host_.display_name();
    how.silent = true;
    how.environment = {"XDG_RUNTIME_DIR=" + runtime_dir_, "WAYLAND_DISPLAY="};
    try {
        compositor_ = std::make_unique<process>(
            std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman", "--width=800",
                                     "--height=600", "--xwayland", "--idle-time=0", "--no-config",
                                     "--socket=wayland-combsweep", "--log=" + log},
            how);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the directory is removed
        // here.
        std::filesystem::remove_all(runtime_dir_);
        throw;
    }
    poll_until(clock::now() + std::chrono::seconds(30), [&] {
        name_ = display_in_log(log);
        // The zero bound only checks whether weston has already ended, which stops the polling
        // early.
        return !name_.empty() || compositor_->wait_for_exit(clock::duration::zero());
    });
    if (name_.empty()) {
        compositor_.reset();
        std::filesystem::remove_all(runtime_dir_);
        throw std::runtime_error("weston did not start an X server");
    }
}

xwayland::~xwayland() {
    // weston ends before its directory goes; host_, destroyed after this body, outlives it.
    compositor_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
}

}  // namespace probe
