#pragma once

#include <QString>
#include <string>
#include <string_view>

// The one place where engine text (code page 1250 bytes) meets QString.
// File paths never go through here.

// Decodes code page 1250 bytes.
QString ToQt(std::string_view cp1250);

// Encodes to code page 1250. A character the code page cannot hold becomes
// '?' and sets *lossy when given.
std::string FromQt(const QString& text, bool* lossy = nullptr);
