#pragma once

#include <QString>

#include "engine/sinks.h"

// The application title, the caption of every message box.
QString ApplicationTitle();

// Shows each engine message in a modal message box with a warning icon and
// a single OK button, over the active window.
class CMessageBoxSink final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override;
};

// Shows a confirmation in a modal message box with an information icon and
// a single OK button, over the active window.
class CInfoBoxSink final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override;
};
