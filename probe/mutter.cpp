#include "mutter.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace probe {

namespace {

constexpr const char* socket_name = "combsweep-mutter";

// mutter's window on its X server, the one window there that shows at `width` x `height` (it is
// named by _NET_WM_NAME alone); nothing if there is none.
std::optional<Window> output_window(Display* display, int width, int height) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.width == width && attributes.height == height) {
            found = children[i];
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

std::string mutter_session_missing() {
    for (const char* tool : {"/usr/bin/mutter", "/usr/bin/dbus-run-session", "/usr/bin/Xvfb"}) {
        if (access(tool, X_OK) != 0) {
            return std::string(tool) + " is not here (Debian's packages mutter, dbus-daemon and xvfb)";
        }
    }
    return "";
}

mutter_session::mutter_session(int width, int height, int scale) : width_(width), height_(height) {
    std::string pattern = "/tmp/combsweep-mutter.XXXXXX";  // mkdtemp makes it mode 700, as XDG_RUNTIME_DIR must be
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a runtime directory for mutter");
    }
    dir_ = pattern;
    // Room beside mutter's window, where the pointer is kept: mutter draws its cursor into its
    // output only while the pointer is over it.
    server_ = std::make_unique<xvfb>(24, width + 64, height + 64);
    display_ = std::make_unique<connection>(server_->display_name());
    XWarpPointer(display_->get(), None, DefaultRootWindow(display_->get()), 0, 0, 0, 0, width + 32, height + 32);
    XFlush(display_->get());

    // Its settings from a file of its own, not the dconf of whoever runs it: workspaces fixed in
    // number, as they are where no GNOME Shell adds them.
    std::filesystem::create_directories(dir_ + "/config/glib-2.0/settings");
    std::ofstream(dir_ + "/config/glib-2.0/settings/keyfile") << "[org/gnome/mutter]\ndynamic-workspaces=false\n";

    launch how;
    how.new_session = true;
    how.display = server_->display_name();
    how.output_file = dir_ + "/mutter.log";
    how.environment = {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=", "HOME=" + dir_,
                       "XDG_CONFIG_HOME=" + dir_ + "/config", "GSETTINGS_BACKEND=keyfile",
                       // The nested backend's monitor: its size in pixels, and its scale.
                       "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height),
                       "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(scale)};
    mutter_ =
        std::make_unique<process>(std::vector<std::string>{"dbus-run-session", "--", "mutter", "--nested", "--wayland",
                                                           "--no-x11", "--wayland-display=" + std::string(socket_name)},
                                  how);
    const std::string socket = dir_ + "/" + socket_name;
    struct stat seen {};
    std::optional<Window> window;
    const bool started = poll_until(
        clock::now() + std::chrono::seconds(60),
        [&] {
            window = output_window(display_->get(), width, height);
            return window && stat(socket.c_str(), &seen) == 0;
        },
        std::chrono::milliseconds(20));
    if (!started) {
        mutter_.reset();
        std::ifstream log(dir_ + "/mutter.log");
        const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        throw std::runtime_error("nested mutter showed no window of " + std::to_string(width) + "x" +
                                 std::to_string(height) +
                                 " or made no socket within 60 s; it said: " + said.substr(0, 2000));
    }
    output_ = *window;
    // Its first frames are black, before it draws its desktop's background: ready once that shows
    // in its middle, which no window covers yet.
    poll_until(
        clock::now() + std::chrono::seconds(30),
        [&] {
            const std::vector<std::uint32_t> middle = read_area(display_->get(), output_, width_, height_);
            return middle[static_cast<std::size_t>(height_ / 2) * static_cast<std::size_t>(width_) +
                          static_cast<std::size_t>(width_ / 2)] != 0;
        },
        std::chrono::milliseconds(20));
}

mutter_session::~mutter_session() {
    mutter_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> mutter_session::environment() const {
    return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + std::string(socket_name)};
}

rgb_image mutter_session::screenshot() const {
    rgb_image shot;
    shot.width = width_;
    shot.height = height_;
    for (const std::uint32_t value : read_area(display_->get(), output_, width_, height_)) {
        shot.rgb.push_back(static_cast<std::uint8_t>(value >> 16));
        shot.rgb.push_back(static_cast<std::uint8_t>(value >> 8));
        shot.rgb.push_back(static_cast<std::uint8_t>(value));
    }
    return shot;
}

void mutter_session::key(KeySym key, bool down) const {
    // mutter's window has the X server's focus, and gives the keys to the Wayland window it
    // has given the keyboard; the pointer stays off its window.
    XSetInputFocus(display_->get(), output_, RevertToParent, CurrentTime);
    send_key(display_->get(), key, down);
}

}  // namespace probe
