#pragma once

#include <string>
#include <string_view>
#include <vector>

class CLineReader;

// Shared by the tests and the fuzz targets (no test framework here).
namespace testing_support {

// The text of every record of a corpus text, in file order, its lines (or
// the pieces of a long line) joined and ended by LF: what a classification
// pass reads of each document, read by the same record loop.
std::vector<std::string> RecordTexts(std::string_view corpus);
// The same read from `reader`; with `endedOnly`, only the records whose text
// ended (those a classification pass classifies).
std::vector<std::string> RecordTexts(CLineReader& reader, bool endedOnly);

}  // namespace testing_support
