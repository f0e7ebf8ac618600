#pragma once

#include <string>
#include <string_view>

// One line of a JSON lines input of documents: an object with "id" (a
// string or a number) and "text" (a string); other members are allowed and
// ignored. Strict JSON (RFC 8259) in UTF-8, nesting up to 64 levels.
struct SJsonDocument {
  std::string id;    // the id as JSON: a string with its quotes (re-escaped) or the number as written
  std::string text;  // the text, UTF-8
};

// Parses one line (without its line end); false with `error` (UTF-8,
// Croatian) when it is not such an object.
bool ParseJsonDocument(std::string_view line, SJsonDocument& document, std::string& error);

// Appends `text` (UTF-8) as a JSON string with its quotes; control
// characters, '"' and '\' escaped, the rest as is.
void AppendJsonString(std::string& out, std::string_view text);
