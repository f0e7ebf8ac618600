/*
 * Implements CAtomicFile. The constructor resolves a symbolic link, checks the target, creates a
 * temporary file beside it with mkostemp and registers that path in a table a signal handler can
 * read. Write appends through stdio, Close flushes and closes, and Rename moves the temporary file
 * over the target and frees its table slot. Any failure keeps the first errno, and the failing
 * step calls Discard, which unlinks the temporary file and frees the slot. Write comes first, then
 * Close, then Rename; Commit does the last two.
 */
#include "fileio/atomic_output.h"

#include "fileio/file_errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fileio/atomic_set.h"
#include "fileio/temporary_names.h"

namespace {

// Temporary files being written, for removal from a signal handler: a
// fixed table of paths, each published by its flag.
constexpr size_t kSlots = 16;
constexpr size_t kPathMax = 4096;
struct PendingSlot {
  std::atomic<bool> used{false};
  std::atomic<bool> live{false};
  bool folder = false;  // removed (when empty) after the files
  // A fixed buffer rather than a std::string, so a signal handler can read it without allocating.
  char path[kPathMax];
};
std::array<PendingSlot, kSlots> g_pending;

int Register(const std::string& path, bool folder = false) {
  if (path.size() >= kPathMax) return -1;
  for (size_t i = 0; i < kSlots; ++i) {
    bool expected = false;
    // The compare-exchange claims a free slot even if other threads register at the same time; -1
    // when the path is too long or all 16 are taken.
    if (g_pending[i].used.compare_exchange_strong(expected, true)) {
      std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
      g_pending[i].folder = folder;
      // Set last, after the path and flag are written, so RemovePendingOutputs never sees a live
      // slot with a half-copied path.
      g_pending[i].live.store(true);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Unregister(int slot) { ForgetPendingOutput(slot); }

mode_t NewFileMode() {
  static const mode_t mode = [] {
    // umask can only be read by setting it, so it is set to 0 and restored at once. The static
    // caches the result; a umask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

void ForgetPendingOutput(int slot) {
  if (slot < 0) return;
  // live is cleared before used, so the slot cannot be claimed again while a handler still takes
  // it as live.
  g_pending[static_cast<size_t>(slot)].live.store(false);
  g_pending[static_cast<size_t>(slot)].used.store(false);
}

int RegisterPendingPath(const std::string& path, bool folder) { return Register(path, folder); }

// Files are unlinked in a first pass and folders only in a second, since rmdir succeeds only once
// a folder is empty.
void RemovePendingOutputs() {
  for (auto& slot : g_pending) {
    if (slot.live.load() && !slot.folder) ::unlink(slot.path);
  }
  for (auto& slot : g_pending) {
    if (slot.live.load() && slot.folder) ::rmdir(slot.path);
  }
}

int OutputTargetError(const std::string& path) {
  // The same steps as the constructor below, with access() for the writes.
  std::string target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return kNotRegularFile;
    if (::access(target.c_str(), W_OK) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  // An empty folder means the current directory. Creating the temporary file there needs write and
  // search permission.
  std::string folder = temporary_names::FolderOf(target);
  if (folder.empty()) folder = ".";
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

CAtomicFile::CAtomicFile(const std::string& path) : m_path(path) {
  // Write through a symbolic link to the file it names, as opening it would.
  std::error_code ec;
  if (std::filesystem::is_symlink(m_path, ec)) {
    const auto target = std::filesystem::canonical(m_path, ec);
    if (!ec) m_path = target.string();
  }
  mode_t mode = NewFileMode();
  struct stat info {};
  if (::stat(m_path.c_str(), &info) == 0) {
    // An existing target must be a regular file we may write, as it would
    // have to be to be overwritten in place.
    if (S_ISDIR(info.st_mode)) {
      m_error = EISDIR;
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      m_error = kNotRegularFile;
      return;
    }
    if (::access(m_path.c_str(), W_OK) != 0) {
      m_error = errno;
      return;
    }
    // An existing target keeps its permission bits, setuid and sticky included; a new one gets
    // 0666 less the umask.
    mode = info.st_mode & 07777;
  }
  // Runs once per folder in this process and clears what dead writers left there before this
  // writer adds a file.
  RemoveDeadWritersLeftoversOnce(temporary_names::FolderOf(m_path));
  std::string pattern = temporary_names::Beside(m_path, ::getpid(), "XXXXXX");
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    m_error = errno;
    return;
  }
  m_tmpPath = pattern;
  // A full table gives -1, and the file is then written unregistered.
  m_slot = Register(m_tmpPath);
  ::fchmod(fd, mode);
  m_file = ::fdopen(fd, "wb");
  if (m_file == nullptr) {
    m_error = errno;
    ::close(fd);
    // Discard unlinks the temporary file and frees its slot; m_file is already null, so it does
    // not close the descriptor again.
    Discard();
  }
}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Write(std::string_view bytes) {
  if (m_file == nullptr) return false;
  if (m_error != 0) return false;
  if (bytes.empty()) return true;
  // errno is cleared so that a short write which sets no errno is recorded as EIO.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
    m_error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool CAtomicFile::Close() {
  if (m_file == nullptr) return false;
  if (m_error == 0) {
    errno = 0;
    // A flush error is recorded only when no earlier error exists, so Error() keeps the first
    // failure.
    if (std::fflush(m_file) != 0) m_error = errno != 0 ? errno : EIO;
  }
  errno = 0;
  const int closed = std::fclose(m_file);
  m_file = nullptr;
  // The file is closed even after an earlier error, and the close error counts only when nothing
  // failed before.
  if (closed != 0 && m_error == 0) m_error = errno != 0 ? errno : EIO;
  if (m_error != 0) {
    Discard();
    return false;
  }
  m_closed = true;
  return true;
}

bool CAtomicFile::Rename() {
  if (!m_closed) return false;
  // Cleared before the rename, so a second Rename call returns false whatever the outcome.
  m_closed = false;
  if (std::rename(m_tmpPath.c_str(), m_path.c_str()) != 0) {
    m_error = errno;
    Discard();
    return false;
  }
  // After a successful rename the temporary path is the target itself, so it must no longer be
  // unlinked by a handler or by Discard.
  Unregister(m_slot);
  m_slot = -1;
  m_tmpPath.clear();
  return true;
}

// Can be called any number of times: each step checks its state and resets it.
void CAtomicFile::Discard() {
  m_closed = false;
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_tmpPath.empty()) {
    ::unlink(m_tmpPath.c_str());
    m_tmpPath.clear();
  }
  Unregister(m_slot);
  m_slot = -1;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
  CAtomicFile file(path);
  if (!file.IsOpen()) return file.Error() != 0 ? file.Error() : EIO;
  // The result is not checked here: a failed write leaves m_error set, and Close inside Commit
  // then discards the file and returns false.
  file.Write(bytes);
  if (!file.Commit()) return file.Error() != 0 ? file.Error() : EIO;
  return 0;
}
