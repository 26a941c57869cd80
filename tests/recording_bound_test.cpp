// A recording whose bound has passed before its first picture: no frames, not
// finished, and nothing read from frames that were never taken.
#include <gtest/gtest.h>

#include <unistd.h>

#include "recording.h"
#include "window.h"
#include "xvfb.h"

namespace {

TEST(recording_bound, passed_before_the_first_picture_leaves_an_unfinished_recording_without_frames) {
    const probe::xvfb server(24);
    const probe::connection x(server.display_name());
    probe::recording_options how;
    how.bound = probe::clock::duration::zero();
    // Nothing is held up (no row to hold up at), so the process named is never signalled.
    const probe::recording recorded = probe::record_sweep(x.get(), DefaultRootWindow(x.get()), getpid(), how);
    EXPECT_TRUE(recorded.frames.empty());
    EXPECT_TRUE(recorded.last_rgb.empty());
    EXPECT_FALSE(recorded.finished);
    EXPECT_EQ(recorded.pictures_taken, 0);
}

}  // namespace
