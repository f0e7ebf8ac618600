#pragma once

#include <QString>
#include <functional>

class QWidget;

// What the user sees of a running job, on the interface thread: a status
// window with four texts, a bar from 0 to 1000 and a "Prekini" button. The
// job runner drives it; tests and the screenshot tool lend their own.
class IPassView {
 public:
  virtual ~IPassView() = default;
  // Shows the window (again) if it is not open, above `owner` (the window
  // that started the job; may be null); `stop` runs when the user asks the
  // job to stop.
  virtual void Open(QWidget* owner, std::function<void()> stop) = 0;
  virtual void SetTexts(const QString& title, const QString& processLine, const QString& label,
                        const QString& status) = 0;
  virtual void SetStatus(const QString& status) = 0;
  virtual void SetValue(int permille) = 0;
  virtual void Close() = 0;
};

// A view that shows nothing.
class CNullPassView final : public IPassView {
 public:
  void Open(QWidget*, std::function<void()>) override {}
  void SetTexts(const QString&, const QString&, const QString&, const QString&) override {}
  void SetStatus(const QString&) override {}
  void SetValue(int) override {}
  void Close() override {}
};
