/*
 * Opens and reads input files so that only regular files within a size limit are read. Open checks
 * the kind and size of what it opened through the descriptor it holds. Read counts bytes against
 * the same limit, so growth after opening is caught. ReadInputFile combines the two into one text.
 * A failure is kept as an EInputError plus the errno behind it, and InputErrorReason turns that
 * pair into message text through ErrorReason. A CInputFile owns its descriptor alone; a move hands
 * it over and leaves the source closed.
 */
#include "fileio/safe_input.h"

#include "fileio/file_errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

CInputFile::~CInputFile() {
  if (m_fd >= 0) ::close(m_fd);
}

// The source's descriptor becomes -1, so only one object ever closes it.
CInputFile::CInputFile(CInputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_error(other.m_error),
      m_sysError(other.m_sysError),
      m_size(other.m_size),
      m_limit(other.m_limit),
      m_read(other.m_read) {}

// The self-check keeps a self-move from closing the descriptor it is about to keep.
CInputFile& CInputFile::operator=(CInputFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_error = other.m_error;
    m_sysError = other.m_sysError;
    m_size = other.m_size;
    m_limit = other.m_limit;
    m_read = other.m_read;
  }
  return *this;
}

CInputFile CInputFile::Open(const std::string& path, uint64_t maxBytes) {
  CInputFile file;
  file.m_limit = maxBytes;
  // Non-blocking, so that opening a FIFO with no writer cannot hang; only
  // regular files are read afterwards.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    file.m_sysError = errno;
    if (errno == ENOENT || errno == ENOTDIR) file.m_error = EInputError::NotFound;
    else if (errno == EISDIR) file.m_error = EInputError::Directory;
    else file.m_error = EInputError::Unreadable;
    // An empty path or a dangling name is "not found"; a path whose folder
    // part is a file is too.
    return file;
  }
  // fstat on the open descriptor rather than stat on the path, so the kind and size checked are
  // those of the file actually opened, even if the name is replaced meanwhile.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    file.m_sysError = errno;
    file.m_error = EInputError::Unreadable;
    ::close(fd);
    return file;
  }
  if (S_ISDIR(info.st_mode)) {
    file.m_error = EInputError::Directory;
    ::close(fd);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.m_error = EInputError::NotRegular;
    ::close(fd);
    return file;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  // A file of exactly maxBytes is accepted; one byte more is TooLarge, with the size kept for the
  // message.
  if (size > maxBytes) {
    file.m_error = EInputError::TooLarge;
    file.m_size = size;
    ::close(fd);
    return file;
  }
  // Blocking mode is restored for the reads; if F_GETFL fails, the flags are left as they are.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.m_fd = fd;
  file.m_size = size;
  return file;
}

int64_t CInputFile::Read(char* buffer, size_t length) {
  if (m_fd < 0) return -1;
  // One byte past the limit is enough to tell that the file is too large.
  const uint64_t allowed = m_limit - m_read + 1;
  if (length > allowed) length = static_cast<size_t>(allowed);
  for (;;) {
    const ssize_t got = ::read(m_fd, buffer, length);
    // A read cut short by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      m_sysError = errno;
      m_error = errno == EISDIR ? EInputError::Directory : EInputError::Unreadable;
      return -1;
    }
    m_read += static_cast<uint64_t>(got);
    // Bytes past the limit are in the buffer, but the call returns -1, so the caller never counts
    // them.
    if (m_read > m_limit) {
      m_error = EInputError::TooLarge;
      m_size = m_read;
      return -1;
    }
    return got;
  }
}

SInputText ReadInputFile(const std::string& path, uint64_t maxBytes) {
  SInputText result;
  result.limit = maxBytes;
  CInputFile file = CInputFile::Open(path, maxBytes);
  if (!file.IsOpen()) {
    result.error = file.Error();
    result.sysError = file.SysError();
    return result;
  }
  try {
    // Read in one piece when the size is known, so the text is not copied
    // as it grows; whatever was appended since opening follows.
    result.text.resize(static_cast<size_t>(file.Size()));
    size_t filled = 0;
    while (filled < result.text.size()) {
      const int64_t got = file.Read(result.text.data() + filled, result.text.size() - filled);
      // A read error or TooLarge ends the loop, and so does 0 when the file shrank since opening;
      // the text is then cut to what was read.
      if (got < 0) break;
      if (got == 0) break;
      filled += static_cast<size_t>(got);
    }
    result.text.resize(filled);
    // Only a file read to its opened size without error is read further, in 64 KiB chunks, until
    // end of file or an error.
    if (file.Error() == EInputError::None && filled == file.Size()) {
      char buffer[1 << 16];
      int64_t got = 0;
      while ((got = file.Read(buffer, sizeof buffer)) > 0) result.text.append(buffer, static_cast<size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    // Text already read is dropped, so a failed result never carries part of a file.
    result.text = std::string();
    result.error = EInputError::OutOfMemory;
    return result;
  }
  // A failure in either loop discards the partial text and reports the file's own error and errno.
  if (file.Error() != EInputError::None) {
    result.text = std::string();
    result.error = file.Error();
    result.sysError = file.SysError();
  }
  return result;
}

std::string InputErrorReason(EInputError error, int sysError, uint64_t limit) {
  switch (error) {
    // None shares the not-found text, so asking for a reason with no error still gives one.
    case EInputError::None:
    case EInputError::NotFound:
      return ErrorReason(ENOENT);
    case EInputError::Directory:
      return ErrorReason(EISDIR);
    case EInputError::NotRegular:
      return ErrorReason(kNotRegularFile);
    case EInputError::TooLarge:
      // "veća je od %llu bajtova"
      return "ve\xE6" "a je od " + std::to_string(limit) + " bajtova";
    case EInputError::OutOfMemory:
      return ErrorReason(ENOMEM);
    // Only Unreadable uses sysError, the errno saved when open, fstat or read failed.
    case EInputError::Unreadable:
      break;
  }
  return ErrorReason(sysError);
}
