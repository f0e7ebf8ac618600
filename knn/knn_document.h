#pragma once

#include <cstdint>
#include <string_view>

#include "engine/document_scores.h"

class CDocumentVector;
class CKnnModel;
class CWordFilter;

// Fills `vector` (empty) with the accepted words of one document's text and
// their counts, as a test record's vector is built before weighting: words
// the model's term index does not know are left out.
void FillDocumentVector(const CKnnModel& model, const CWordFilter& filter, std::string_view text,
                        CDocumentVector& vector);

// Classifies one document's text (code page 1250) against a trained model
// as the classification pass classifies a test record: the same tokenizer,
// vector, weights, neighbour search and vote. A category's score is its
// number of votes among the k neighbours. The model's neighbour slots are
// left as after that document.
SDocumentScores ScoreKnnDocument(CKnnModel& model, const CWordFilter& filter, std::string_view text, int32_t k,
                                 int32_t minimum);
