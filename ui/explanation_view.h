#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "analysis/error_analysis.h"

class QLabel;
class QTableWidget;
class QTextBrowser;

// A document's text with its words coloured by what they weighed in a
// decision (analysis/error_analysis.h): orange pulled towards the decided
// category, green towards the compared one (a document's true category, or
// the runner-up), the stronger the more; below, the words with their weights
// and, for k-NN, the neighbours, each of which opens (`openNeighbour`).
class CExplanationView final : public QWidget {
  Q_OBJECT
 public:
  explicit CExplanationView(QWidget* parent = nullptr);

  // `text` is code page 1250; `comparedIsTrue` says whether the explanation's
  // runner-up is the document's true category.
  void ShowExplained(std::string_view text, const SExplanation& explanation, bool comparedIsTrue);
  // A neighbour's text with the words it shares with the document explained.
  void ShowShared(std::string_view text, const SNeighbour& neighbour);
  // Plain text, nothing coloured, and why.
  void ShowPlain(std::string_view text, const QString& why);

  std::function<void(const SNeighbour&)> openNeighbour;

  QLabel& Legend() const { return *m_legend; }
  QTextBrowser& Text() const { return *m_text; }
  QTableWidget& Words() const { return *m_words; }
  QTableWidget& Neighbours() const { return *m_neighbours; }
  // The words coloured towards the decided (true) or the compared category (false).
  QStringList Coloured(bool towardsDecided) const;

 private:
  void ShowText(std::string_view text, const std::map<std::string, SWordMark>& marks, bool twoColours);
  void FillWords(const std::map<std::string, SWordMark>& marks, const QString& first, const QString& second,
                 const QString& part);
  void OnOpenNeighbour(int row);

  QLabel* m_legend = nullptr;
  QTextBrowser* m_text = nullptr;
  QTableWidget* m_words = nullptr;
  QTableWidget* m_neighbours = nullptr;
  std::vector<SNeighbour> m_shownNeighbours;
  EWordRule m_wordRule = EWordRule::Faithful;  // of the explanation shown
  QStringList m_towardsDecided;
  QStringList m_towardsCompared;
};
