#pragma once
// Runs a shell command for a test: its standard output, its standard error
// (through the file `errFile`, which the command line must send it to) and
// its exit code (-1 when it did not exit by itself).

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace curb::apptest {

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

inline Ran RunShell(const std::string& command, const std::filesystem::path& errFile) {
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  ran.err.assign(std::istreambuf_iterator<char>(in), {});
  return ran;
}

}  // namespace curb::apptest
