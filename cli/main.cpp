/*
 * Entry point of sortilo-cli: it tunes the allocator, installs signal handlers and then dispatches
 * the command line. A first argument that does not start with '-' names a subcommand, and an
 * unknown name is a usage error. Otherwise the arguments become CLI options: --help and --version
 * are answered at once, and any other run goes to RunCli. Running out of memory anywhere in Run
 * removes pending outputs and returns its own exit status.
 */
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/allocator_tuning.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/subcommands.h"
#include "fileio/atomic_output.h"

#ifndef SORTILO_VERSION
// Used when the build defines no version string.
#define SORTILO_VERSION "?"
#endif

namespace {

// Ctrl-C (or another signal that ends the process) while an output file is
// being written: its temporary file goes, the old file stays.
void OnTerminatingSignal(int signal) {
  RemovePendingOutputs();
  // Restoring the default action and raising the signal again ends the process with that signal,
  // as the parent would expect, once the temporary files are gone.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallSignalHandlers() {
  // Each of these signals ends the process by default, so each gets the handler that removes
  // pending outputs first.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                           SIGXCPU}) {
    std::signal(signal, OnTerminatingSignal);
  }
  // A file-size limit makes a write fail (and be reported) instead of
  // ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

void PrintHelp(std::FILE* out) {
  std::fputs(kCliHelp, out);
  if (Subcommands().empty()) return;
  std::fputs("\nNaredbe:\n", out);
  // Names are padded to ten columns so that the summaries line up.
  for (const auto& subcommand : Subcommands()) std::fprintf(out, "  %-10s %s\n", subcommand.name, subcommand.summary);
}

int Run(const std::vector<std::string>& args) {
  // An empty first argument goes to option parsing and not to subcommand lookup.
  if (!args.empty() && !args.front().empty() && args.front()[0] != '-') {
    if (const SSubcommand* subcommand = FindSubcommand(args.front())) {
      // The subcommand gets the arguments without its own name.
      return subcommand->run(std::vector<std::string>(args.begin() + 1, args.end()), stdout, stderr);
    }
    std::fprintf(stderr, "sortilo-cli: nepoznata naredba %s\n%s", args.front().c_str(), kCliUsage);
    return kCliBadArguments;
  }
  std::string error;
  const auto options = ParseCliOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "sortilo-cli: %s\n%s", error.c_str(), kCliUsage);
    return kCliBadArguments;
  }
  if (options->help) {
    PrintHelp(stdout);
    return kCliOk;
  }
  if (options->version) {
    std::printf("sortilo-cli %s\n", SORTILO_VERSION);
    return kCliOk;
  }
  return RunCli(*options, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocatorForBatchRun();
  InstallSignalHandlers();
  // Only std::bad_alloc is caught here; any other exception leaves main.
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    RemovePendingOutputs();
    std::fputs("sortilo-cli: nema dovoljno memorije; rad je prekinut.\n", stderr);
    return kCliOutOfMemory;
  }
}
