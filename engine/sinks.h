#pragma once

#include <cstdint>
#include <string_view>

// What a pass needs of its status window. Every call is synchronous; texts
// are code page 1250. The desktop application shows a progress dialog, the
// batch runner a bar on the terminal, tests record the calls.
class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  virtual void Open() = 0;
  virtual void SetTexts(std::string_view title, std::string_view processLine,
                        std::string_view label, std::string_view status) = 0;
  virtual void SetStatus(std::string_view status) = 0;  // always followed by Refresh
  virtual void Refresh() = 0;
  virtual void SetRange(int32_t lower, int32_t upper) = 0;
  virtual void SetStep(int32_t step) = 0;
  virtual void Step() = 0;
  virtual void Close() = 0;
  // True once the user has asked the running pass to stop. Asked once per
  // record by the record loop and between the stages of a pass; a pass that
  // sees it returns early (CClassifierEngine::PassWasStopped).
  virtual bool StopRequested() { return false; }
};

// A progress sink that shows nothing.
class CNullProgressSink final : public IProgressSink {
 public:
  void Open() override {}
  void SetTexts(std::string_view, std::string_view, std::string_view, std::string_view) override {}
  void SetStatus(std::string_view) override {}
  void Refresh() override {}
  void SetRange(int32_t, int32_t) override {}
  void SetStep(int32_t) override {}
  void Step() override {}
  void Close() override {}
};

// Where the engine's messages to the user go (a message box with one OK
// button in the desktop application). Texts are code page 1250.
class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  virtual void ShowMessage(std::string_view text) = 0;
};

class CNullMessageSink final : public IMessageSink {
 public:
  void ShowMessage(std::string_view) override {}
};
