#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// An output file that replaces its target only when it is complete: the
// text goes to a temporary file in the target's folder, which is renamed
// over the target by Commit(). A failed write, a failed commit or an object
// that goes without Commit() removes the temporary file and leaves the old
// target as it was. A process killed by a signal can remove the temporary
// files still being written with RemovePendingOutputs(); what a process
// that could not (SIGKILL, a power cut) left behind is removed by the next
// writer in that folder (see fileio/temporary_names.h for the names).
class CAtomicFile {
 public:
  explicit CAtomicFile(const std::string& path);
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  // False when the temporary file could not be created, or the target is
  // not a regular file that may be written; Error() says why.
  bool IsOpen() const { return m_file != nullptr; }
  // Appends bytes; false (and nothing more is written) once a write failed.
  bool Write(std::string_view bytes);
  // Completes the file and renames it over the target.
  bool Commit() { return Close() && Rename(); }
  // The two steps of Commit, for several files that are to appear together:
  // complete every file first, then rename each.
  bool Close();
  bool Rename();
  // Removes the temporary file; the target stays as it was.
  void Discard();

  int Error() const { return m_error; }  // errno of the first failure
  const std::string& Path() const { return m_path; }

 private:
  friend bool CommitTogether(const std::vector<CAtomicFile*>& files, size_t& failed);

  std::string m_path;     // the target
  std::string m_tmpPath;  // the temporary file beside it
  std::FILE* m_file = nullptr;
  bool m_closed = false;  // complete, waiting for Rename
  int m_slot = -1;  // in the pending-output registry
  int m_error = 0;
};

// Removes every temporary file still being written, and every scratch file
// and folder registered below. Safe to call from a signal handler.
void RemovePendingOutputs();

// Registers a scratch file of this process, or its scratch folder (removed
// after the files, when it is empty then), for RemovePendingOutputs();
// returns the slot to give to ForgetPendingOutput() (fileio/atomic_set.h)
// once it is gone, or -1 when the table is full.
int RegisterPendingPath(const std::string& path, bool folder);

// Whether a CAtomicFile for `path` could be created and committed, told
// without writing anything: 0, or the errno of the reason it could not (the
// target is a folder, kNotRegularFile, a read-only file; its folder is
// missing, no folder or not writable). A command checks its outputs with it
// before its work, so that an output it could never write stops it before
// it writes any other.
int OutputTargetError(const std::string& path);

// Writes `bytes` to `path` through a CAtomicFile; returns 0 or the errno of
// the failure.
int WriteFileAtomically(const std::string& path, std::string_view bytes);
