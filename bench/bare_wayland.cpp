// bare-wayland: the floor for the benchmark on Wayland. The plainest Wayland
// client that shows a 640x480 window: an XDG toplevel with one shared-memory
// buffer, XRGB8888, holding the one row that combsweep draws first (row 1, the
// right comb, pixel value 10), committed once the compositor lets it be drawn;
// it ends on Escape. Nothing on the same compositor can start, show a row or
// end faster than this.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int width = 640;
constexpr int height = 480;
// The keyboard sends raw evdev key codes, so the key event's code is compared with this directly,
// with no keymap needed.
constexpr unsigned evdev_escape = 1;

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wm_base = nullptr;
wl_seat* seat = nullptr;
wl_keyboard* keyboard = nullptr;
wl_surface* surface = nullptr;
wl_buffer* buffer = nullptr;
// Set by key and read by main's loop. Handlers run inside wl_display_dispatch on main's own
// thread, so a plain bool is enough.
bool done = false;

// The pong has to return the ping's own serial; a compositor may treat a client that doesn't
// answer as hung.
void ping(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wm_base_listener = {ping};

// The descriptor belongs to the client once received, so it is closed here even though the keymap
// goes unread.
void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    close(fd);
}
void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
}
void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
}
void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t code, uint32_t state) {
    // Keeps a true value once set: the release of Escape may arrive in the same dispatch as its
    // press and must not clear it.
    done = done || (code == evdev_escape && state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
}
void repeat_info(void*, wl_keyboard*, int32_t, int32_t) {
}
// libwayland aborts when an event arrives whose listener entry is null, so the events that don't
// matter here still get empty handlers.
const wl_keyboard_listener keyboard_listener = {keymap, enter, leave, key, modifiers, repeat_info};

// The seat may announce its capabilities again whenever they change; the null check keeps it to
// one keyboard and one listener.
void capabilities(void*, wl_seat* s, uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && keyboard == nullptr) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, nullptr);
    }
}
void seat_name(void*, wl_seat*, const char*) {
}
const wl_seat_listener seat_listener = {capabilities, seat_name};

// Runs once for each interface the compositor announces, during main's roundtrip, and binds those
// the window needs. The compositor is bound at version 4 because wl_surface_damage_buffer, used in
// configure, first exists there.
void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(wm_base, &wm_base_listener, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(seat, &seat_listener, nullptr);
    }
}
void global_remove(void*, wl_registry*, uint32_t) {
}
const wl_registry_listener registry_listener = {global, global_remove};

// The first configure: the window is drawn, once.
void configure(void*, xdg_surface* xs, uint32_t serial) {
    // The acknowledgement must come before the commit that answers it. The pixels never change
    // after main fills them, so a later configure can attach the same buffer again without
    // redrawing.
    xdg_surface_ack_configure(xs, serial);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, width, height);
    wl_surface_commit(surface);
}
const xdg_surface_listener surface_listener = {configure};

void toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {
}
void toplevel_close(void*, xdg_toplevel*) {
}
// Bound at version 1: the toplevel's events of later versions never come.
const xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close, nullptr, nullptr};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bare-wayland: cannot connect to a compositor\n");
        return 255;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    // Blocks until the compositor has answered the registry request, so global has run for every
    // interface announced by then. Without it the three pointers checked next would still be null.
    wl_display_roundtrip(display);
    if (compositor == nullptr || shm == nullptr || wm_base == nullptr) {
        std::fprintf(stderr, "bare-wayland: the compositor lacks what a window needs\n");
        return 255;
    }

    // Four bytes a pixel give a stride of 640 * 4 = 2560 bytes and a buffer of 2560 * 480 =
    // 1228800 bytes.
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    const int fd = memfd_create("bare-wayland", MFD_CLOEXEC);
    // A new memfd has length zero; it must be grown before the mapping is touched, or the first
    // write would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return 255;
    }
    // MAP_SHARED lets the compositor, which maps the same descriptor, see what is written here.
    auto* pixels = static_cast<uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (pixels == MAP_FAILED) {
        return 255;
    }
    std::memset(pixels, 0, size);
    for (int k = 0; k < 11; ++k) {
        // The first width skips row 0. For k = 0 the index is 640 + 639 = 1279, which is x 639 of
        // row 1; for k = 10 it is 1079, x 439.
        pixels[width + width - 1 - 20 * k] = 10;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    // configure attaches this global, so it has to exist before the first configure is dispatched.
    buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);

    surface = wl_compositor_create_surface(compositor);
    xdg_surface* xs = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xs, &surface_listener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xs);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, nullptr);
    xdg_toplevel_set_title(toplevel, "bare-wayland");
    xdg_toplevel_set_app_id(toplevel, "bare-wayland");
    // Equal minimum and maximum sizes ask for a fixed window, which suits the single buffer:
    // toplevel_configure ignores any size proposed.
    xdg_toplevel_set_min_size(toplevel, width, height);
    xdg_toplevel_set_max_size(toplevel, width, height);
    // This commit carries no buffer on purpose. It asks for the first configure, and xdg-shell
    // makes it an error to attach a buffer before that has been acknowledged.
    wl_surface_commit(surface);

    // Each dispatch sends the pending requests, waits for events and runs the handlers above; it
    // returns -1 when the connection fails, which also ends the loop.
    while (!done && wl_display_dispatch(display) >= 0) {
    }
    wl_display_disconnect(display);
    return 0;
}
