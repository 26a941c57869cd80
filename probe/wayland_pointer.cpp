/*
 * Moves a mouse on a compositor's seat as a Wayland client with a connection of its own. The
 * constructor connects to the session's socket, collects the seat and the pointer manager from the
 * registry, and creates the pointer from both. Calls end in a roundtrip, so the compositor has
 * handled the requests when they return.
 */
#include "wayland_pointer.h"

#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace probe {

// The connection and the objects made on it; width and height are the output's size, read once at
// construction and sent as the extent of each move.
struct virtual_pointer::state {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    int width = 0;
    int height = 0;
};

namespace {

// What the registry offers that the pointer needs.
struct globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

// Runs once for each global the compositor announces, during the constructor's first roundtrip.
// The first seat is kept if there are several; other interfaces are passed over.
void global_added(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* s = static_cast<globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && s->seat == nullptr) {
        s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        s->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

// Nothing to do here, but the listener table needs a handler in this slot.
void global_removed(void*, wl_registry*, uint32_t) {
}

const wl_registry_listener registry_listener = {global_added, global_removed};

}  // namespace

virtual_pointer::virtual_pointer(const wayland_session& session) : state_(std::make_unique<state>()) {
    const std::string path = session.socket();
    state_->width = session.output_width();
    state_->height = session.output_height();
    state_->display = wl_display_connect(path.c_str());
    if (state_->display == nullptr) {
        throw std::runtime_error("cannot connect to " + path);
    }
    globals found;
    wl_registry* registry = wl_display_get_registry(state_->display);
    wl_registry_add_listener(registry, &registry_listener, &found);
    // The registry's events are dispatched in here, so `found` is filled only once this returns.
    wl_display_roundtrip(state_->display);
    wl_registry_destroy(registry);
    state_->seat = found.seat;
    state_->manager = found.manager;
    if (state_->seat == nullptr || state_->manager == nullptr) {
        wl_display_disconnect(state_->display);
        throw std::runtime_error("the compositor offers no seat or no virtual pointer");
    }
    state_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(state_->manager, state_->seat);
    wl_display_roundtrip(state_->display);
}

virtual_pointer::~virtual_pointer() {
    // Objects go before the connection they live on, and the roundtrip gets these requests handled
    // before the disconnect.
    zwlr_virtual_pointer_v1_destroy(state_->pointer);
    zwlr_virtual_pointer_manager_v1_destroy(state_->manager);
    wl_seat_destroy(state_->seat);
    wl_display_roundtrip(state_->display);
    wl_display_disconnect(state_->display);
}

void virtual_pointer::move_to(int x, int y) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
    // The position is sent as a fraction of the extent: 320 of 640 and 240 of 480 is the middle of
    // the output.
    zwlr_virtual_pointer_v1_motion_absolute(state_->pointer, static_cast<uint32_t>(ms), static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y), static_cast<uint32_t>(state_->width),
                                            static_cast<uint32_t>(state_->height));
    zwlr_virtual_pointer_v1_frame(state_->pointer);
    wl_display_roundtrip(state_->display);
}

}  // namespace probe
