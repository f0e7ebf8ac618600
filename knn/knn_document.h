#pragma once

#include <cstdint>
#include <string_view>

#include "engine/document_scores.h"

class CDocumentVector;
class CKnnModel;
class IDocumentText;
class CWordFilter;

// Fills `vector` (empty) with the accepted words of one document's text and
// their counts, as a test record's vector is built before weighting: words
// the model's term index does not know are left out. `acceptedWords`, when
// given, gains the number of words that passed the rules.
void FillDocumentVector(const CKnnModel& model, const CWordFilter& filter, std::string_view text,
                        CDocumentVector& vector, int32_t* acceptedWords = nullptr);
void FillDocumentVector(const CKnnModel& model, const CWordFilter& filter, IDocumentText& text,
                        CDocumentVector& vector, int32_t* acceptedWords = nullptr);

// Classifies one document's text (code page 1250) against a trained model
// as the classification pass classifies a test record: the same tokenizer,
// vector, weights, neighbour search and vote. A category's score is its
// number of votes among the k neighbours. The model's neighbour slots are
// left as after that document.
SDocumentScores ScoreKnnDocument(CKnnModel& model, const CWordFilter& filter, std::string_view text, int32_t k,
                                 int32_t minimum);
// The same for a text given as its words (read once, never held whole).
SDocumentScores ScoreKnnDocument(CKnnModel& model, const CWordFilter& filter, IDocumentText& text, int32_t k,
                                 int32_t minimum);
