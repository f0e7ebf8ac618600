/*
 * Renders a document's text with its words highlighted by weight, together with a table of word
 * weights and, for k-NN, a table of neighbours. ShowExplained, ShowShared and ShowPlain each reset
 * the legend, the text and the word table. All three go through ShowText, which turns the runs
 * from MarkedRuns into HTML using m_wordRule. Only ShowExplained sets m_wordRule; the other two
 * reuse the rule it last set. Activating a neighbour row hands the stored neighbour to the
 * openNeighbour callback.
 */
#include "ui/explanation_view.h"

#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/qt_text.h"

namespace {

// Joins category names with "; " for one table cell.
QString Names(const std::vector<std::string>& names) {
  QStringList list;
  for (const auto& name : names) list << ToQt(name);
  return list.join(QStringLiteral("; "));
}

// Five significant digits, so 0.000123456 shows as "0.00012346" and 1234567 in exponent form.
QString Number(double value) { return QString::number(value, 'g', 5); }

// White blended towards `colour` by `strength` (0..1).
QString Blend(QColor colour, double strength) {
  // Each channel moves from 255 towards its own value. Example: kDecided at strength 0.8 gives
  // (255, 163, 51); strength 0 gives white.
  const auto mix = [strength](int channel) {
    return static_cast<int>(std::lround(255.0 - (255.0 - channel) * strength));
  };
  return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue())).name();
}

const QColor kDecided(255, 140, 0);
const QColor kCompared(40, 170, 70);
const QColor kShared(70, 130, 230);

// Cells created here are handed to the table by setItem, which takes them over.
QTableWidgetItem* Cell(const QString& text, bool number) {
  auto* item = new QTableWidgetItem(text);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

CExplanationView::CExplanationView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_legend = new QLabel(this);
  m_legend->setObjectName(QStringLiteral("legend"));
  m_legend->setWordWrap(true);
  m_legend->setTextFormat(Qt::RichText);
  layout->addWidget(m_legend);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  m_text = new QTextBrowser(splitter);
  m_text->setObjectName(QStringLiteral("text"));
  // Links are not followed, so clicking inside the rendered text leaves the content unchanged.
  m_text->setOpenLinks(false);
  auto* tables = new QSplitter(Qt::Horizontal, splitter);
  m_words = new QTableWidget(0, 4, tables);
  m_words->setObjectName(QStringLiteral("words"));
  m_neighbours = new QTableWidget(0, 4, tables);
  m_neighbours->setObjectName(QStringLiteral("neighbours"));
  for (QTableWidget* table : {m_words, m_neighbours}) {
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
  }
  m_neighbours->setToolTip(QStringLiteral("Dvoklik ili Enter otvara tekst susjeda."));
  m_neighbours->hide();
  // The cellActivated signal covers both a double click and Enter; the clicked column is ignored.
  connect(m_neighbours, &QTableWidget::cellActivated, this, [this](int row, int) { OnOpenNeighbour(row); });
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);
}

void CExplanationView::ShowText(std::string_view text, const std::map<std::string, SWordMark>& marks,
                                bool twoColours) {
  // The colour lists are rebuilt on every call, so Coloured reports only the text shown last.
  m_towardsDecided.clear();
  m_towardsCompared.clear();
  double largest = 0.0;
  for (const auto& [word, mark] : marks) {
    // Non-finite parts are left out of the scale so one infinite weight cannot wash out every
    // other colour.
    if (std::isfinite(mark.part)) largest = std::max(largest, std::fabs(mark.part));
  }
  QString html = QStringLiteral("<pre style=\"white-space: pre-wrap; font-family: sans-serif;\">");
  // Each run that carries a mark gets a coloured span. A run without a mark, or with a zero or
  // non-finite part, stays plain, and every run stays plain when largest is 0.
  for (const STextRun& run : MarkedRuns(text, marks, m_wordRule)) {
    // Escaped first so that text containing markup characters shows literally inside the HTML.
    const QString bytes = ToQt(run.bytes).toHtmlEscaped();
    const double part = run.mark != nullptr ? run.mark->part : 0.0;
    if (run.mark == nullptr || part == 0.0 || !std::isfinite(part) || largest == 0.0) {
      html += bytes;
      continue;
    }
    // The square root keeps the weaker words visible beside the strongest.
    const double strength = 0.15 + 0.85 * std::sqrt(std::fabs(part) / largest);
    // In two-colour mode a positive part means the word pulled towards the decided category, and a
    // negative part towards the compared one. In single-colour mode every word goes blue and is
    // counted in the decided list.
    const bool decided = part > 0.0;
    const QColor colour = !twoColours ? kShared : decided ? kDecided : kCompared;
    (decided || !twoColours ? m_towardsDecided : m_towardsCompared) << ToQt(run.word);
    html += QStringLiteral("<span style=\"background-color: %1;\">%2</span>").arg(Blend(colour, strength), bytes);
  }
  html += QStringLiteral("</pre>");
  m_text->setHtml(html);
}

void CExplanationView::FillWords(const std::map<std::string, SWordMark>& marks, const QString& first,
                                 const QString& second, const QString& part) {
  // The map is copied into a vector so it can be reordered; stable_sort keeps equal weights in the
  // map's key order.
  std::vector<std::pair<std::string, SWordMark>> rows(marks.begin(), marks.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::fabs(a.second.part) > std::fabs(b.second.part);
  });
  // clear() also wipes the header labels, so the column count and labels are set again right
  // after.
  m_words->clear();
  m_words->setColumnCount(4);
  m_words->setHorizontalHeaderLabels({QStringLiteral("Riječ"), first, second, part});
  m_words->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& [word, mark] = rows[static_cast<size_t>(r)];
    m_words->setItem(r, 0, Cell(ToQt(word), false));
    m_words->setItem(r, 1, Cell(Number(mark.forDecided), true));
    m_words->setItem(r, 2, Cell(Number(mark.forCompared), true));
    m_words->setItem(r, 3, Cell(Number(mark.part), true));
  }
  m_words->resizeColumnsToContents();
}

void CExplanationView::ShowExplained(std::string_view text, const SExplanation& explanation, bool comparedIsTrue) {
  const QString decided = ToQt(explanation.decided);
  const QString compared = ToQt(explanation.runnerUp);
  const auto marks = WordMarks(explanation);
  // This must come before ShowText, because MarkedRuns splits the text into words with this rule.
  m_wordRule = explanation.wordRule;
  ShowText(text, marks, true);
  QString legend;
  // An empty decided category means there was no decision, and the legend says the words stay
  // uncoloured.
  if (explanation.decided.empty()) {
    legend = QStringLiteral("Klasifikator nije odlučio ni za jednu kategoriju; riječi nisu obojene.");
  } else if (compared.isEmpty()) {
    legend = QStringLiteral("<span style=\"background-color: %1;\">&nbsp;Narančasto&nbsp;</span> su riječi koje "
                            "su vukle prema odluci %2 (model nema druge kategorije).")
                 .arg(Blend(kDecided, 0.8), decided.toHtmlEscaped());
  } else {
    legend = QStringLiteral("<span style=\"background-color: %1;\">&nbsp;Narančasto&nbsp;</span> su riječi koje "
                            "su vukle prema odluci <b>%2</b>, <span style=\"background-color: %3;\">&nbsp;zeleno"
                            "&nbsp;</span> one koje su vukle prema %4 <b>%5</b>; jača boja znači veću težinu.")
                 .arg(Blend(kDecided, 0.8), decided.toHtmlEscaped(), Blend(kCompared, 0.8),
                      comparedIsTrue ? QStringLiteral("pravoj kategoriji") : QStringLiteral("drugoj najboljoj kategoriji"),
                      compared.toHtmlEscaped());
  }
  m_legend->setText(legend);
  const QString second = compared.isEmpty() ? QStringLiteral("Težina za drugu") : QStringLiteral("Težina za ") + compared;
  FillWords(marks, QStringLiteral("Težina za ") + decided, second, QStringLiteral("Doprinos odluci"));
  const QString meaning =
      explanation.knn
          ? QStringLiteral("Težina riječi za kategoriju: zbroj umnožaka njezinih težina u ovom dokumentu i u "
                           "susjedu, puta glas susjeda, preko susjeda koji glasaju za kategoriju.")
      : explanation.sound
          ? QStringLiteral("Težina riječi za kategoriju: njezina logaritamska težina u modelu; doprinos je broj "
                           "pojavljivanja (ili tf-idf) puta razlika težina.")
          : QStringLiteral("Težina riječi za kategoriju: 1000 × njezina vjerojatnost u kategoriji; doprinos je broj "
                           "pojavljivanja puta logaritam omjera težina.");
  m_words->setToolTip(meaning);
  // A copy is kept so that a row number can later be mapped back to its neighbour in
  // OnOpenNeighbour.
  m_shownNeighbours = explanation.neighbours;
  m_neighbours->setVisible(explanation.knn);
  // Outside k-NN the neighbour table is only hidden; its old rows stay unused until the next k-NN
  // explanation.
  if (!explanation.knn) return;
  m_neighbours->clear();
  m_neighbours->setColumnCount(4);
  m_neighbours->setHorizontalHeaderLabels({QStringLiteral("Susjed (broj)"), QStringLiteral("Kategorije"),
                                           explanation.sound ? QStringLiteral("Sličnost") : QStringLiteral("Udaljenost"),
                                           QStringLiteral("Glas")});
  m_neighbours->setRowCount(static_cast<int>(m_shownNeighbours.size()));
  for (int r = 0; r < static_cast<int>(m_shownNeighbours.size()); ++r) {
    const SNeighbour& n = m_shownNeighbours[static_cast<size_t>(r)];
    m_neighbours->setItem(r, 0, Cell(QString::number(n.number), true));
    QString categories = Names(n.categories);
    // A neighbour whose vote went to a specific category names it after its own categories.
    if (!n.slotCategory.empty()) categories += QStringLiteral(" (glas za %1)").arg(ToQt(n.slotCategory));
    QTableWidgetItem* named = Cell(categories, false);
    named->setToolTip(categories);
    m_neighbours->setItem(r, 1, named);
    m_neighbours->setItem(r, 2, Cell(Number(n.closeness), true));
    m_neighbours->setItem(r, 3, Cell(Number(n.vote), true));
  }
  // The numbers keep their width; the categories take what is left and are
  // shortened there (whole in the tool tip), so the table never scrolls
  // sideways on a neighbour of many categories.
  QHeaderView& header = *m_neighbours->horizontalHeader();
  for (int c : {0, 2, 3}) header.setSectionResizeMode(c, QHeaderView::ResizeToContents);
  header.setSectionResizeMode(1, QHeaderView::Stretch);
  // Without this the last column would stretch as well and take width from the categories column.
  header.setStretchLastSection(false);
}

void CExplanationView::ShowShared(std::string_view text, const SNeighbour& neighbour) {
  // The same word table and the same text colouring serve here, with the columns relabelled as the
  // two documents' weights and their product.
  const auto marks = NeighbourMarks(neighbour);
  ShowText(text, marks, false);
  m_legend->setText(QStringLiteral("<span style=\"background-color: %1;\">&nbsp;Plavo&nbsp;</span> su riječi "
                                   "zajedničke s dokumentom koji se objašnjava; jača boja znači veći umnožak "
                                   "njihovih težina u oba dokumenta.")
                        .arg(Blend(kShared, 0.8)));
  FillWords(marks, QStringLiteral("Težina u dokumentu"), QStringLiteral("Težina u susjedu"),
            QStringLiteral("Umnožak"));
  m_words->setToolTip(QString());
  // A neighbour's window offers no further neighbours, so the list is emptied and the table
  // hidden.
  m_shownNeighbours.clear();
  m_neighbours->hide();
}

void CExplanationView::ShowPlain(std::string_view text, const QString& why) {
  // With no marks, ShowText emits the text uncoloured and empties both colour lists.
  ShowText(text, {}, false);
  // Escaped because the legend label renders rich text, and the reason must show literally.
  m_legend->setText(why.toHtmlEscaped());
  // Only the rows are dropped; the column headers from the previous call stay.
  m_words->setRowCount(0);
  m_shownNeighbours.clear();
  m_neighbours->hide();
}

QStringList CExplanationView::Coloured(bool towardsDecided) const {
  return towardsDecided ? m_towardsDecided : m_towardsCompared;
}

void CExplanationView::OnOpenNeighbour(int row) {
  // Out-of-range rows and an unset callback are ignored, so activating a row before a window has
  // supplied the callback does nothing.
  if (row < 0 || static_cast<size_t>(row) >= m_shownNeighbours.size() || !openNeighbour) return;
  openNeighbour(m_shownNeighbours[static_cast<size_t>(row)]);
}
