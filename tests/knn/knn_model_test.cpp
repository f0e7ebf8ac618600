/*
 * Tests the k-NN building blocks from the bottom up: the term index that counts corpus occurrences
 * in buckets chosen by a word's first byte, the document vector's word order, copying, tree-based
 * sorting, tf-idf weights and float distance, then the fixed number of neighbour slots and their
 * vote, and last CKnnModel::FindNeighbours in both search modes. Many expectations compare floats
 * exactly, so the order in which terms are summed is part of what is checked. The final test
 * compares the indexed search with the plain scan over thousands of small random models.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "knn/knn_model.h"
#include "knn/knn_search.h"
#include "tests/knn/knn_test_support.h"

namespace {

// A sorted vector from (word, weight) pairs given in word order.
std::unique_ptr<CDocumentVector> MakeVector(const std::vector<std::pair<std::string, float>>& terms,
                                            std::string category = {}) {
  // Terms are appended as given, without AddWord or SortTerms: every count is 1, nothing is merged
  // and the weight is set by hand, so a test controls exactly what the distance sums.
  auto vector = std::make_unique<CDocumentVector>();
  vector->m_strCategory = std::move(category);
  for (const auto& [word, weight] : terms) {
    vector->m_lstTerms.emplace_back(word, 1);
    vector->m_lstTerms.back().m_fWeight = weight;
  }
  return vector;
}

std::vector<std::string> Words(const CDocumentVector& vector) {
  std::vector<std::string> words;
  for (const auto& term : vector.m_lstTerms) words.push_back(term.m_strWord);
  return words;
}

// Read from the cases: lowercase first letters map from 27 for 'a' down to 2 for 'z' ('y' is 3), a
// leading digit to 1, and the empty word, uppercase, punctuation and bytes above 0x7F all to 0.
TEST(TermIndex, BucketsByFirstByte) {
  const std::pair<const char*, size_t> cases[] = {
      {"apple", 27}, {"bee", 26}, {"y", 3}, {"zebra", 2}, {"3com", 1}, {"0", 1},
      {"", 0},       {"\xE8" "a", 0}, {"Apple", 0}, {"-x", 0},
  };
  for (const auto& [word, bucket] : cases) EXPECT_EQ(CTermIndex::BucketOf(word), bucket) << word;
}

// Five additions of four distinct words: m_nWords counts distinct words, m_nCount counts
// occurrences, and Find is case-sensitive.
TEST(TermIndex, CountsOccurrencesOncePerWord) {
  CTermIndex index;
  for (const char* word : {"profit", "rose", "profit", "3com", "pear"}) index.Add(word);
  EXPECT_EQ(index.m_nWords, 4);
  EXPECT_EQ(index.Find("profit")->m_nCount, 2);
  EXPECT_EQ(index.Find("3com")->m_nCount, 1);
  EXPECT_EQ(index.Find("Profit"), nullptr);
  // Each bucket keeps its words in insertion order.
  const auto& p = index.m_Buckets[CTermIndex::BucketOf("p")];
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]->m_strWord, "profit");
  EXPECT_EQ(p[1]->m_strWord, "pear");
  EXPECT_EQ(index.m_Buckets[1].size(), 1u);
}

// AddWord merges a repeat into the existing segment and keeps first-appearance order; CopyFrom
// takes category, distance, words and counts, but every weight comes out 0 even where the source
// had 7.
TEST(DocumentVector, AddWordCopyFromKeepOrderCountsAndCategory) {
  CDocumentVector vector;
  for (const char* word : {"pear", "apple", "pear", "fig"}) vector.AddWord(word);
  vector.m_strCategory = "earn";
  vector.m_fDistance = 2.5f;
  vector.m_lstTerms[0].m_fWeight = 7.0f;
  EXPECT_EQ(Words(vector), (std::vector<std::string>{"pear", "apple", "fig"}));
  EXPECT_EQ(vector.m_lstTerms[0].m_nCount, 2);

  CDocumentVector copy;
  copy.CopyFrom(vector);
  EXPECT_EQ(copy.m_strCategory, "earn");
  EXPECT_EQ(copy.m_fDistance, 2.5f);
  ASSERT_EQ(Words(copy), Words(vector));
  for (size_t i = 0; i < copy.m_lstTerms.size(); ++i) {
    EXPECT_EQ(copy.m_lstTerms[i].m_nCount, vector.m_lstTerms[i].m_nCount);
    EXPECT_EQ(copy.m_lstTerms[i].m_fWeight, 0.0f);
  }
}

// Unsigned byte order: a word precedes its extensions ("ab" before "abc") and '1' precedes 'b', so
// "a1" comes first; empty and one-word vectors stay as they are.
TEST(DocumentVector, SortTermsOrdersByUnsignedBytes) {
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"pear", "apple", "fig"}, {"apple", "fig", "pear"}},
      {{}, {}},
      {{"x"}, {"x"}},
      {{"abc", "ab", "a1"}, {"a1", "ab", "abc"}},
      // Bytes above 0x7F sort after the ASCII letters.
      {{"\xE8" "a", "za", "z"}, {"z", "za", "\xE8" "a"}},
  };
  for (const auto& [input, expected] : cases) {
    CDocumentVector vector;
    for (const auto& word : input) vector.m_lstTerms.emplace_back(word, 1);
    vector.SortTerms();
    EXPECT_EQ(Words(vector), expected);
  }
}

// The tree against a plain sort: random words with repeats, ascending and
// descending runs; the first of equal segments is the one kept, and the tree
// stays height-balanced.
TEST(DocumentVector, SortTermsMatchesAStableSortWithoutDuplicates) {
  // A five-letter alphabet with lengths 1 to 4 makes repeats common; the ascending and descending
  // runs of 1000 numbers are the inputs that would degenerate an unbalanced tree.
  std::mt19937 random(7);
  std::vector<std::vector<std::string>> inputs;
  for (int n : {2, 3, 10, 100, 1000}) {
    std::vector<std::string> words;
    std::uniform_int_distribution<int> letter('a', 'e');
    std::uniform_int_distribution<int> length(1, 4);
    for (int i = 0; i < n; ++i) {
      std::string word;
      for (int l = length(random); l > 0; --l) word.push_back(static_cast<char>(letter(random)));
      words.push_back(word);
    }
    inputs.push_back(words);
  }
  std::vector<std::string> ascending;
  for (int i = 0; i < 1000; ++i) ascending.push_back(std::to_string(10000 + i));
  inputs.push_back(ascending);
  inputs.emplace_back(ascending.rbegin(), ascending.rend());

  for (const auto& words : inputs) {
    std::vector<CTermEntry> terms;
    // Each term's count is its input position, so after deduplication the counts show which
    // occurrence survived; the expected side keeps the first through stable_sort and unique.
    for (size_t i = 0; i < words.size(); ++i) terms.emplace_back(words[i], static_cast<int32_t>(i));
    CTermTree tree(terms.size());
    size_t taken = 0;
    // Insert returns false for a word already present, so taken is the number of distinct words.
    for (auto& term : terms) taken += tree.Insert(term) ? 1 : 0;
    std::vector<std::pair<std::string, int32_t>> got;
    for (const CTermEntry* term : tree.InOrder()) got.emplace_back(term->m_strWord, term->m_nCount);

    std::vector<std::pair<std::string, int32_t>> expected;
    for (const auto& term : terms) expected.emplace_back(term.m_strWord, term.m_nCount);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return CompareWords(a.first, b.first) < 0; });
    expected.erase(std::unique(expected.begin(), expected.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(taken, expected.size());
    // An AVL tree of n nodes is at most 1.44 log2(n + 2) high.
    const double bound = 1.4405 * std::log2(static_cast<double>(taken) + 2.0);
    // For 1000 distinct numbers the bound is 1.4405 · log2(1002) ≈ 14.36, so the tree may be at
    // most 14 high.
    EXPECT_LE(tree.Height(), static_cast<int32_t>(bound)) << words.size() << " words";

    // SortTerms must give the same order and drop the same repeats as the tree used directly.
    CDocumentVector vector;
    for (const auto& word : words) vector.m_lstTerms.emplace_back(word, 1);
    vector.SortTerms();
    ASSERT_EQ(vector.m_lstTerms.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(vector.m_lstTerms[i].m_strWord, expected[i].first);
  }
}

TEST(DocumentVector, WeightsAreAbsoluteTfIdfAndRareWordsGo) {
  CTermIndex index;
  const std::pair<const char*, int> corpus[] = {{"ten", 10}, {"thousand", 1000}, {"hundred", 100}, {"two", 2},
                                                {"seven", 7}};
  for (const auto& [word, count] : corpus) {
    for (int i = 0; i < count; ++i) index.Add(word);
  }
  CDocumentVector vector;
  const std::pair<const char*, int> document[] = {{"ten", 3},    {"thousand", 2}, {"hundred", 1},
                                                  {"two", 1},    {"unknown", 4},  {"seven", 5}};
  for (const auto& [word, tf] : document) {
    for (int i = 0; i < tf; ++i) vector.AddWord(word);
  }
  // N = 100 and minimum 3; a weight is tf · |log10(N / c)| with c the index count: "ten" gives 3 ·
  // log10(10) = 3, "thousand" 2 · |−1| = 2. "two" (c = 2, below 3) and "unknown" (not in the
  // index) leave the vector; the rest keep document order.
  vector.ComputeWeights(index, 100, 3);
  ASSERT_EQ(Words(vector), (std::vector<std::string>{"ten", "thousand", "hundred", "seven"}));
  EXPECT_FLOAT_EQ(vector.m_lstTerms[0].m_fWeight, 3.0f);
  EXPECT_FLOAT_EQ(vector.m_lstTerms[1].m_fWeight, 2.0f);  // |2 log10(0.1)|
  EXPECT_EQ(vector.m_lstTerms[2].m_fWeight, 0.0f);        // c = N: weight 0, kept
  // Computed in double and rounded once.
  EXPECT_EQ(vector.m_lstTerms[3].m_fWeight, static_cast<float>(5.0 * std::log10(100.0 / 7.0)));
  EXPECT_EQ(index.m_nWords, 5);  // the index itself is never pruned
}

TEST(DocumentVector, DistanceSumsInFloatInWordOrder) {
  struct Case {
    std::vector<std::pair<std::string, float>> a;
    std::vector<std::pair<std::string, float>> b;
    float expected;
  };
  // A large square first swallows the small ones that follow it in float;
  // the same squares in the other word order add up first.
  std::vector<std::pair<std::string, float>> bigFirst{{"a", 4096.0f}};
  std::vector<std::pair<std::string, float>> bigLast;
  for (int i = 0; i < 64; ++i) {
    bigFirst.emplace_back("b" + std::to_string(100 + i), 1.0f);
    bigLast.emplace_back("b" + std::to_string(100 + i), 1.0f);
  }
  bigLast.emplace_back("c", 4096.0f);
  // Worked rows: {a 1, b 2} against {b 1, c 2} differ by 1, 1 and 2, so √6. With "a" first, 4096²
  // = 2^24 in float and each following 1.0 rounds away, leaving 4096; with "c" last, the 64 ones
  // first reach 64 and 2^24 + 64 = 16777280 is exact.
  const Case cases[] = {
      {{{"a", 1.0f}, {"b", 2.0f}}, {{"b", 1.0f}, {"c", 2.0f}}, static_cast<float>(std::sqrt(6.0))},
      {{}, {}, 0.0f},
      {{}, {{"x", 3.0f}, {"y", 4.0f}}, 5.0f},
      {{{"x", 3.0f}, {"y", 4.0f}}, {{"x", 3.0f}, {"y", 4.0f}}, 0.0f},
      {bigFirst, {}, 4096.0f},
      {bigLast, {}, static_cast<float>(std::sqrt(16777280.0))},
  };
  for (const auto& c : cases) {
    const auto a = MakeVector(c.a);
    const auto b = MakeVector(c.b);
    // DistanceTo stores into the caller's m_fDistance and the static Distance returns the value;
    // with the arguments swapped both must agree, so the sum follows word order rather than
    // argument order.
    a->DistanceTo(*b);
    EXPECT_EQ(a->m_fDistance, c.expected);
    EXPECT_EQ(CDocumentVector::Distance(*b, *a), c.expected);
  }
  // Without this difference the bigFirst and bigLast rows could not tell the two summation orders
  // apart.
  EXPECT_NE(static_cast<float>(std::sqrt(16777280.0)), 4096.0f);
}

// k slots, the candidates in insertion order, the expected (distance, category) of each slot
// afterwards, and the vote string.
struct SlotCase {
  const char* name;
  int k;
  std::vector<std::pair<float, std::string>> inserted;
  std::vector<std::pair<float, std::string>> slots;
  std::string vote;
};

TEST(NeighbourSlots, InsertKeepsNearestFirstAndTheZeroSlotRule) {
  const SlotCase cases[] = {
      {"ascending order", 3, {{5, "a"}, {3, "b"}, {4, "c"}}, {{3, "b"}, {4, "c"}, {5, "a"}}, "b;c;a;"},
      {"equal distances keep the earlier first", 2, {{2, "a"}, {2, "b"}, {2, "c"}}, {{2, "a"}, {2, "b"}}, "a;b;"},
      {"the farthest falls out", 2, {{3, "a"}, {1, "b"}, {2, "b"}}, {{1, "b"}, {2, "b"}}, "b"},
      {"a farther candidate changes nothing", 2, {{1, "a"}, {2, "b"}, {3, "c"}}, {{1, "a"}, {2, "b"}}, "a;b;"},
      {"fewer candidates than slots", 3, {{1, "a"}}, {{1, "a"}, {0, ""}, {0, ""}}, ""},
      // A zero distance takes a slot that then counts as empty: the next
      // candidate is written over it whatever its distance.
      {"zero pushes the others down", 3, {{2, "a"}, {0, "z"}, {5, "b"}}, {{5, "b"}, {2, "a"}, {0, ""}}, "b;a;;"},
      {"zero first", 2, {{0, "z"}, {3, "a"}, {1, "b"}}, {{1, "b"}, {3, "a"}}, "b;a;"},
      {"zero last stays", 2, {{1, "a"}, {0, "z"}}, {{0, "z"}, {1, "a"}}, "z;a;"},
      {"no slots", 0, {{1, "a"}}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Slots start as (0.0, ""), which counts as empty; the fewer-candidates row keeps two of them,
    // and their empty name outvotes "a".
    std::vector<CScoredCategory> slots(static_cast<size_t>(c.k));
    for (const auto& [distance, name] : c.inserted) InsertIntoSlots(slots, distance, name);
    std::vector<std::pair<float, std::string>> got;
    for (const auto& slot : slots) got.emplace_back(slot.m_fValue, slot.m_strCategory);
    EXPECT_EQ(got, c.slots);
    EXPECT_EQ(VoteOverSlots(slots), c.vote);
  }
}

// The name held by most slots wins alone, bare; names tied for most are all joined, each followed
// by ';', in order of first appearance. Names compare case-sensitively and the empty name is a
// candidate like any other.
TEST(NeighbourSlots, VoteTakesTheMajorityOrJoinsTheTies) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"earn", "acq", "acq", "earn"}, "earn;acq;"},
      {{"earn", "acq", "earn", "crude", "crude"}, "earn;crude;"},
      {{"earn", "earn", "acq"}, "earn"},
      {{"acq", "earn", "earn"}, "earn"},
      {{"grain"}, "grain"},
      {{"a", "b", "c", "", ""}, ""},  // two empty slots outvote three categories
      {{"a", "b", ""}, "a;b;;"},
      {{"Earn", "earn"}, "Earn;earn;"},
      {{}, ""},
  };
  for (const auto& [names, expected] : cases) {
    std::vector<CScoredCategory> slots;
    for (const auto& name : names) slots.emplace_back(1.0f, name);
    EXPECT_EQ(VoteOverSlots(slots), expected);
  }
}

// Both searches through FindNeighbours on a tiny model.
class KnnSearchModes : public ::testing::TestWithParam<bool> {
 protected:
  // True selects the plain scan, false the indexed search; it is set before Learn so both modes
  // are trained identically.
  void SetUp() override { model.SetPlainSearch(GetParam()); }
  // One vector per document, every word counted in the term index,
  // weighted with minimum 1.
  void Learn(const std::vector<std::pair<std::string, std::vector<std::string>>>& documents) {
    // ComputeWeights runs once after every vector is added, since each weight depends on the index
    // counts of the whole training set.
    for (const auto& [category, words] : documents) {
      auto vector = std::make_unique<CDocumentVector>();
      vector->m_strCategory = category;
      for (const auto& word : words) {
        vector->AddWord(word);
        model.AddTerm(word);
      }
      vector->SortTerms();
      model.AddVector(std::move(vector));
    }
    model.ComputeWeights(1);
  }
  // Each call leaves m_lstNeighbours with k slots, which Vote then reads; the test words are added
  // raw, not sorted.
  std::string Classify(const std::vector<std::string>& words, int k) {
    CDocumentVector test;
    for (const auto& word : words) test.AddWord(word);
    model.FindNeighbours(test, k, 1);
    return model.Vote();
  }
  CKnnModel model;
};

TEST_P(KnnSearchModes, EarlierVectorWinsATieAndFewerVectorsThanK) {
  Learn({{"x", {"alpha", "beta"}}, {"y", {"gamma"}}, {"z", {"alpha", "beta"}}, {"w", {"delta", "delta"}}});
  // "x" and "z" are equally near; k = 1 keeps the earlier one.
  EXPECT_EQ(Classify({"alpha", "beta", "beta"}, 1), "x");
  EXPECT_EQ(model.m_lstNeighbours.size(), 1u);
  EXPECT_EQ(Classify({"alpha", "beta", "beta"}, 2), "x;z;");
  // Five slots, four vectors: one slot stays empty and votes for the empty name.
  EXPECT_EQ(Classify({"gamma", "gamma"}, 5), "y;x;z;w;;");
  EXPECT_EQ(model.m_lstNeighbours.back().m_fValue, 0.0f);
  EXPECT_EQ(model.m_lstNeighbours.back().m_strCategory, "");
  // Nothing known: the test vector is empty, the nearest are the shortest.
  EXPECT_EQ(Classify({"omega"}, 1), "x");
}

TEST_P(KnnSearchModes, AnIdenticalVectorIsOverwrittenByTheNextOne) {
  Learn({{"near", {"alpha", "beta"}},
         {"same", {"gamma", "delta"}},
         {"far", {"epsilon", "epsilon", "epsilon", "epsilon", "alpha"}}});
  // The test vector equals "same" (distance 0.0); "far", farther than
  // "near", comes next and takes over that slot.
  EXPECT_EQ(Classify({"gamma", "delta"}, 1), "far");
  EXPECT_EQ(Classify({"gamma", "delta"}, 2), "far;near;");
  // After the overwrite the slots are no longer nearest first: "far" in slot 0 is farther than
  // "near" in slot 1.
  EXPECT_GT(model.m_lstNeighbours[0].m_fValue, model.m_lstNeighbours[1].m_fValue);
}

// With no vectors the three slots stay empty and the empty name is the only one voted; with k = 0
// there are no slots and the vote is empty too.
TEST_P(KnnSearchModes, NoTrainingVectors) {
  EXPECT_EQ(Classify({"alpha"}, 3), "");
  EXPECT_EQ(model.m_lstNeighbours.size(), 3u);
  EXPECT_EQ(Classify({"alpha"}, 0), "");
  EXPECT_TRUE(model.m_lstNeighbours.empty());
}

INSTANTIATE_TEST_SUITE_P(PlainAndIndexed, KnnSearchModes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Plain" : "Indexed"; });

// The indexed search against the plain scan on many small random models
// whose weights come from a few values, so that ties, identical vectors,
// empty vectors and zero distances are frequent.
TEST(IndexedSearch, FillsTheSlotsExactlyAsThePlainScan) {
  std::mt19937 random(12345);
  // A few weights, 1.0 repeated and 0.0 included, drawn per word with a chance of one in three, so
  // ties and empty vectors are frequent.
  const std::vector<float> weights{0.0f, 0.5f, 1.0f, 1.0f, 2.0f, 0.30103f, 1.3f};
  const std::vector<std::string> vocabulary{"a", "b", "c", "d", "e", "f"};
  const auto randomVector = [&](const std::string& category) {
    std::vector<std::pair<std::string, float>> terms;
    for (const auto& word : vocabulary) {
      if (random() % 3 == 0) terms.emplace_back(word, weights[random() % weights.size()]);
    }
    return MakeVector(terms, category);
  };
  int64_t skipped = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::unique_ptr<CDocumentVector>> training;
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) training.push_back(randomVector(std::string(1, static_cast<char>('A' + random() % 4))));
    // Often the test vector is a copy of a training vector.
    std::unique_ptr<CDocumentVector> test = randomVector("");
    if (n > 0 && random() % 2 == 0) {
      test = std::make_unique<CDocumentVector>();
      // A term-by-term copy sits at distance 0.0 from its source and exercises the zero-slot rule.
      for (const auto& term : training[random() % static_cast<size_t>(n)]->m_lstTerms) test->m_lstTerms.push_back(term);
    }
    // k from 0 to 5 covers no slots and more slots than vectors.
    const size_t k = random() % 6;

    SCOPED_TRACE("round " + std::to_string(round));
    // skipped accumulates over all rounds by reference; the check after the loop requires some
    // pruning, so an index that merely scanned everything would fail it.
    ASSERT_NO_FATAL_FAILURE(knn_testing::ExpectIndexedFillsAsPlain(training, *test, k, skipped));
  }
  EXPECT_GT(skipped, 0);  // the index did prune
}

}  // namespace
