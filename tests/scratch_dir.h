// A directory of a test's own under /tmp, made empty with the object and
// removed with everything in it when the object goes, however the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class scratch_dir {
public:
    // Makes /tmp/combsweep-NAME.XXXXXX (mode 700); throws std::runtime_error if it cannot.
    explicit scratch_dir(const std::string& name) {
        std::string pattern = "/tmp/combsweep-" + name + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a directory " + pattern);
        }
        path_ = pattern;
    }
    ~scratch_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside it.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
