/*
 * Reads and writes the binary settings record. SerializeSettings lays the fields out little-endian
 * in a fixed order (2 + 4 + 4 + 12 × 4 + 4 + 4 = 66 bytes), followed by a length-prefixed
 * stop-word name. DeserializeSettings walks the same order through ByteReader, which refuses any
 * read past the buffer. LoadSettingsFile reads only as many bytes as that layout asks for before
 * deserialising. SaveSettingsFile hands the serialised bytes to the atomic writer and turns a
 * failed commit into the disk-full text.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "fileio/atomic_output.h"
#include "fileio/safe_input.h"
#include "settings/codepage.h"

namespace {

// Reads little-endian values from a byte buffer without ever reading past it.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

  // Assembles width bytes lowest first, so 34 12 gives 0x1234. With fewer than width bytes left it
  // returns nothing and leaves m_pos where it was.
  std::optional<uint64_t> Unsigned(size_t width) {
    if (m_bytes.size() - m_pos < width) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      value |= uint64_t{static_cast<unsigned char>(m_bytes[m_pos + i])} << (8 * i);
    }
    m_pos += width;
    return value;
  }
  std::optional<int32_t> Int32() {
    const auto v = Unsigned(4);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*v));
  }
  std::optional<int16_t> Int16() {
    const auto v = Unsigned(2);
    if (!v) return std::nullopt;
    return static_cast<int16_t>(static_cast<uint16_t>(*v));
  }
  size_t Remaining() const { return m_bytes.size() - m_pos; }
  // Take does no check of its own: its callers first make sure n is at most Remaining(), so m_pos
  // stays within the buffer.
  std::string_view Take(size_t n) {
    const auto out = m_bytes.substr(m_pos, n);
    m_pos += n;
    return out;
  }

 private:
  std::string_view m_bytes;
  size_t m_pos = 0;
};

// Length prefix: one byte up to 254; 0xFF + 16 bits up to 65533;
// 0xFF 0xFFFF + 32 bits beyond. Returns nothing when the bytes end.

std::optional<uint64_t> ReadLength(ByteReader& in, bool* sawWideMark) {
  const auto first = in.Unsigned(1);
  if (!first) return std::nullopt;
  if (*first < 0xFF) return *first;
  const auto second = in.Unsigned(2);
  if (!second) return std::nullopt;
  // 0xFFFE after the 0xFF is a mark, not a length: the string is UTF-16 and its own prefix
  // follows, so FF FE FF 05 means 5 units (10 bytes). The inner call passes nullptr, so a second
  // FFFE there reads as the length 65534.
  if (*second == 0xFFFE && sawWideMark != nullptr) {
    *sawWideMark = true;
    return ReadLength(in, nullptr);
  }
  if (*second < 0xFFFF) return *second;
  return in.Unsigned(4);
}

std::optional<std::string> ReadString(ByteReader& in) {
  bool wide = false;
  const auto length = ReadLength(in, &wide);
  if (!length) return std::nullopt;
  // A wide length counts 16-bit units of two bytes each; a length of at most 32 bits cannot
  // overflow 64 bits when doubled.
  const uint64_t bytes = wide ? *length * 2 : *length;
  // Check before taking anything: a claimed length beyond the file must not
  // be allocated.
  if (bytes > in.Remaining()) return std::nullopt;
  const std::string_view raw = in.Take(static_cast<size_t>(bytes));
  if (!wide) return std::string(raw);
  std::u16string units(static_cast<size_t>(*length), u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                     (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
  }
  return cp1250::FromUtf16(units);
}

// Appends the low width bytes of value, lowest first, and drops the higher ones. A negative int32
// cast to uint32 therefore writes its four two's-complement bytes.
void PutLe(std::vector<unsigned char>& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The twelve switches in file order.
constexpr bool CPostavke::*kSwitches[] = {
    &CPostavke::m_bKnnTimeClassification, &CPostavke::m_bNbTimeClassification,
    &CPostavke::m_bKnnTimeTraining,       &CPostavke::m_bNbTimeTraining,
    &CPostavke::m_bNbWriteLearnedDiag,    &CPostavke::m_bKnnWriteLearnedDiag,
    &CPostavke::m_bKnnWriteResultsDiag,   &CPostavke::m_bNbWriteResultsDiag,
    &CPostavke::m_bNbShowLearned,         &CPostavke::m_bKnnShowLearned,
    &CPostavke::m_bKnnShowResults,        &CPostavke::m_bNbShowResults,
};

}  // namespace

std::string DiskFullMessage(std::string_view fullPath) {
  return "Disk full while accessing " + std::string(fullPath) + ".";
}

// The fixed fields go out in the order DeserializeSettings reads them; each switch takes four
// bytes holding 0 or 1.
std::vector<unsigned char> SerializeSettings(const CPostavke& record) {
  std::vector<unsigned char> out;
  PutLe(out, static_cast<uint16_t>(record.m_nK), 2);
  PutLe(out, static_cast<uint32_t>(record.m_nMinWordLength), 4);
  PutLe(out, static_cast<uint32_t>(record.m_nMinOccurrences), 4);
  for (const auto member : kSwitches) PutLe(out, record.*member ? 1 : 0, 4);
  PutLe(out, static_cast<uint32_t>(record.m_nDataset), 4);
  PutLe(out, static_cast<uint32_t>(record.m_bUseStopWords), 4);
  const uint64_t n = record.m_strStopWordsFile.size();
  if (n < 0xFF) {
    PutLe(out, n, 1);
  } else if (n < 0xFFFE) {
    PutLe(out, 0xFF, 1);
    PutLe(out, n, 2);
  } else {
    PutLe(out, 0xFF, 1);
    PutLe(out, 0xFFFF, 2);
    PutLe(out, n, 4);
  }
  out.insert(out.end(), record.m_strStopWordsFile.begin(), record.m_strStopWordsFile.end());
  return out;
}

bool DeserializeSettings(std::string_view bytes, CPostavke& record) {
  // Each field is stored into record as soon as it is read. A cut-off leaves the earlier fields
  // from the file and the later ones as they were.
  ByteReader in(bytes);
  const auto k = in.Int16();
  if (!k) return false;
  record.m_nK = *k;
  const auto minLength = in.Int32();
  if (!minLength) return false;
  record.m_nMinWordLength = *minLength;
  const auto minOccurrences = in.Int32();
  if (!minOccurrences) return false;
  record.m_nMinOccurrences = *minOccurrences;

  // The switches wait here until the name has also been read; any non-zero value counts as on.
  int32_t switches[std::size(kSwitches)] = {};
  for (auto& value : switches) {
    const auto v = in.Int32();
    if (!v) return false;
    value = *v;
  }
  const auto dataset = in.Int32();
  if (!dataset) return false;
  record.m_nDataset = *dataset;
  const auto useStopWords = in.Int32();
  if (!useStopWords) return false;
  record.m_bUseStopWords = *useStopWords;
  auto name = ReadString(in);
  if (!name) return false;
  record.m_strStopWordsFile = std::move(*name);

  for (size_t i = 0; i < std::size(kSwitches); ++i) record.*kSwitches[i] = switches[i] != 0;
  return true;
}

// Reads just the record: bytes after the stop-word name are never read. A file too short for the
// record keeps the fields read so far and sets truncated.
SettingsLoadResult LoadSettingsFile(const std::string& path, CPostavke& record) {
  SettingsLoadResult result;
  // Only NotFound counts as plain "no file"; any other open failure also sets refused.
  CInputFile file = CInputFile::Open(path, kMaxListBytes);
  if (!file.IsOpen()) {
    result.refused = file.Error() != EInputError::NotFound;
    result.error = file.SysError();
    return result;
  }
  result.opened = true;
  // Reads in 64 KiB chunks until want bytes have come or Read gives 0 or less, so a short file
  // simply yields fewer bytes.
  const auto readSome = [&file](std::string& bytes, size_t want) {
    char buffer[1 << 16];
    while (want > 0) {
      const int64_t got = file.Read(buffer, std::min(sizeof buffer, want));
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
      want -= static_cast<size_t>(got);
    }
  };
  // The record is 66 bytes before its string, whose length prefix takes at
  // most 12 (the wide mark and a 32-bit length); read that much first, then
  // only as many bytes as the string claims and the file holds.
  constexpr size_t kFixed = 66;
  constexpr size_t kProbe = kFixed + 12;
  std::string bytes;
  readSome(bytes, kProbe);
  // A length prefix exists only if some byte lies past the fixed fields; otherwise
  // DeserializeSettings will report the record cut off.
  if (bytes.size() > kFixed) {
    ByteReader probe(bytes);
    probe.Take(kFixed);
    bool wide = false;
    if (const auto length = ReadLength(probe, &wide)) {
      // needed covers the fixed fields, the prefix and the string. Example: a 20-byte name gives
      // 66 + 1 + 20 = 87; the probe read 78, so 9 more are requested, capped at kMaxListBytes.
      const uint64_t needed = (bytes.size() - probe.Remaining()) + (wide ? *length * 2 : *length);
      if (needed > bytes.size()) readSome(bytes, static_cast<size_t>(std::min<uint64_t>(needed - bytes.size(), kMaxListBytes)));
    }
  }
  result.truncated = !DeserializeSettings(bytes, record);
  return result;
}

// created is set once the writer has opened. A failed commit then fills error and the disk-full
// text; on success error stays 0.
SettingsSaveResult SaveSettingsFile(const std::string& path, const CPostavke& record) {
  SettingsSaveResult result;
  CAtomicFile file(path);
  if (!file.IsOpen()) {
    result.error = file.Error();
    return result;
  }
  result.created = true;
  const auto bytes = SerializeSettings(record);
  file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!file.Commit()) {
    result.error = file.Error();
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    result.errorMessage = DiskFullMessage(ec ? path : full.string());
  }
  return result;
}
