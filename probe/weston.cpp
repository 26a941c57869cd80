/*
 * Runs weston as a child process in a temporary directory that holds its socket, its log and its
 * screenshots. The constructor returns once the socket exists, and clients reach it through the
 * variables environment() gives. A screenshot is taken by a second program, run as such a client,
 * whose PNG file is then read back.
 */
#include "weston.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace probe {
namespace {

// One fixed name serves any number of sessions, as each has a directory of its own.
constexpr const char* socket_name = "wayland-combsweep";

}  // namespace

std::string weston_session_missing() {
    for (const char* tool : {"/usr/bin/weston", "/usr/bin/weston-screenshooter"}) {
        if (access(tool, X_OK) != 0) {
            return std::string(tool) + " is not here (Debian's package weston)";
        }
    }
    return "";
}

weston_session::weston_session(int width, int height, int scale) {
    // mkdtemp writes the chosen name over the X's in place, so this must be a modifiable string.
    std::string pattern = "/tmp/combsweep-weston.XXXXXX";  // mkdtemp makes it mode 700, as XDG_RUNTIME_DIR must be
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a runtime directory for weston");
    }
    dir_ = pattern;
    launch how;
    how.new_session = true;
    how.output_file = dir_ + "/weston.log";
    how.environment = {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY="};
    // --debug lets the screenshooter take the output, as weston allows it no client otherwise.
    weston_ = std::make_unique<process>(
        std::vector<std::string>{"weston", "--backend=headless-backend.so", "--use-pixman", "--no-config",
                                 "--idle-time=0", "--debug", "--socket=" + std::string(socket_name),
                                 "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                 "--scale=" + std::to_string(scale)},
        how);
    const std::string socket = dir_ + "/" + socket_name;
    struct stat seen {};
    if (!poll_until(clock::now() + std::chrono::seconds(30), [&] { return stat(socket.c_str(), &seen) == 0; })) {
        // The destructor does not run when the constructor throws, so the process and the
        // directory are cleared here.
        weston_.reset();
        std::filesystem::remove_all(dir_);
        throw std::runtime_error("headless weston made no socket within 30 s");
    }
}

weston_session::~weston_session() {
    // The compositor ends before its directory is deleted; the error_code overload then keeps a
    // failed removal from throwing out of the destructor.
    weston_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> weston_session::environment() const {
    return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + std::string(socket_name)};
}

std::optional<rgb_image> weston_session::screenshot() const {
    // The screenshooter saves its file in the folder it runs in, named for the moment.
    const std::string folder = dir_ + "/screenshot";
    // Emptied before each shot, so a PNG found afterwards is this shot's and not an earlier one.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directory(folder, ignored);
    launch how;
    how.silent = true;
    how.environment = environment();
    // The folder travels as $1, so the shell never parses its name. exec puts the screenshooter in
    // the shell's place, so the status is its own; a failed cd gives a nonzero status too.
    process shooter({"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", folder}, how);
    const auto status = shooter.wait_for_exit(std::chrono::seconds(30));
    if (!status || *status != 0) {
        return std::nullopt;
    }
    // If the folder cannot be opened, the iterator equals the end and the result is nothing.
    const std::filesystem::directory_iterator files(folder, ignored);
    const auto shot =
        std::find_if(begin(files), end(files), [](const auto& entry) { return entry.path().extension() == ".png"; });
    if (shot == end(files)) {
        return std::nullopt;
    }
    return read_png(shot->path().string());
}

}  // namespace probe
