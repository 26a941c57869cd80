#include "xvfb.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace probe {

xvfb::xvfb(int depth, int screen_width, int screen_height) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the write end is for Xvfb
    const std::string screen =
        std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x" + std::to_string(depth);
    launch how;
    how.silent = true;
    try {
        server_ =
            std::make_unique<process>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                               "0", screen, "-nolisten", "tcp", "-noreset"},
                                      how);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it accepts clients.
    const std::string number = read_line(fds[0], std::chrono::seconds(30));
    close(fds[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start (depth " + std::to_string(depth) + ")");
    }
    name_ = ":" + number;
}

}  // namespace probe
