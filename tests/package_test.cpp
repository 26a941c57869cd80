// The Debian package, built by scripts/package from a clean clone: what it
// holds and where, for which architecture, that the desktop files in it
// validate, and that the packaged program, unpacked into a scratch root (never
// installed), draws the exact picture and ends with status 0 on Escape. A
// package for another architecture (COMBSWEEP_PACKAGE_ARCH, in
// COMBSWEEP_PACKAGE_DIR) is checked alike, its program run under an emulator
// (tests/program_command.h).
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "process.h"
#include "program_command.h"
#include "scratch_dir.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "wayland.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

struct command_result {
    bool ok = false;
    std::string output;
};

// Runs `argv` with `environment` and waits for it, up to `bound`.
command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   probe::clock::duration bound = 120s) {
    probe::launch how;
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = environment;
    probe::process command(argv, how);
    const auto status = command.wait_for_exit(bound);
    return {status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0, command.output()};
}

// The value of environment variable `name`, or `otherwise`.
std::string setting(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

// What an ELF file's header says of the machine it runs on.
struct elf_machine {
    unsigned char elf_class = 0;  // ELFCLASS32 or ELFCLASS64
    unsigned machine = 0;         // EM_X86_64, EM_AARCH64, EM_ARM
    unsigned flags = 0;
};

// The header of the ELF file at `path` (little-endian, as every architecture here is).
elf_machine read_elf_machine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[64] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    elf_machine read;
    if (in.gcount() < 52 || std::memcmp(header, ELFMAG, SELFMAG) != 0) {
        return read;
    }
    read.elf_class = header[EI_CLASS];
    read.machine = header[18] | (header[19] << 8);  // e_machine
    const int flags_at = read.elf_class == ELFCLASS64 ? 48 : 36;
    for (int i = 3; i >= 0; --i) {
        read.flags = (read.flags << 8) | header[flags_at + i];
    }
    return read;
}

class package : public testing::Test {
protected:
    // The package that the set-up (tests/package_build.sh) made and unpacked.
    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            if (entry.path().extension() == ".deb") {
                deb_ = entry.path();
            }
        }
        ASSERT_FALSE(deb_.empty()) << "no package in " << dir();
    }

    static std::string dir() { return setting("COMBSWEEP_PACKAGE_DIR", COMBSWEEP_PACKAGE_DIR); }
    static std::string arch() { return setting("COMBSWEEP_PACKAGE_ARCH", "amd64"); }
    static std::string root() { return dir() + "/root"; }
    std::string deb_;
};

TEST_F(package, is_named_for_its_version_and_holds_each_file_at_its_place) {
    EXPECT_EQ(std::filesystem::path(deb_).filename(),
              std::string("combsweep_") + COMBSWEEP_VERSION + "_" + arch() + ".deb");
    const auto listing = run({"dpkg-deb", "-c", deb_});
    ASSERT_TRUE(listing.ok) << listing.output;
    for (const char* path :
         {"./usr/bin/combsweep", "./usr/share/applications/combsweep.desktop",
          "./usr/share/icons/hicolor/scalable/apps/combsweep.svg", "./usr/share/icons/hicolor/48x48/apps/combsweep.png",
          "./usr/share/icons/hicolor/64x64/apps/combsweep.png", "./usr/share/icons/hicolor/128x128/apps/combsweep.png",
          "./usr/share/icons/hicolor/256x256/apps/combsweep.png",
          "./usr/share/metainfo/org.combsweep.combsweep.metainfo.xml", "./usr/share/man/man1/combsweep.1.gz",
          "./usr/share/doc/combsweep/copyright"}) {
        EXPECT_NE(listing.output.find(std::string(" ") + path + "\n"), std::string::npos) << path << " is missing";
    }
    const auto fields = run({"dpkg-deb", "-f", deb_, "Architecture", "Depends", "Recommends"});
    EXPECT_NE(fields.output.find("Architecture: " + arch() + "\n"), std::string::npos) << fields.output;
    // Allegro is linked in, with its Wayland port: what it needs, X11 and Wayland's libraries.
    for (const char* library : {"libx11-6", "libwayland-client0", "libwayland-cursor0", "libxkbcommon0"}) {
        EXPECT_NE(fields.output.find(library), std::string::npos) << library << ": " << fields.output;
    }
    EXPECT_EQ(fields.output.find("liballegro"), std::string::npos) << fields.output;
    // libdecor, with a plugin to draw the frame where the compositor draws none: Debian 13's gtk
    // one first, then the cairo one that Debian 12 has.
    EXPECT_NE(fields.output.find("Recommends: x11-utils, libdecor-0-0, libdecor-0-plugin-1-gtk | "
                                 "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1"),
              std::string::npos)
        << fields.output;
}

TEST_F(package, holds_a_program_for_its_architecture) {
    // Debian's armhf is 32-bit ARM with the hard-float calling convention.
    const std::map<std::string, elf_machine> machines{{"amd64", {ELFCLASS64, EM_X86_64, 0}},
                                                      {"arm64", {ELFCLASS64, EM_AARCH64, 0}},
                                                      {"armhf", {ELFCLASS32, EM_ARM, EF_ARM_ABI_FLOAT_HARD}}};
    ASSERT_EQ(machines.count(arch()), 1U) << "no machine known for " << arch();
    const elf_machine want = machines.at(arch());
    const elf_machine got = read_elf_machine(root() + "/usr/bin/combsweep");
    EXPECT_EQ(got.elf_class, want.elf_class);
    EXPECT_EQ(got.machine, want.machine);
    EXPECT_EQ(got.flags & want.flags, want.flags) << "ELF flags " << std::hex << got.flags;
}

// The package's preinst, run as dpkg runs it on a processor that `uname -m` names: the armhf
// package, which is ARMv7 and later, refuses an ARMv6 one (a Pi 1, Zero or Zero W) in words that
// say what to do instead; every other processor, and every other architecture's package, goes on.
TEST_F(package, refuses_only_an_armv6_processor_for_armhf_saying_so) {
    const std::string preinst = dir() + "/control/preinst";
    ASSERT_TRUE(std::filesystem::exists(preinst)) << "the package has no preinst";
    const scratch_dir bin("preinst");
    for (const char* machine : {"armv6l", "armv7l", "aarch64", "x86_64"}) {
        SCOPED_TRACE(machine);
        std::ofstream(bin / "uname") << "#!/bin/sh\necho " << machine << "\n";
        std::filesystem::permissions(bin / "uname", std::filesystem::perms::owner_all);
        const auto ran = run({"sh", preinst, "install"},
                             {"PATH=" + bin.path().string() + ":/usr/bin:/bin", "DPKG_MAINTSCRIPT_ARCH=" + arch()});
        const bool refuses = arch() == "armhf" && std::string(machine) == "armv6l";
        EXPECT_EQ(ran.ok, !refuses) << ran.output;
        if (refuses) {
            EXPECT_NE(ran.output.find("ARMv7 and later (Raspberry Pi 2, 3, 4, Zero 2)"), std::string::npos)
                << ran.output;
            EXPECT_NE(ran.output.find("scripts/run"), std::string::npos) << ran.output;
        } else {
            EXPECT_EQ(ran.output, "");
        }
    }
}

TEST_F(package, desktop_entry_and_metainfo_validate_as_installed) {
    const auto entry = run({"desktop-file-validate", root() + "/usr/share/applications/combsweep.desktop"});
    EXPECT_TRUE(entry.ok && entry.output.empty()) << entry.output;
    const auto metainfo = run({"appstreamcli", "validate", "--pedantic", "--no-net",
                               root() + "/usr/share/metainfo/org.combsweep.combsweep.metainfo.xml"});
    EXPECT_TRUE(metainfo.ok) << metainfo.output;
}

TEST_F(package, packaged_program_draws_the_exact_picture_and_ends_with_status_0_on_escape) {
    if (const std::string why = cannot_run_program(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const probe::xvfb server(24);
    const auto command = program_command(root() + "/usr/bin/combsweep");
    expect_exact_sweep([&] { return probe::run_sweep(command, server.display_name(), 60s); });
}

// On Wayland itself, in a headless sway with no X server: the same.
TEST_F(package, packaged_program_on_wayland_draws_the_exact_picture_and_ends_with_status_0_on_escape) {
    if (const std::string why = cannot_run_program(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const std::string why = probe::wayland_session_missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const probe::wayland_session session;
    probe::virtual_keyboard keyboard(session);
    probe::wayland_run request;
    request.command = program_command(root() + "/usr/bin/combsweep");
    expect_exact_runs(exact_attempts, [&] {
        const probe::wayland_outcome outcome = probe::run_wayland_sweep(session, keyboard, request);
        probe::judgement judged;
        judged.report = "no picture: " + outcome.output;
        EXPECT_TRUE(outcome.window_found && outcome.finished) << outcome.output;
        if (outcome.window_found && outcome.finished) {
            judged = probe::judge(outcome.pixels, 24);
        }
        expect_exit_status(outcome.status, 0);
        return judged;
    });
}

}  // namespace
