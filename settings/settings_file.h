#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/postavke.h"

// The settings file "postavke.data": the record's fields, little-endian, no
// header. Parsing and writing work on bytes in memory; LoadSettingsFile and
// SaveSettingsFile are the thin wrappers that touch the disk.

inline constexpr const char* kSettingsFileName = "postavke.data";

// The past-its-end and disk-full texts of the settings file, with %1 filled in.
inline constexpr const char* kPastEndMessage = "An attempt was made to access an unnamed file past its end.";
std::string DiskFullMessage(std::string_view fullPath);

struct SettingsLoadResult {
  bool opened = false;      // false: no file; nothing was read and nothing is to be shown
  bool truncated = false;   // the record ended before the file: show kPastEndMessage
  bool refused = false;     // a path that is not a regular file (a folder, a FIFO...), or
                            // one that cannot be read: read as no file, but worth a warning
  int error = 0;            // errno of an unreadable file
};

// Serialises the record in file order.
std::vector<unsigned char> SerializeSettings(const CPostavke& record);

// Reads the fields from `bytes` into `record` in file order. Values read
// before a cut-off stay stored; the twelve switches are only set once the
// whole record was read. Returns false when the bytes ended too early.
bool DeserializeSettings(std::string_view bytes, CPostavke& record);

// Opens `path` and reads it into `record`; see SettingsLoadResult.
SettingsLoadResult LoadSettingsFile(const std::string& path, CPostavke& record);

struct SettingsSaveResult {
  bool created = false;       // false: the file could not be created
  std::string errorMessage;   // non-empty when writing failed after creation
  int error = 0;              // errno of the failure, 0 when saved
};

// The file is written to a temporary file beside it and renamed over the old
// one only when complete, so a failed save leaves the old settings intact.

SettingsSaveResult SaveSettingsFile(const std::string& path, const CPostavke& record);
