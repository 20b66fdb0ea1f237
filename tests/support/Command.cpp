/*
 * Runs a shell command through a pipe, draining its output before waiting for the exit status.
 */
#include "support/Command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "support/Sim.h"

namespace dh::test {

CommandResult RunCommand(const std::string& commandLine) {
  CommandResult r;
  FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  int status = pclose(p);
  // A shell killed by a signal has no exit status and gives -1; `exit 3` gives 3.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ProgramLine(const std::string& args) { return "'" + Sim::BinaryDir() + "/dreadhouse' " + args; }

}  // namespace dh::test
