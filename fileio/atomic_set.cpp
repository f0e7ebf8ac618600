#include "fileio/atomic_set.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "fileio/atomic_output.h"
#include "fileio/temporary_names.h"

namespace {

// One file of a commit: absolute paths, the backup empty when the target
// did not exist before.
struct SCommitEntry {
  std::string target;
  std::string temporary;
  std::string backup;
};

enum class EDirection { Forward, Back };

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool ProcessIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// An exclusive lock on a folder (flock on the folder itself, so nothing is
// created for it), released when the object goes. Without a lock (a file
// system that has none) the commit goes on unlocked.
class CFolderLock {
 public:
  explicit CFolderLock(const std::string& folder) {
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~CFolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
  }
  CFolderLock(const CFolderLock&) = delete;
  CFolderLock& operator=(const CFolderLock&) = delete;

 private:
  int m_fd = -1;
};

// Holds back every signal that can be held back (Ctrl-C, SIGTERM, SIGHUP...)
// on this thread for the object's lifetime; they arrive when it goes.
class CSignalHold {
 public:
  CSignalHold() {
    sigset_t all;
    sigfillset(&all);
    for (const int error : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) sigdelset(&all, error);
    pthread_sigmask(SIG_BLOCK, &all, &m_previous);
  }
  ~CSignalHold() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
  CSignalHold(const CSignalHold&) = delete;
  CSignalHold& operator=(const CSignalHold&) = delete;

 private:
  sigset_t m_previous;
};

// The journal: a header, the direction, then per file its target, new file
// and backup, each as "<length> <bytes>\n", and a closing line. A journal
// without its closing line was cut while being written, before any rename.
std::string JournalText(EDirection direction, const std::vector<SCommitEntry>& entries) {
  std::string text = "sortilo-commit 1\n";
  text += direction == EDirection::Forward ? "forward\n" : "back\n";
  text += std::to_string(entries.size()) + "\n";
  for (const auto& entry : entries) {
    for (const std::string* path : {&entry.target, &entry.temporary, &entry.backup}) {
      text += std::to_string(path->size()) + " " + *path + "\n";
    }
  }
  text += "end\n";
  return text;
}

std::optional<std::pair<EDirection, std::vector<SCommitEntry>>> ParseJournal(const std::string& text) {
  size_t at = 0;
  const auto line = [&](std::string& out) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) return false;
    out = text.substr(at, lf - at);
    at = lf + 1;
    return true;
  };
  const auto sized = [&](std::string& out) {
    const size_t space = text.find(' ', at);
    if (space == std::string::npos || space == at || space - at > 6) return false;
    size_t length = 0;
    for (size_t i = at; i < space; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      length = length * 10 + static_cast<size_t>(text[i] - '0');
    }
    if (space + 1 + length >= text.size() || text[space + 1 + length] != '\n') return false;
    out = text.substr(space + 1, length);
    at = space + 2 + length;
    return true;
  };
  std::string header;
  std::string direction;
  std::string count;
  if (!line(header) || header != "sortilo-commit 1" || !line(direction) || !line(count)) return std::nullopt;
  if (direction != "forward" && direction != "back") return std::nullopt;
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  std::vector<SCommitEntry> entries(static_cast<size_t>(std::atoi(count.c_str())));
  for (auto& entry : entries) {
    if (!sized(entry.target) || !sized(entry.temporary) || !sized(entry.backup)) return std::nullopt;
    if (entry.target.empty() || entry.temporary.empty()) return std::nullopt;
  }
  std::string end;
  if (!line(end) || end != "end" || at != text.size()) return std::nullopt;
  return std::pair{direction == "forward" ? EDirection::Forward : EDirection::Back, std::move(entries)};
}

bool WriteWhole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// Creates the journal at `path` (which must not exist); 0 or an errno.
int CreateJournal(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const bool written = WriteWhole(fd, text);
  const int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (::close(fd) != 0 && written) {
    ::unlink(path.c_str());
    return errno != 0 ? errno : EIO;
  }
  if (!written) ::unlink(path.c_str());
  return error;
}

// Replaces the journal at `path` with `text`, through a file beside it.
bool ReplaceJournal(const std::string& path, const std::string& text) {
  std::string pattern = temporary_names::Beside(path, ::getpid(), "XXXXXX");
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, text);
  if (::close(fd) != 0 || !written || std::rename(pattern.c_str(), path.c_str()) != 0) {
    ::unlink(pattern.c_str());
    return false;
  }
  return true;
}

// Keeps the old target under a fresh name beside it (set in `backup`): a
// second link to it, or a copy where the file system has no links. 0 or an
// errno.
int KeepOld(const std::string& target, std::string& backup) {
  backup = temporary_names::Beside(target, ::getpid(), "XXXXXX");
  const int reserved = ::mkostemp(backup.data(), O_CLOEXEC);
  if (reserved < 0) return errno;
  ::close(reserved);
  ::unlink(backup.c_str());
  if (::link(target.c_str(), backup.c_str()) == 0) return 0;
  const int from = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return errno;
  const int to = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (to < 0) {
    const int error = errno;
    ::close(from);
    return error;
  }
  char buffer[1 << 16];
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    if (!WriteWhole(to, std::string(buffer, static_cast<size_t>(got)))) {
      error = errno != 0 ? errno : EIO;
      break;
    }
  }
  ::close(from);
  if (::close(to) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) ::unlink(backup.c_str());
  return error;
}

// Finishes a dead writer's commit from its journal; false when the journal
// could not be read (the commit had not begun renaming then).
bool FinishCommit(const std::string& journalPath) {
  std::FILE* file = std::fopen(journalPath.c_str(), "rb");
  if (file == nullptr) return false;
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20)) text.append(buffer, got);
  std::fclose(file);
  const auto journal = ParseJournal(text);
  if (!journal) return false;
  for (const auto& entry : journal->second) {
    if (journal->first == EDirection::Forward) {
      if (Exists(entry.temporary)) std::rename(entry.temporary.c_str(), entry.target.c_str());
    } else if (!entry.backup.empty()) {
      if (Exists(entry.backup)) std::rename(entry.backup.c_str(), entry.target.c_str());
    } else if (!Exists(entry.temporary)) {
      ::unlink(entry.target.c_str());  // new in that commit, and already in place
    }
  }
  return true;
}

// The leftovers of dead writers in `folder`: finished commits first, then
// every other file of theirs removed. The caller holds the folder's lock
// when `locked`.
void RemoveDeadWritersLeftovers(const std::string& folder, bool locked) {
  std::map<pid_t, std::vector<std::string>> byWriter;
  std::error_code ec;
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  const pid_t self = ::getpid();
  for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t writer = temporary_names::WriterOf(name);
    if (writer > 0 && writer != self) byWriter[writer].push_back(folder + name);
  }
  std::optional<CFolderLock> lock;
  for (auto& [writer, paths] : byWriter) {
    if (ProcessIsAlive(writer)) continue;
    for (const auto& path : paths) {
      if (!path.ends_with(".commit")) continue;
      if (!locked && !lock) lock.emplace(folder);
      // Another writer may have finished it meanwhile; the journal goes last.
      if (Exists(path)) FinishCommit(path);
    }
    for (const auto& path : paths) {
      if (!path.ends_with(".commit")) ::unlink(path.c_str());
    }
    for (const auto& path : paths) {
      if (path.ends_with(".commit")) ::unlink(path.c_str());
    }
  }
}

}  // namespace

void RemoveDeadWritersLeftoversOnce(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  std::error_code ec;
  const std::string key = std::filesystem::absolute(folder.empty() ? "." : folder, ec).string();
  {
    const std::lock_guard<std::mutex> guard(mutex);
    if (!done.insert(key).second) return;
  }
  RemoveDeadWritersLeftovers(folder, false);
}

bool CommitTogether(const std::vector<CAtomicFile*>& files, size_t& failed) {
  failed = 0;
  const auto discardAll = [&] {
    for (CAtomicFile* file : files) file->Discard();
  };
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->m_closed) {
      if (files[i]->m_error == 0) files[i]->m_error = EINVAL;
      failed = i;
      discardAll();
      return false;
    }
  }
  if (files.empty()) return true;
  const std::string folder = temporary_names::FolderOf(files.front()->m_path);
  const CFolderLock lock(folder);
  RemoveDeadWritersLeftovers(folder, true);
  const CSignalHold hold;

  // From here the commit owns the temporary files: a signal handler on
  // another thread leaves them for the journal.
  std::vector<SCommitEntry> entries;
  for (CAtomicFile* file : files) {
    ForgetPendingOutput(file->m_slot);
    file->m_slot = -1;
    entries.push_back({Absolute(file->m_path), Absolute(file->m_tmpPath), std::string()});
  }
  const std::string journal = Absolute(temporary_names::Beside(files.front()->m_path, ::getpid(), "commit"));
  const auto removeBackups = [&] {
    for (const auto& entry : entries) {
      if (!entry.backup.empty()) ::unlink(entry.backup.c_str());
    }
  };
  const auto giveUp = [&](size_t index, int error) {
    removeBackups();
    discardAll();
    files[index]->m_error = error != 0 ? error : EIO;
    failed = index;
    return false;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    struct stat info {};
    if (::stat(entries[i].target.c_str(), &info) != 0) continue;
    std::string backup;
    if (const int error = KeepOld(entries[i].target, backup); error != 0) return giveUp(i, error);
    entries[i].backup = backup;
  }
  ::unlink(journal.c_str());
  if (const int error = CreateJournal(journal, JournalText(EDirection::Forward, entries)); error != 0) {
    return giveUp(0, error);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (std::rename(entries[i].temporary.c_str(), entries[i].target.c_str()) == 0) continue;
    const int error = errno;
    // Back to the old files; if that fails too, the journal says how, for
    // the next writer in this folder.
    bool restored = ReplaceJournal(journal, JournalText(EDirection::Back, entries));
    for (size_t j = 0; j < i && restored; ++j) {
      if (!entries[j].backup.empty()) {
        restored = std::rename(entries[j].backup.c_str(), entries[j].target.c_str()) == 0;
        if (restored) entries[j].backup.clear();
      } else {
        restored = ::unlink(entries[j].target.c_str()) == 0 || errno == ENOENT;
      }
    }
    for (size_t j = i; j < entries.size() && restored; ++j) ::unlink(entries[j].temporary.c_str());
    if (restored) {
      removeBackups();
      ::unlink(journal.c_str());
    }
    for (CAtomicFile* file : files) {
      file->m_tmpPath.clear();
      file->m_closed = false;
    }
    files[i]->m_error = error != 0 ? error : EIO;
    failed = i;
    return false;
  }
  ::unlink(journal.c_str());
  removeBackups();
  for (CAtomicFile* file : files) {
    file->m_tmpPath.clear();
    file->m_closed = false;
  }
  return true;
}
