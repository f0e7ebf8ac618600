/*
 * Builds a read-only window that describes a fitted improved-variant classifier. LearnedFigures
 * turns the classifier and options into label and value pairs kept in m_figures. The constructor
 * shows these in a form, then a table of categories that has a threshold column only when the
 * decision is multi-label and there is one threshold per category. Record rebuilds plain text from
 * m_figures and the table cells, and the copy button puts that text on the clipboard.
 */
#include "ui/sound_learned_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "sound/sound_classifier.h"
#include "ui/dialog_units.h"
#include "ui/qt_text.h"

namespace {

// The pairs keep a fixed order. The document count is the size of FittedNumbers, and the two k-NN
// rows are added only when knn is set.
std::vector<std::pair<QString, QString>> LearnedFigures(const CSoundClassifier& c, const SSoundOptions& o, bool knn) {
  std::vector<std::pair<QString, QString>> figures;
  figures.emplace_back(QStringLiteral("Klasifikator:"), ToQt(c.Title()));
  figures.emplace_back(QStringLiteral("Dokumenata za u\u010Denje:"), QString::number(c.FittedNumbers().size()));
  figures.emplace_back(QStringLiteral("Rije\u010Di u rje\u010Dniku:"), QString::number(c.Vocabulary().size()));
  figures.emplace_back(QStringLiteral("Kategorija:"), QString::number(c.Vocabulary().Categories().size()));
  // The settings it was fitted with: those given, and for those left to
  // it, what cross-validation on the training file chose.
  QString settings = c.Scorer() != nullptr ? ToQt(c.Scorer()->DescribeForReports(c.Chosen())) : QString();
  // With more than one candidate, the count and grid size are appended, for example "uspoređeno 12
  // od 48". Otherwise, when the choice was skipped, the category count is given as the reason.
  if (c.CandidateCount() > 1)
    settings += QStringLiteral(" (odabrane unakrsnom provjerom; uspore\u0111eno %1 od %2 postavki mre\u017Ee)")
                    .arg(c.CandidateCount())
                    .arg(c.GridSize());
  else if (c.ChoiceSkipped())
    settings += QStringLiteral(" (po\u010Detne: za %1 kategorija izbor bi trajao predugo)")
                    .arg(c.Vocabulary().Categories().size());
  figures.emplace_back(QStringLiteral("Postavke:"), settings);
  if (knn) {
    figures.emplace_back(QStringLiteral("Te\u017Eine rije\u010Di:"),
                         o.sublinearTf ? QStringLiteral("1 + ln tf (sublinearne)") : QStringLiteral("tf"));
    figures.emplace_back(QStringLiteral("Najmanje pojavljivanja rije\u010Di:"), QString::number(o.knnMinOccurrences));
  }
  // Shows either that stop words are dropped or the minimum word length, depending on
  // useStopWords.
  figures.emplace_back(QStringLiteral("Pravilo rije\u010Di:"),
                       o.useStopWords ? QStringLiteral("stop rije\u010Di izba\u010Dene")
                                      : QStringLiteral("rije\u010Di dulje od %1 znakova").arg(o.minWordLength));
  figures.emplace_back(QStringLiteral("Rije\u010Di:"), ToQt(WordRuleTitle(c.Chosen().words)));
  figures.emplace_back(QStringLiteral("Odluka:"), ToQt(c.DecisionText()));
  // A cross-validated F1 above zero counts as cross-validation having run. For example, 0.91234
  // with 5 folds and 3 repeats shows "mikro F1 0.9123 … (5 preklopa; prosjek 3 ponavljanja …)".
  // The repeat note appears only for more than one repeat.
  figures.emplace_back(QStringLiteral("Unakrsna provjera:"),
                       c.CrossValidatedF1() > 0.0
                           ? QStringLiteral("mikro F1 %1 na skupu za u\u010Denje (%2 preklopa%3)")
                                 .arg(QString::number(c.CrossValidatedF1(), 'f', 4))
                                 .arg(o.folds)
                                 .arg(c.FoldRepeats() > 1
                                          ? QStringLiteral("; prosjek %1 ponavljanja s razli\u010Ditim preklopima")
                                                .arg(c.FoldRepeats())
                                          : QString())
                           : QStringLiteral("nije provedena (ni\u0161ta nije trebalo odabrati)"));
  return figures;
}

}  // namespace

CSoundLearnedDialog::CSoundLearnedDialog(const CSoundClassifier& classifier, const SSoundOptions& options, bool knn,
                                         QWidget* parent)
    : QDialog(parent), m_figures(LearnedFigures(classifier, options, knn)) {
  setWindowTitle(QStringLiteral("Nau\u010Deni podaci \u2013 pobolj\u0161ana ina\u010Dica"));
  setFont(DialogFont());
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  for (const auto& [label, value] : m_figures) {
    auto* text = new QLabel(value, this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(label, text);
  }
  layout->addLayout(form);

  // Every category, with its threshold where the decision learned them.
  const auto& categories = classifier.Vocabulary().Categories();
  const std::vector<float>& thresholds = classifier.Thresholds();
  // Without multi-label decisions, or when the threshold count differs from the category count,
  // the table has only the name column.
  const bool withThresholds = classifier.MultiLabel() && thresholds.size() == categories.size();
  m_categories = new QTableWidget(static_cast<int>(categories.size()), withThresholds ? 2 : 1, this);
  m_categories->setHorizontalHeaderLabels(withThresholds
                                              ? QStringList{QStringLiteral("Kategorija"), QStringLiteral("Prag odluke")}
                                              : QStringList{QStringLiteral("Kategorija")});
  m_categories->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Each row is one text line plus 4 pixels tall.
  m_categories->verticalHeader()->setDefaultSectionSize(m_categories->fontMetrics().height() + 4);
  m_categories->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  if (withThresholds) m_categories->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  for (int row = 0; row < static_cast<int>(categories.size()); ++row) {
    m_categories->setItem(row, 0, new QTableWidgetItem(ToQt(categories[static_cast<size_t>(row)])));
    if (withThresholds) {
      // A category whose threshold no score reaches is decided only as the best.
      const float threshold = thresholds[static_cast<size_t>(row)];
      // Four significant digits, for example 0.123456 gives "0.1235". Any non-finite threshold is
      // shown as the infinity text.
      auto* item = new QTableWidgetItem(std::isfinite(threshold) ? QString::number(threshold, 'g', 4)
                                                                 : QStringLiteral("\u221E (samo kao najbolja)"));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      m_categories->setItem(row, 1, item);
    }
  }
  layout->addWidget(m_categories, 1);

  // "Kopiraj zapis" left of OK, as in the other windows of learned data.
  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton(QStringLiteral("Kopiraj zapis"), this);
  // Not auto-default, so Enter activates OK rather than copying.
  copy->setAutoDefault(false);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(ok);
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Record()); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addLayout(buttons);
  resize(640, 560);
}

// The text is the window title, then tab-separated label and value lines, a blank line, one
// tab-separated line per table row, and a final newline. It reads every cell, all of which the
// constructor fills.
QString CSoundLearnedDialog::Record() const {
  QStringList lines{windowTitle()};
  for (const auto& [label, value] : m_figures) lines << label + QLatin1Char('\t') + value;
  lines << QString();
  for (int row = 0; row < m_categories->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < m_categories->columnCount(); ++column)
      cells << m_categories->item(row, column)->text();
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
