// curbside-levels: generate and validate the shipped level set (see tools/README.md).

#include <string>
#include <vector>

#include "app/curbside-levels/LevelTool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return curb::levels::Run(arguments);
}
