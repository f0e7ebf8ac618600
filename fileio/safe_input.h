#pragma once

#include <cstdint>
#include <string>

// Opening input files safely: only regular files are read (a FIFO, a device
// or a folder is refused before anything is read from it, so nothing can
// block or run without end), and a file over a stated size is refused
// before it is read.

enum class EInputError {
  None,
  NotFound,     // no such file
  Directory,    // a folder
  NotRegular,   // a FIFO, device, socket...
  TooLarge,     // over the caller's limit
  Unreadable,   // exists, but opening or reading failed (see sysError)
  OutOfMemory,  // the text does not fit in memory
};

// The largest corpus file the program reads, and the largest list file
// (stop words, settings).
inline constexpr uint64_t kMaxCorpusBytes = uint64_t{1} << 31;  // 2 GiB
inline constexpr uint64_t kMaxListBytes = uint64_t{64} << 20;   // 64 MiB

// An open regular file, closed when the object goes.
class CInputFile {
 public:
  CInputFile() = default;
  ~CInputFile();
  CInputFile(CInputFile&& other) noexcept;
  CInputFile& operator=(CInputFile&& other) noexcept;
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  // Opens `path` for reading. On failure the object stays closed and
  // Error() says why.
  static CInputFile Open(const std::string& path, uint64_t maxBytes);

  bool IsOpen() const { return m_fd >= 0; }
  EInputError Error() const { return m_error; }
  int SysError() const { return m_sysError; }
  uint64_t Size() const { return m_size; }  // at opening
  uint64_t Limit() const { return m_limit; }

  // Reads up to `length` bytes; returns the count, 0 at the end, -1 on a
  // read error (Error() becomes Unreadable). Never reads past the limit: a
  // file that grew beyond it since opening gives TooLarge.
  int64_t Read(char* buffer, size_t length);

 private:
  int m_fd = -1;
  EInputError m_error = EInputError::None;
  int m_sysError = 0;
  uint64_t m_size = 0;
  uint64_t m_limit = 0;
  uint64_t m_read = 0;
};

struct SInputText {
  std::string text;
  EInputError error = EInputError::None;
  int sysError = 0;
  uint64_t limit = 0;
  bool Ok() const { return error == EInputError::None; }
};

// Reads a whole regular file of at most `maxBytes` bytes.
SInputText ReadInputFile(const std::string& path, uint64_t maxBytes);

// Why a file could not be read, for a message: Croatian, code page 1250
// ("ne postoji", "to je mapa, a ne datoteka", "veća je od N bajtova", ...).
std::string InputErrorReason(EInputError error, int sysError, uint64_t limit);
