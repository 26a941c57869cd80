// The command that starts the program under test: the one this tree built,
// or the one that COMBSWEEP_PROGRAM names (a packaged one, say), run under
// COMBSWEEP_RUN_UNDER when that is set: an emulator (qemu-user), for a
// program built for another architecture, which then finds that
// architecture's libraries where QEMU_LD_PREFIX says.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// The program under test, `built` unless the environment names another.
inline std::string program_under_test(const std::string& built) {
    const char* named = std::getenv("COMBSWEEP_PROGRAM");
    return named != nullptr && *named != '\0' ? named : built;
}

// The emulator that the program runs under, or "" when it runs as it is.
inline std::string emulator_under_test() {
    const char* emulator = std::getenv("COMBSWEEP_RUN_UNDER");
    return emulator != nullptr ? emulator : "";
}

// Why the program under test cannot be run here, or "" when it can: its emulator is missing.
inline std::string cannot_run_program() {
    const std::string emulator = emulator_under_test();
    if (emulator.empty() || access(emulator.c_str(), X_OK) == 0) {
        return "";
    }
    return emulator +
           " is not here, and the program is built for another architecture: install qemu-user-static "
           "(scripts/test does) to run it";
}

// The whole command line: the emulator, if any, then the program.
inline std::vector<std::string> program_command(const std::string& built) {
    std::vector<std::string> command;
    if (!emulator_under_test().empty()) {
        command.push_back(emulator_under_test());
    }
    command.push_back(program_under_test(built));
    return command;
}
