#include "knn/knn_model.h"

WriteStatus CKnnModel::WriteDiagnostics(IMessageSink&) const { return WriteStatus::Written; }
