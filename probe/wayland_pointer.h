// A pointer of the probe's own on a Wayland session's seat (sway's, through
// the virtual-pointer protocol): the seat has a mouse for as long as the
// object lives, and the probe moves it to where on the output it likes.
#pragma once

#include <memory>

#include "wayland.h"

namespace probe {

class virtual_pointer {
public:
    // Throws std::runtime_error if the compositor offers no seat or no virtual pointer.
    explicit virtual_pointer(const wayland_session& session);
    ~virtual_pointer();
    virtual_pointer(const virtual_pointer&) = delete;
    virtual_pointer& operator=(const virtual_pointer&) = delete;

    // Moves the pointer to (x, y) of the session's output, in its pixels.
    void move_to(int x, int y);

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace probe
