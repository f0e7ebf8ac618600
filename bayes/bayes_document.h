#pragma once

#include <string_view>

#include "engine/document_scores.h"

class CBayesModel;
class IDocumentText;
class CWordFilter;

// Scores one document's text (code page 1250, lines ending in LF or CR LF)
// against a trained model as the classification pass scores a test record:
// the same tokenizer and line rule, the same float products and the same
// decision. A score is the product the pass computes for the category, and
// its log10Product the decimal logarithm of that product without the float's
// overflow and underflow; the categories are ranked by it. The model's
// running scores are left as after that document.
SDocumentScores ScoreBayesDocument(CBayesModel& model, const CWordFilter& filter, std::string_view text);
// The same for a text given as its words (read once, never held whole).
SDocumentScores ScoreBayesDocument(CBayesModel& model, const CWordFilter& filter, IDocumentText& text);
