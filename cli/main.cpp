#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseCliOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "sortilo-cli: %s\n%s", error.c_str(), kCliUsage);
    return kCliBadArguments;
  }
  if (options->help) {
    std::fputs(kCliUsage, stdout);
    std::fputs(kSoundCliUsage, stdout);
    return kCliOk;
  }
  return RunCli(*options, stdout, stderr);
}
