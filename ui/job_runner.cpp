#include "ui/job_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <memory>
#include <new>

#include "ui/pass_view.h"
#include "ui/qt_text.h"

namespace {

bool OnInterfaceThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// As the batch runner says it (its exit status 5).
const char* const kOutOfMemoryMessage = "Nema dovoljno memorije; rad je prekinut.";

}  // namespace

// The engine's progress sink on the worker: forwards texts to the view and
// turns record steps and stage changes into the planned bar.
class CJobRunner::CProgressBridge final : public IProgressSink {
 public:
  explicit CProgressBridge(CJobRunner& runner) : m_runner(runner) {}

  void Open() override {
    CJobRunner* runner = &m_runner;
    QMetaObject::invokeMethod(
        runner, [runner] { runner->m_view.Open(runner->m_owner, [runner] { runner->RequestStop(); }); }, Qt::QueuedConnection);
  }
  void SetTexts(std::string_view title, std::string_view processLine, std::string_view label,
                std::string_view status) override {
    m_title = ToQt(title);
    m_processLine = ToQt(processLine);
    m_label = ToQt(label);
    m_status = ToQt(status);
    m_statusChanged = false;
  }
  void SetStatus(std::string_view status) override {
    m_status = ToQt(status);
    m_statusChanged = true;
  }
  void Refresh() override {
    CJobRunner* runner = &m_runner;
    QMetaObject::invokeMethod(
        runner,
        [runner, title = m_title, process = m_processLine, label = m_label, status = m_status] {
          runner->m_view.SetTexts(title, process, label, status);
        },
        Qt::QueuedConnection);
    // A new status after the records are read is the next stage.
    if (m_statusChanged && m_runner.PhaseComplete(0)) m_runner.Advance(1);
    m_statusChanged = false;
  }
  void SetRange(int32_t, int32_t) override {}  // the job's plan sets the bar
  void SetStep(int32_t) override {
    // The engine sets its step once it has counted the records of the file.
    if (m_runner.m_recordCount) m_runner.SetUnits(0, m_runner.m_recordCount());
  }
  void Step() override { m_runner.Advance(0); }
  void Close() override {}  // the runner closes the view when the job ends
  bool StopRequested() override { return m_runner.StopRequested(); }

 private:
  CJobRunner& m_runner;
  QString m_title, m_processLine, m_label, m_status;
  bool m_statusChanged = false;
};

// The message sink of a job: shows the message on the interface thread,
// after closing the progress view, and waits until the user has pressed OK.
class CJobRunner::CMessageBridge final : public IMessageSink {
 public:
  explicit CMessageBridge(CJobRunner& runner) : m_runner(runner) {}
  void ShowMessage(std::string_view text) override {
    CJobRunner* runner = &m_runner;
    const auto show = [runner, copy = std::string(text)] {
      runner->m_view.Close();
      runner->m_messages.ShowMessage(copy);
    };
    if (OnInterfaceThread())
      show();
    else
      QMetaObject::invokeMethod(runner, show, Qt::BlockingQueuedConnection);
  }

 private:
  CJobRunner& m_runner;
};

CJobRunner::CJobRunner(IPassView& view, IMessageSink& messages, QWidget* owner)
    : m_view(view),
      m_messages(messages),
      m_owner(owner),
      m_progress(std::make_unique<CProgressBridge>(*this)),
      m_messageBridge(std::make_unique<CMessageBridge>(*this)) {}

CJobRunner::~CJobRunner() = default;

IProgressSink& CJobRunner::Progress() { return *m_progress; }
IMessageSink& CJobRunner::Messages() { return *m_messageBridge; }

bool CJobRunner::Run(const std::function<void()>& job) {
  m_stop = false;
  m_busy = true;
  Plan({{1000, 1}});
  QEventLoop loop;
  // A job that runs out of memory unwinds to here: what it was filling is
  // dropped on the way (its caller keeps only what a completed job gave),
  // and a file it was writing is a temporary file removed unwritten.
  bool outOfMemory = false;
  std::unique_ptr<QThread> worker(QThread::create([&job, &outOfMemory] {
    try {
      job();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  }));
  connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker->start();
  loop.exec();
  worker->wait();
  // Whatever the worker posted before it finished has been delivered.
  QCoreApplication::sendPostedEvents(this);
  m_view.Close();
  m_busy = false;
  if (outOfMemory) {
    // Ends as a pass that failed: the view is closed, the message says why.
    m_messages.ShowMessage(kOutOfMemoryMessage);
    return false;
  }
  return !m_stop;
}

void CJobRunner::Plan(std::vector<Phase> phases) {
  const std::lock_guard lock(m_planMutex);
  m_phases = std::move(phases);
  m_done.assign(m_phases.size(), 0);
  m_value = 0;
}

void CJobRunner::SetUnits(size_t phase, int64_t units) {
  const std::lock_guard lock(m_planMutex);
  if (phase < m_phases.size()) m_phases[phase].units = units;
}

bool CJobRunner::PhaseComplete(size_t phase) {
  const std::lock_guard lock(m_planMutex);
  return phase < m_phases.size() && m_done[phase] >= m_phases[phase].units;
}

void CJobRunner::Advance(size_t phase, int64_t units) {
  if (m_advanceHook) m_advanceHook(phase);
  int value = 0;
  {
    const std::lock_guard lock(m_planMutex);
    if (phase >= m_phases.size()) return;
    m_done[phase] = std::min(m_done[phase] + units, m_phases[phase].units);
    if (m_phases[phase].units <= 0) return;  // not counted yet
    // The earlier phases are complete once a later one moves.
    double sum = 0;
    for (size_t i = 0; i < m_phases.size(); ++i) {
      if (i < phase) {
        sum += m_phases[i].share;
      } else if (i == phase && m_phases[i].units > 0) {
        sum += m_phases[i].share * static_cast<double>(m_done[i]) / static_cast<double>(m_phases[i].units);
      }
    }
    value = std::clamp(static_cast<int>(sum), 0, 1000);
  }
  if (value <= m_value) return;  // never backwards
  m_value = value;
  PostValue();
}

void CJobRunner::PostValue() {
  if (m_valuePosted.exchange(true)) return;  // the update in flight takes the newest value
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_valuePosted = false;
        m_view.SetValue(m_value);
      },
      Qt::QueuedConnection);
}

void CJobRunner::SetStatus(std::string_view status) {
  QMetaObject::invokeMethod(
      this, [this, text = ToQt(status)] { m_view.SetStatus(text); }, Qt::QueuedConnection);
}
