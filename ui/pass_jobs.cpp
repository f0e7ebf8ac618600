#include "ui/pass_jobs.h"

#include <limits>

#include "engine/sinks.h"
#include "ui/job_runner.h"

bool WriteReportStoppable(const std::string& fileName, const ReportProducer& produce, CJobRunner& runner,
                          size_t phase, bool* written) {
  if (written != nullptr) *written = false;
  CReportWriter writer(fileName);  // a temporary file, put in place by Finish
  if (!writer.IsOpen()) {
    runner.Messages().ShowMessage(CannotWriteMessage(fileName, writer.Error()));
    return true;
  }
  bool stopped = false;
  produce(writer.Text(), [&] {
    if (stopped || runner.StopRequested()) {
      // Nothing more reaches the file; the producer runs out quickly.
      stopped = true;
      writer.Text().clear();
      return;
    }
    runner.Advance(phase);
    writer.Drain();
  });
  if (stopped || runner.StopRequested()) {
    writer.Abandon();  // the earlier report stays as it was
    return false;
  }
  const WriteStatus status = writer.Finish();
  runner.Advance(phase, std::numeric_limits<int32_t>::max());  // the producer may drain fewer times than planned
  if (status == WriteStatus::WriteFailed) runner.Messages().ShowMessage(WriteFailedMessage(fileName, writer.Error()));
  if (written != nullptr) *written = status == WriteStatus::Written;
  return true;
}
