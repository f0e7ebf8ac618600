/*
 * Records the first failed write or flush through WriteOut or FlushOut, with its errno, in
 * file-level state, so that FinishStandardOutput can close standard output, report the loss on
 * standard error and give a failure status.
 */
#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/cli_run.h"
#include "fileio/file_errors.h"
#include "settings/codepage.h"

namespace {

bool g_failed = false;
int g_error = 0;  // errno of the first failure, 0 when unknown
bool g_inputClosed = false;

// Only the first failure's errno is kept; later ones leave the flag set and change nothing else.
void Fail(int error) {
  if (!g_failed) g_error = error;
  g_failed = true;
}

}  // namespace

void GuardStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // An open descriptor, or one whose check fails with anything but EBADF, is left as it is.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDIN_FILENO) g_inputClosed = true;
    // The lowest free descriptor is this one, as the lower ones are open.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool StandardInputWasClosed() { return g_inputClosed; }

bool WriteOut(std::FILE* out, std::string_view text) {
  if (text.empty()) return !std::ferror(out);
  // Cleared so that a failure setting no errno is kept as 0, which is reported later as an unknown
  // error.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::ferror(out)) {
    Fail(errno);
    return false;
  }
  return true;
}

bool FlushOut(std::FILE* out) {
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Fail(errno);
    return false;
  }
  return true;
}

bool OutputFailed() { return g_failed; }

int FinishStandardOutput(int status, std::FILE* err) {
  FlushOut(stdout);
  errno = 0;
  if (std::fclose(stdout) != 0) Fail(errno);
  if (!g_failed) return status;
  // "pisanje na standardni izlaz nije uspjelo: %s"
  std::string reason;
  if (g_error == EBADF) {
    reason = "standardni izlaz nije otvoren za pisanje";
  } else if (g_error != 0) {
    reason = cp1250::ToUtf8(ErrorReason(g_error));
  } else {
    reason = "nepoznata pogre\xC5\xA1ka";
  }
  std::fprintf(err, "sortilo-cli: pisanje na standardni izlaz nije uspjelo: %s\n", reason.c_str());
  std::fflush(err);
  // Only kCliOk becomes kCliOutputFailed; a failure status already set is kept.
  return status == kCliOk ? kCliOutputFailed : status;
}
