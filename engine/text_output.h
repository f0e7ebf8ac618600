#pragma once

#include <string>
#include <string_view>

class IMessageSink;

// Writes report files as Windows text: every "\n" of the content reaches the
// disk as CR LF, on every platform. An existing file is replaced.
enum class WriteStatus { Written, CannotCreate, WriteFailed };

WriteStatus WriteTextFile(const std::string& path, std::string_view content);

// The user's message for a report file that could not be created.
std::string CannotWriteMessage(std::string_view fileName);

// Writes a report and tells the user through `messages` when that fails:
// "cannot write" when the file cannot be created, "disk full" when a write
// fails midway (the part already written stays on disk).
WriteStatus WriteReportFile(const std::string& path, std::string_view content, IMessageSink& messages);
