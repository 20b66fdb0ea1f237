#pragma once
// Running the game's program (or any command line) from a test and keeping what it printed.
#include <string>

namespace dh::test {

struct CommandResult {
  int code = -1;       // the exit status; -1 when the command could not start or did not exit normally
  std::string output;  // stdout and stderr together, in the order written
};

// Runs `commandLine` through the shell with stderr folded into stdout and waits for it to end.
CommandResult RunCommand(const std::string& commandLine);

// The game's program in this build folder, quoted for the shell, followed by `args`.
std::string ProgramLine(const std::string& args);

}  // namespace dh::test
