/*
 * Checks CCategoryList in two ways: how it counts documents and distinct words per category name,
 * and the decision string Decide builds from the scores. Each decision case builds a fresh list
 * and sets the scores by hand on the entries that AddDocument creates.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/category.h"

namespace {

TEST(CategoryList, CountsAssignmentsInOrderOfFirstAppearance) {
  CCategoryList list;
  // "grain" comes three times, while "" and "Grain" are names of their own, so six additions give
  // four entries and a total of 6.
  for (const char* name : {"grain", "corn", "grain", "", "Grain", "grain"}) list.AddDocument(name);
  EXPECT_EQ(list.m_nTotal, 6);
  ASSERT_EQ(list.size(), 4u);
  const std::vector<std::pair<std::string, int32_t>> expected = {{"grain", 3}, {"corn", 1}, {"", 1}, {"Grain", 1}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.m_lstCategories[i].m_strName, expected[i].first);
    EXPECT_EQ(list.m_lstCategories[i].m_nDocuments, expected[i].second);
  }
  // IncrementDistinctWords only touches names already added; "wheat" creates no entry, so the size
  // stays 4 and its count reads 0.
  list.IncrementDistinctWords("corn");
  list.IncrementDistinctWords("wheat");  // unknown: nothing happens
  EXPECT_EQ(list.GetDistinctWords("corn"), 1);
  EXPECT_EQ(list.GetDistinctWords("wheat"), 0);
  EXPECT_EQ(list.size(), 4u);
}

TEST(CategoryList, DecideJoinsTiesAndAllZeroScores) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, float>> scores;
    std::string decision;
  };
  // Decide gives one highest name bare, a tie as each tied name followed by ';', and all zero
  // scores as ';' and then every name with its ';'. No categories gives an empty string.
  const std::vector<Case> cases = {
      {"one highest", {{"corn", 1.0f}, {"grain", 3.0f}, {"wheat", 2.0f}}, "grain"},
      {"tie on top", {{"grain", 5.0f}, {"corn", 5.0f}, {"wheat", 1.0f}}, "grain;corn;"},
      {"all zero", {{"grain", 0.0f}, {"corn", 0.0f}, {"wheat", 0.0f}}, ";grain;corn;wheat;"},
      {"zero then positive", {{"grain", 0.0f}, {"corn", 2.0f}}, "corn"},
      {"tie of second and third", {{"a", 1.0f}, {"b", 4.0f}, {"c", 4.0f}}, "b;c;"},
      {"two infinities tie", {{"a", inf}, {"b", inf}}, "a;b;"},
      {"no categories", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCategoryList list;
    for (const auto& [name, score] : c.scores) {
      list.AddDocument(name);
      // The score goes onto the entry just added, which relies on AddDocument putting each new
      // name at the back.
      list.m_lstCategories.back().m_fScore = score;
    }
    EXPECT_EQ(list.Decide(), c.decision);
  }
}

}  // namespace
