#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"

void CClassifierEngine::TrainKnn() { Messages().ShowMessage("k-NN not yet available"); }
std::unique_ptr<CClassificationResults> CClassifierEngine::ClassifyKnn() {
  return std::make_unique<CClassificationResults>();
}
void CClassifierEngine::ParseKnnLine(std::string_view, CDocumentVector&) {}
void CClassifierEngine::ProcessKnnWord(std::string_view, CDocumentVector&) {}
