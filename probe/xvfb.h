// A private X server for the probe: Xvfb on a display number it picks itself.
#pragma once

#include <memory>
#include <string>

#include "process.h"

namespace probe {

// An X server of our own, started with -displayfd; ended with the object.
class xvfb {
public:
    // Starts Xvfb with one screen of `depth` bits; throws std::runtime_error on failure.
    explicit xvfb(int depth, int screen_width = 800, int screen_height = 600);
    xvfb(const xvfb&) = delete;
    xvfb& operator=(const xvfb&) = delete;

    const std::string& display_name() const { return name_; }
    // Ends the server now, as a display that goes away does.
    void stop() { server_.reset(); }

private:
    std::unique_ptr<process> server_;
    std::string name_;
};

}  // namespace probe
