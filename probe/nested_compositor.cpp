#include "nested_compositor.h"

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

constexpr const char* socket_name = "combsweep-nested";

// The compositor's window on its X server, the one window there that shows at `width` x `height`
// (mutter names it by _NET_WM_NAME alone); nothing if there is none.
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

const char* name_of(compositor which) {
    return which == compositor::mutter ? "mutter" : "weston";
}

std::string nested_session_missing(compositor which) {
    const std::vector<std::string> tools =
        which == compositor::mutter
            ? std::vector<std::string>{"/usr/bin/mutter", "/usr/bin/dbus-run-session", "/usr/bin/Xvfb"}
            : std::vector<std::string>{"/usr/bin/weston", "/usr/bin/Xvfb"};
    for (const std::string& tool : tools) {
        if (access(tool.c_str(), X_OK) != 0) {
            return tool + " is not here (Debian's packages " +
                   (which == compositor::mutter ? "mutter, dbus-daemon" : "weston") + " and xvfb)";
        }
    }
    return "";
}

nested_session::nested_session(compositor which, int width, int height, int scale) : width_(width), height_(height) {
    std::string pattern = "/tmp/combsweep-nested.XXXXXX";  // mkdtemp makes it mode 700, as XDG_RUNTIME_DIR must be
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a runtime directory for the nested compositor");
    }
    dir_ = pattern;
    server_ = std::make_unique<xvfb>(24, width, height);
    display_ = std::make_unique<connection>(server_->display_name());

    launch how;
    how.new_session = true;
    how.display = server_->display_name();
    how.output_file = dir_ + "/compositor.log";
    how.environment = {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=", "HOME=" + dir_};
    std::vector<std::string> command;
    if (which == compositor::mutter) {
        // Its settings from a file of its own, not the dconf of whoever runs it: workspaces fixed
        // in number, as they are where no GNOME Shell adds them.
        std::filesystem::create_directories(dir_ + "/config/glib-2.0/settings");
        std::ofstream(dir_ + "/config/glib-2.0/settings/keyfile") << "[org/gnome/mutter]\ndynamic-workspaces=false\n";
        how.environment.insert(how.environment.end(),
                               {"XDG_CONFIG_HOME=" + dir_ + "/config", "GSETTINGS_BACKEND=keyfile",
                                // The nested backend's monitor: its size in pixels, and its scale.
                                "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height),
                                "MUTTER_DEBUG_DUMMY_MONITOR_SCALES=" + std::to_string(scale)});
        command = {"dbus-run-session",
                   "--",
                   "mutter",
                   "--nested",
                   "--wayland",
                   "--no-x11",
                   "--wayland-display=" + std::string(socket_name)};
    } else {
        command = {"weston",
                   "--backend=x11-backend.so",
                   "--use-pixman",
                   "--no-config",
                   "--idle-time=0",
                   "--socket=" + std::string(socket_name),
                   "--width=" + std::to_string(width),
                   "--height=" + std::to_string(height)};
    }
    compositor_ = std::make_unique<process>(command, how);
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
        compositor_.reset();
        std::ifstream log(dir_ + "/compositor.log");
        const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        throw std::runtime_error(std::string("nested ") + name_of(which) + " showed no window of " +
                                 std::to_string(width) + "x" + std::to_string(height) +
                                 " or made no socket within 60 s; it said: " + said.substr(0, 2000));
    }
    output_ = *window;
    // The pointer in the output's bottom right corner, where the compositor draws its cursor,
    // away from where it places a window (weston places one near the pointer).
    XWarpPointer(display_->get(), None, output_, 0, 0, 0, 0, width - 1, height - 1);
    XFlush(display_->get());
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

nested_session::~nested_session() {
    compositor_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> nested_session::environment() const {
    return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + std::string(socket_name)};
}

rgb_image nested_session::screenshot() const {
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

void nested_session::key(KeySym key, bool down) const {
    // The compositor's window has the X server's focus, and gives the keys to the Wayland window
    // it has given the keyboard.
    XSetInputFocus(display_->get(), output_, RevertToParent, CurrentTime);
    send_key(display_->get(), key, down);
}

}  // namespace probe
