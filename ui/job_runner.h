#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/sinks.h"

class IPassView;
class QWidget;

// Runs one job at a time on a worker thread behind a progress view with
// "Prekini", and keeps the interface thread's event loop turning meanwhile.
// The engine is not thread-safe: a job is the only user of its engine, model
// and result set while it runs, and the caller reads them only after Run
// returns.
//
// The job reaches the user only through Progress() and Messages(): progress
// calls are forwarded to the view (the bar coalesced to at most one update
// in flight), a message closes the view and waits on the worker until the
// user has pressed OK.
//
// The bar runs once from 0 to 1000 over a job, whatever the ranges the
// engine sets: the job plans its phases (Plan) and each phase advances by
// its own unit, records read (as many as the engine counted in the file),
// stages passed or pieces of a file written.
class CJobRunner : public QObject {
  Q_OBJECT
 public:
  // `owner` is the window that starts the jobs: the view opens above it
  // and keeps it from input while a job runs.
  CJobRunner(IPassView& view, IMessageSink& messages, QWidget* owner = nullptr);
  ~CJobRunner() override;

  // Runs `job` on a worker thread and returns when it has ended. False when
  // the user asked it to stop, or when the job ran out of memory
  // (std::bad_alloc): then the view is closed and the user is told so, as
  // for a pass that failed.
  bool Run(const std::function<void()>& job);
  bool Busy() const { return m_busy; }
  // Asks the running job to stop at its next check.
  void RequestStop() { m_stop = true; }
  bool StopRequested() const { return m_stop; }

  // --- For the job, on the worker ---

  // The engine's sinks. Messages() may also be used on the interface thread
  // (between jobs), where it shows the message at once.
  IProgressSink& Progress();
  IMessageSink& Messages();

  // The phases of the bar: a phase with `units` units takes `share`
  // thousandths of the bar. Record steps of the engine advance the first
  // phase; a status change after the first phase is complete advances the
  // second (the stages after the record loop); Advance moves any phase.
  struct Phase {
    int share;
    int64_t units;
  };
  void Plan(std::vector<Phase> phases);
  // Where the first phase learns its number of units, the records of the
  // corpus file, once the engine has counted them (when it sets its step).
  void SetRecordCount(std::function<int64_t()> count) { m_recordCount = std::move(count); }
  void SetUnits(size_t phase, int64_t units);
  void Advance(size_t phase, int64_t units = 1);
  // Shows a status text of the job's own (code page 1250).
  void SetStatus(std::string_view status);

  // The bar's value, 0 to 1000 (for tests).
  int Value() const { return m_value; }
  // Runs on the worker at every advance of the bar, before the view hears
  // of it (tests slow a job down with it, to stop it halfway).
  void SetAdvanceHook(std::function<void(size_t phase)> hook) { m_advanceHook = std::move(hook); }

 private:
  class CProgressBridge;
  class CMessageBridge;
  void PostValue();
  bool PhaseComplete(size_t phase);

  IPassView& m_view;
  IMessageSink& m_messages;
  QWidget* m_owner;
  std::function<void(size_t)> m_advanceHook;
  std::unique_ptr<CProgressBridge> m_progress;
  std::unique_ptr<CMessageBridge> m_messageBridge;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_valuePosted{false};
  std::atomic<int> m_value{0};
  bool m_busy = false;

  std::function<int64_t()> m_recordCount;
  std::mutex m_planMutex;
  std::vector<Phase> m_phases;
  std::vector<int64_t> m_done;
};
