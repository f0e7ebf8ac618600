#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClassifierEngine;
class CClassificationResults;
class CScoredCategory;

// One classification of the test file that serves every k from 1 to kMax.
//
// The neighbour slots have a prefix property: an insertion walks the slots
// from the front and stops at the first slot that is empty (exactly 0.0) or
// farther than the candidate, and what it then does (fill that slot, or
// insert there and shift the rest back, dropping the last) touches only that
// slot and the ones behind it. The first k of kMax slots therefore go
// through exactly the states that k slots alone go through, for any sequence
// of candidates, zero distances and ties included: a stop within the first k
// slots acts on both alike, and a stop behind them (or none) leaves both
// prefixes unchanged. So each document is searched once with kMax slots, and
// the vote for k is taken over the first k of them; for each k the result
// set equals the one ClassifyKnn gives with that k.
//
// The engine's model must be trained; the settings give the corpus and the
// minimum occurrences (their k is not read). Gives kMax result sets, the one
// for k at index k - 1, each named as ClassifyKnn names its own. A missing
// test file gives kMax empty result sets without names, after the engine's
// message. The model is left as trained (its slots and the training vectors'
// distances may differ from what a pass leaves).
std::vector<std::unique_ptr<CClassificationResults>> ClassifyKnnForEveryK(CClassifierEngine& engine, int32_t kMax);

// The vote of the first k slots (k no larger than the number of slots).
std::string VoteOverFirstSlots(const std::vector<CScoredCategory>& slots, size_t k);
