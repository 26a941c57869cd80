// The examples layer: the library's own examples (examples/ in its tarball,
// built with the library as combsweep is: tests/examples/CMakeLists.txt), a
// test suite that nobody here wrote, each run twice with the same keys and
// pointer: with the library's windowed X11 driver on Xvfb, and with our
// Wayland port on a headless sway whose output is the example's screen. After
// each step of a table (the keys an example asks for, in turn, or the pointer
// moved), once the picture has changed and stands still, it is taken on each;
// the Wayland one must be the X11 one, pixel for pixel, but where the example
// names its driver; and each ends with the same status.
//
// The table is chosen for what each example shows: exhello a palette at 8
// bits and text; extruec the colours at each depth (8, 15, 16, 24 and 32
// bits); exbitmap a picture loaded from a file, with its own palette;
// exkeys readkey()'s codes, a key with Shift held (key_shifts), and keys held
// together (key[]), in its log at the left (its grid names the keys as each
// driver does); exgui the GUI, its focus moved by keys, and the library's
// mouse sprite; exmouse the pointer's position, and the sprite, the library's
// and one of its own, drawn where it is. Animated examples (exflame, exstars,
// exscroll) show a different moment on each run and are not in it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <X11/keysym.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "picture.h"
#include "png_file.h"
#include "process.h"
#include "scratch_dir.h"
#include "wayland.h"
#include "wayland_pointer.h"
#include "window.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

using picture = std::vector<std::uint32_t>;

// A key, as XTEST sends it on X11 and as the probe's keyboard sends it on Wayland.
struct key {
    KeySym x11;
    unsigned evdev;  // linux/input-event-codes.h
};

constexpr key escape{XK_Escape, 1};
constexpr key space{XK_space, 57};
constexpr key tab{XK_Tab, 15};
constexpr key letter_a{XK_a, 30};
constexpr key left_shift{XK_Shift_L, 42};
constexpr key f6{XK_F6, 64};
constexpr key digit_1{XK_1, 2};
constexpr key digit_3{XK_3, 4};

// One step of an example's run: the keys pressed (in this order, and let go in the other: Shift
// and A together; a single key pressed and let go), or the pointer moved to (x, y) of the window,
// then the picture it shows. With `hold`, the picture is taken while the keys are still down (the
// example shows what key[] says). The last step ends the example: no picture.
struct step {
    std::vector<key> keys;
    int pointer_x = -1;
    int pointer_y = -1;
    bool hold = false;
};

struct example_case {
    const char* name;
    int width;
    int height;
    int driver_rows;  // the top rows, where the example names its driver: told apart by design
    std::vector<step> steps;
    std::vector<std::string> arguments = {};
    // The columns compared, from the left (0: all): right of them, the example may name the keys
    // as the driver does (X11 by their keysyms, Wayland by the library's names).
    int compared_columns = 0;
};

void PrintTo(const example_case& c, std::ostream* out) {
    *out << c.name;
}

// The pixels as 0xRRGGBB, whatever the fourth byte held.
picture opaque(picture pixels) {
    std::transform(pixels.begin(), pixels.end(), pixels.begin(), [](std::uint32_t value) { return value & 0xFFFFFFU; });
    return pixels;
}

// A port the example runs on: started, looked at, given keys and the pointer.
class port {
public:
    virtual ~port() = default;
    // Starts the example at `path`.
    virtual void start(const std::string& path, const std::vector<std::string>& arguments) = 0;
    // The window's pixels as 0xRRGGBB, nothing if they cannot be had (yet).
    virtual std::optional<picture> look() = 0;
    virtual void key_event(const key& which, bool down) = 0;
    virtual void move_pointer(int x, int y) = 0;
    virtual probe::process& program() = 0;
};

// The library's windowed X11 driver on an Xvfb of its own: the examples ask for GFX_AUTODETECT,
// which the X11 driver takes as fullscreen, so a configuration of the library's (allegro.cfg in the
// directory that ALLEGRO names) gives them the windowed driver.
class x11_port : public port {
public:
    explicit x11_port(const example_case& c)
        : server_(24), display_(server_.display_name()), config_("examples-x11"), case_(c) {
        std::ofstream(config_ / "allegro.cfg") << "[graphics]\ngfx_card = XWIN\n";
    }
    void start(const std::string& path, const std::vector<std::string>& arguments) override {
        probe::launch how;
        how.display = server_.display_name();
        how.environment = {"ALLEGRO=" + config_.path().string()};
        how.capture_output = true;
        how.capture_errors = true;
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = std::make_unique<probe::process>(argv, how);
        window_ =
            probe::find_window_sized(display_.get(), case_.name, case_.width, case_.height, probe::clock::now() + 60s);
        if (window_) {
            probe::focus(display_.get(), *window_);
        }
    }
    std::optional<picture> look() override {
        if (!window_) {
            return std::nullopt;
        }
        return opaque(probe::read_area(display_.get(), *window_, case_.width, case_.height));
    }
    void key_event(const key& which, bool down) override { probe::send_key(display_.get(), which.x11, down); }
    void move_pointer(int x, int y) override {
        // The window shows at the screen's corner: before it does, the screen's (x, y) is the same.
        XWarpPointer(display_.get(), None, window_ ? *window_ : DefaultRootWindow(display_.get()), 0, 0, 0, 0, x, y);
        XFlush(display_.get());
    }
    probe::process& program() override { return *program_; }

private:
    probe::xvfb server_;
    probe::connection display_;
    scratch_dir config_;
    example_case case_;
    std::unique_ptr<probe::process> program_;
    std::optional<Window> window_;
};

// Our Wayland port on a headless sway whose output is the example's size: GFX_AUTODETECT gives it
// the port's fullscreen window, which fills the output as the X11 window is filled. The compositor's
// own cursor is drawn into the output that the pictures are taken of, and an X server's never is:
// sway hides it once the pointer stands still.
class wayland_port : public port {
public:
    explicit wayland_port(const example_case& c)
        : session_(c.width, c.height, {"seat seat0 hide_cursor 100"}), keyboard_(session_), pointer_(session_) {}
    void start(const std::string& path, const std::vector<std::string>& arguments) override {
        probe::launch how;
        how.environment = session_.environment();
        how.capture_output = true;
        how.capture_errors = true;
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = std::make_unique<probe::process>(argv, how);
    }
    std::optional<picture> look() override {
        auto shown = session_.screenshot();
        if (!shown) {
            return std::nullopt;
        }
        return opaque(std::move(*shown));
    }
    void key_event(const key& which, bool down) override { keyboard_.key(which.evdev, down); }
    void move_pointer(int x, int y) override { pointer_.move_to(x, y); }
    probe::process& program() override { return *program_; }

private:
    probe::wayland_session session_;
    probe::virtual_keyboard keyboard_;
    probe::virtual_pointer pointer_;
    std::unique_ptr<probe::process> program_;
};

// The picture once it differs from `before` (unless that is empty) and then stands still for four
// looks in a row, 400 ms (longer than sway shows its cursor after the pointer moves); nothing after
// the bound.
std::optional<picture> next_picture(port& on, const picture& before) {
    std::optional<picture> last;
    int same = 0;
    std::optional<picture> settled;
    probe::poll_until(
        probe::clock::now() + 30s,
        [&] {
            auto now = on.look();
            if (!now || (!before.empty() && *now == before)) {
                same = 0;
                last.reset();
                return false;
            }
            same = (last && *last == *now) ? same + 1 : 0;
            last = std::move(now);
            if (same >= 4) {
                settled = last;
                return true;
            }
            return false;
        },
        100ms);
    return settled;
}

// What one run of an example came to: its pictures, step by step, and how it ended.
struct run_result {
    std::vector<picture> pictures;
    std::optional<int> status;
    std::string output;
};

run_result run_example(port& on, const example_case& c, const std::string& path) {
    run_result result;
    // Whatever shows before the example does (sway's background; nothing on X11, whose picture is
    // the example's window) is not its first picture.
    const picture background = on.look().value_or(picture{});
    // The pointer stands in the middle of the window as it opens, on each port: where it is, and
    // where X11's driver, which is told where it is once it moves, has it until then.
    on.move_pointer(c.width / 2, c.height / 2);
    on.start(path, c.arguments);
    auto first = next_picture(on, background);
    if (!first) {
        result.output = on.program().output();
        return result;
    }
    result.pictures.push_back(*first);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const step& s = c.steps[i];
        if (s.pointer_x >= 0) {
            on.move_pointer(s.pointer_x, s.pointer_y);
        }
        for (const key& k : s.keys) {
            on.key_event(k, true);
            std::this_thread::sleep_for(80ms);
        }
        const auto release = [&] {
            for (auto k = s.keys.rbegin(); k != s.keys.rend(); ++k) {
                on.key_event(*k, false);
                std::this_thread::sleep_for(20ms);
            }
        };
        if (!s.hold) {
            release();
        }
        if (i + 1 < c.steps.size()) {
            auto shown = next_picture(on, result.pictures.back());
            if (!shown) {
                break;
            }
            result.pictures.push_back(*shown);
        }
        if (s.hold) {
            release();
        }
    }
    result.status = on.program().wait_for_exit(30s);
    result.output = on.program().output();
    return result;
}

// How many pixels of `got` and `want` differ where the example's pictures are compared: below its
// driver's rows, left of its compared columns.
long differences(const picture& got, const picture& want, const example_case& c) {
    const int columns = c.compared_columns > 0 ? c.compared_columns : c.width;
    long differ = 0;
    for (int y = c.driver_rows; y < c.height; ++y) {
        for (int x = 0; x < columns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + x;
            differ += got[i] != want[i] ? 1 : 0;
        }
    }
    return differ;
}

// Keeps `shown` as NAME.png in the working directory (the build's tests/), to be looked at when a
// picture differs.
void keep(const picture& shown, int width, const std::string& name) {
    probe::rgb_image image;
    image.width = width;
    image.height = static_cast<int>(shown.size()) / width;
    for (const std::uint32_t value : shown) {
        image.rgb.push_back(static_cast<std::uint8_t>(value >> 16));
        image.rgb.push_back(static_cast<std::uint8_t>(value >> 8));
        image.rgb.push_back(static_cast<std::uint8_t>(value));
    }
    probe::write_png(name + ".png", image);
}

class examples : public testing::TestWithParam<example_case> {
protected:
    void SetUp() override {
        if (const std::string why = probe::wayland_session_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

TEST_P(examples, behave_on_wayland_as_with_the_x11_driver) {
    const example_case& c = GetParam();
    const std::string path = std::string(COMBSWEEP_EXAMPLES) + "/" + c.name;

    run_result on_x11;
    {
        x11_port x11(c);
        on_x11 = run_example(x11, c, path);
    }
    run_result on_wayland;
    {
        wayland_port wayland(c);
        on_wayland = run_example(wayland, c, path);
    }

    ASSERT_EQ(on_x11.pictures.size(), c.steps.size()) << "on X11, the steps did not all show: " << on_x11.output;
    ASSERT_EQ(on_wayland.pictures.size(), c.steps.size())
        << "on Wayland, " << on_wayland.pictures.size() << " of " << c.steps.size()
        << " pictures showed: " << on_wayland.output;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const long differ = differences(on_wayland.pictures[i], on_x11.pictures[i], c);
        EXPECT_EQ(differ, 0) << "picture " << i << " of " << c.name << " differs from X11's (kept as " << c.name << "-"
                             << i << "-{x11,wayland}.png)";
        if (differ != 0) {
            const std::string kept = std::string(c.name) + "-" + std::to_string(i);
            keep(on_x11.pictures[i], c.width, kept + "-x11");
            keep(on_wayland.pictures[i], c.width, kept + "-wayland");
        }
    }
    ASSERT_TRUE(on_x11.status && WIFEXITED(*on_x11.status)) << on_x11.output;
    ASSERT_TRUE(on_wayland.status && WIFEXITED(*on_wayland.status)) << on_wayland.output;
    EXPECT_EQ(WEXITSTATUS(*on_wayland.status), WEXITSTATUS(*on_x11.status));
}

INSTANTIATE_TEST_SUITE_P(
    of_the_library, examples,
    testing::Values(
        example_case{"exhello", 320, 200, 0, {step{{escape}}}},
        example_case{
            "extruec", 640, 480, 0, {step{{space}}, step{{space}}, step{{space}}, step{{space}}, step{{space}}}},
        example_case{"exbitmap", 320, 200, 0, {step{{escape}}}, {std::string(COMBSWEEP_EXAMPLES) + "/mysha.pcx"}},
        example_case{"exkeys",
                     640,
                     480,
                     24,
                     {step{{letter_a}}, step{{escape}}, step{{letter_a}}, step{{escape}}, step{{letter_a}},
                      step{{escape}}, step{{left_shift, letter_a}}, step{{escape}}, step{{f6}},
                      step{{digit_1, digit_3}, -1, -1, true}, step{{escape}}},
                     {},
                     336},
        example_case{"exgui", 640, 480, 0, {step{{tab}}, step{{tab}}, step{{escape}}}},
        example_case{"exmouse",
                     320,
                     200,
                     24,
                     {step{{}, 100, 50}, step{{space}}, step{{}, 200, 150}, step{{space}}, step{{escape}}}}),
    [](const testing::TestParamInfo<example_case>& info) { return std::string(info.param.name); });

}  // namespace
