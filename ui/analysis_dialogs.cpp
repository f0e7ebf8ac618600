#include "ui/analysis_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <initializer_list>

#include "bayes/bayes_model.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "ui/analysis_figures.h"
#include "ui/chart_fill.h"
#include "ui/dialog_units.h"
#include "ui/ms_chart.h"
#include "ui/qt_text.h"
#include "ui_bayes_learned_dialog.h"
#include "ui_knn_learned_dialog.h"
#include "ui_results_dialog.h"

namespace {

// Category lists with ties can be longer than their static.
// A list wraps after its commas, where a label wraps at all.
void ShowFullTextOnHover(std::initializer_list<QLabel*> labels) {
  for (QLabel* label : labels) {
    label->setToolTip(label->text());
    label->setText(QString(label->text()).replace(QLatin1Char(','), QStringLiteral(",\u200B")));
  }
}

// Keeps every control of a resized analysis window where it was relative
// to the window: charts grow in both directions, the other controls in
// width only, so texts keep their line height.
class CProportionalResizer final : public QObject {
 public:
  CProportionalResizer(QDialog& dialog, QSize base) : QObject(&dialog), m_dialog(dialog), m_base(base) {
    for (QObject* child : dialog.children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow())
        m_geometry.insert(widget, widget->geometry());
    dialog.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_dialog && event->type() == QEvent::Resize) Place();
    // Once filled, the window can be made no smaller than its texts and
    // charts allow.
    if (watched == &m_dialog && event->type() == QEvent::Show)
      m_dialog.setMinimumSize(Minimum().boundedTo(m_dialog.size()));
    return false;
  }

 public:
  // The least size at which no text is cut or covers another and every
  // chart keeps its labels whole and apart: a text keeps its width and its
  // height, rows of texts close up no further than they are high, a chart
  // keeps its own least size.
  QSize Minimum() const {
    double sx = 0.25;
    double sy = 0.25;
    std::vector<std::pair<QRect, int>> texts;  // template geometry, height kept
    for (auto it = m_geometry.cbegin(); it != m_geometry.cend(); ++it) {
      QWidget* widget = it.key();
      const QRect& g = it.value();
      if (g.width() <= 0 || g.height() <= 0) continue;
      if (auto* chart = qobject_cast<CMSChart*>(widget)) {
        const QSize need = chart->MinimumChartSize();
        sx = std::max(sx, static_cast<double>(need.width()) / g.width());
        sy = std::max(sy, static_cast<double>(need.height()) / g.height());
      } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) continue;
        if (!label->wordWrap())
          sx = std::max(sx, static_cast<double>(std::min(label->sizeHint().width(), g.width())) / g.width());
        texts.emplace_back(g, label->height());
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        sx = std::max(sx, static_cast<double>(std::min(button->sizeHint().width(), g.width())) / g.width());
        texts.emplace_back(g, button->height());
      }
    }
    for (const auto& [upper, height] : texts)
      for (const auto& [lower, unused] : texts) {
        const int apart = lower.top() - upper.top();
        const bool sideBySide = lower.left() <= upper.right() && upper.left() <= lower.right();
        if (sideBySide && apart > 0 && apart >= upper.height()) sy = std::max(sy, static_cast<double>(height) / apart);
      }
    return {static_cast<int>(std::ceil(m_base.width() * std::min(sx, 1.0))),
            static_cast<int>(std::ceil(m_base.height() * std::min(sy, 1.0)))};
  }


 private:
  void Place() {
    const double sx = static_cast<double>(m_dialog.width()) / m_base.width();
    const double sy = static_cast<double>(m_dialog.height()) / m_base.height();
    for (auto it = m_geometry.cbegin(); it != m_geometry.cend(); ++it) {
      const QRect& g = it.value();
      const bool grows = qobject_cast<CMSChart*>(it.key()) != nullptr || it.key()->inherits("QGroupBox");
      const int top = static_cast<int>(g.top() * sy);
      const int height = grows ? static_cast<int>(g.bottom() * sy) - top + 1 : g.height();
      it.key()->setGeometry(static_cast<int>(g.left() * sx), top,
                            static_cast<int>(g.right() * sx) - static_cast<int>(g.left() * sx) + 1, height);
    }
  }

  QDialog& m_dialog;
  QSize m_base;
  QHash<QWidget*, QRect> m_geometry;
};

// The figures of a window as text: its labels row by row (top to bottom,
// left to right, a tab between the labels of a row), then every chart's
// values.
QString WindowRecord(QDialog& dialog) {
  std::vector<QLabel*> labels;
  std::vector<CMSChart*> charts;
  for (QObject* child : dialog.children()) {
    if (auto* label = qobject_cast<QLabel*>(child); label != nullptr && !label->text().isEmpty()) labels.push_back(label);
    if (auto* chart = qobject_cast<CMSChart*>(child)) charts.push_back(chart);
  }
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  QString text = dialog.windowTitle() + QLatin1Char('\n');
  int row = -1;
  for (QLabel* label : labels) {
    if (row >= 0) text += label->y() == row ? QLatin1Char('\t') : QLatin1Char('\n');
    text += QString(label->text()).remove(QChar(0x200B));
    row = label->y();
  }
  text += QLatin1Char('\n');
  for (CMSChart* chart : charts) text += QLatin1Char('\n') + chart->ValuesText();
  return text;
}

// What every analysis window has beside its template: a close box, a size
// of its own (starting at the template's, or what the screen leaves), the
// figures selectable, and "Kopiraj zapis" left of OK, which copies them all
// as text.
void SetUpAnalysisWindow(QDialog& dialog, QSize templateSize) {
  auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("IDOK"), Qt::FindDirectChildrenOnly);
  auto* copy = new QPushButton(QStringLiteral("Kopiraj zapis"), &dialog);
  copy->setObjectName(QStringLiteral("copyRecord"));
  copy->setAutoDefault(false);
  if (ok != nullptr) copy->setGeometry(ok->x() - 68, ok->y(), 64, ok->height());  // dialog units
  QObject::connect(copy, &QPushButton::clicked, &dialog,
                   [&dialog] { QApplication::clipboard()->setText(WindowRecord(dialog)); });
  ApplyDialogTemplate(dialog, templateSize);
  SetDialogFrame(dialog, true);
  dialog.setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  const QSize base = dialog.size();
  new CProportionalResizer(dialog, base);  // owned by the dialog
  // The template's size unless the screen is smaller (a title bar and a
  // task bar taken off).
  QSize fit = base;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) fit = fit.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  dialog.setMinimumSize(base.boundedTo(fit) * 3 / 4);
  dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  dialog.resize(fit);
  for (QLabel* label : dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace

void SetDialogFrame(QDialog& dialog, bool closeBox) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  dialog.setWindowFlags(flags);
}

CBayesLearnedDialog::CBayesLearnedDialog(const CBayesModel& model, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BayesLearnedDialog>()) {
  m_ui->setupUi(this);
  SetUpAnalysisWindow(*this, {562, 454});
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);

  FillBayesLearnedCharts(model, *m_ui->IDC_1017, *m_ui->IDC_1018, *m_ui->IDC_1019, *m_ui->IDC_1020, *m_ui->IDC_1021);
  const BayesLearnedFigures f = ComputeBayesLearnedFigures(model);
  m_ui->IDC_1022->setText(ToQt(f.algorithm));
  m_ui->IDC_1024->setText(ToQt(f.documents));
  m_ui->IDC_1025->setText(ToQt(f.categories));
  m_ui->IDC_1026->setText(ToQt(f.words));
  m_ui->IDC_1029->setText(ToQt(f.mostWords));
  m_ui->IDC_1028->setText(ToQt(f.mostProbable));
  m_ui->IDC_1027->setText(ToQt(f.mostDocuments));
  m_ui->IDC_1023->setText(ToQt(f.dataset));
  m_ui->IDC_1080->setText(ToQt(f.durationLabel));
  m_ui->IDC_1081->setText(ToQt(f.duration));
  ShowFullTextOnHover({m_ui->IDC_1027, m_ui->IDC_1028, m_ui->IDC_1029});
}

CBayesLearnedDialog::~CBayesLearnedDialog() = default;

CMSChart& CBayesLearnedDialog::Chart(int id) {
  switch (id) {
    case 1017: return *m_ui->IDC_1017;
    case 1018: return *m_ui->IDC_1018;
    case 1019: return *m_ui->IDC_1019;
    case 1020: return *m_ui->IDC_1020;
    default: return *m_ui->IDC_1021;
  }
}

CKnnLearnedDialog::CKnnLearnedDialog(const CKnnModel& model, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::KnnLearnedDialog>()) {
  m_ui->setupUi(this);
  // The longest-vector line names every tied category: it wraps.
  m_ui->IDC_1035->setWordWrap(true);
  m_ui->IDC_1035->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_ui->IDC_1035->resize(m_ui->IDC_1035->width(), 34);  // dialog units, down to the frame's edge
  SetUpAnalysisWindow(*this, {556, 265});
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);

  FillKnnLearnedChart(model, *m_ui->IDC_1030);
  const KnnLearnedFigures f = ComputeKnnLearnedFigures(model);
  m_ui->IDC_1022->setText(ToQt(f.algorithm));
  m_ui->IDC_1032->setText(ToQt(f.words));
  m_ui->IDC_1033->setText(ToQt(f.vectors));
  m_ui->IDC_1034->setText(ToQt(f.commonestWord));
  m_ui->IDC_1035->setText(ToQt(f.longestVector));
  m_ui->IDC_1023->setText(ToQt(f.dataset));
  m_ui->IDC_1080->setText(ToQt(f.durationLabel));
  m_ui->IDC_1081->setText(ToQt(f.duration));
  ShowFullTextOnHover({m_ui->IDC_1035});
}

CKnnLearnedDialog::~CKnnLearnedDialog() = default;

CMSChart& CKnnLearnedDialog::Chart() { return *m_ui->IDC_1030; }

CResultsDialog::CResultsDialog(const CClassificationResults& results, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ResultsDialog>()) {
  m_ui->setupUi(this);
  SetUpAnalysisWindow(*this, {518, 385});
  connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);

  FillResultsCharts(results, *m_ui->IDC_1036, *m_ui->IDC_1037, *m_ui->IDC_1038, *m_ui->IDC_1039);
  const ResultsFigures f = ComputeResultsFigures(results);
  m_ui->IDC_1024->setText(ToQt(f.documents));
  m_ui->IDC_1040->setText(ToQt(f.undecided));
  m_ui->IDC_1045->setText(ToQt(f.incorrect));
  m_ui->IDC_1041->setText(ToQt(f.decided));
  m_ui->IDC_1044->setText(ToQt(f.correct));
  m_ui->IDC_1048->setText(ToQt(f.mostIncorrect));
  m_ui->IDC_1049->setText(ToQt(f.mostCorrect));
  m_ui->IDC_1043->setText(ToQt(f.undecidedPercent));
  m_ui->IDC_1047->setText(ToQt(f.incorrectPercent));
  m_ui->IDC_1042->setText(ToQt(f.decidedPercent));
  m_ui->IDC_1046->setText(ToQt(f.correctPercent));
  m_ui->IDC_1023->setText(ToQt(f.dataset));
  m_ui->IDC_1022->setText(ToQt(f.algorithm));
  m_ui->IDC_1080->setText(ToQt(f.durationLabel));
  m_ui->IDC_1081->setText(ToQt(f.duration));
  m_ui->IDC_1088->setText(ToQt(f.recall));
  m_ui->IDC_1087->setText(ToQt(f.precision));
  ShowFullTextOnHover({m_ui->IDC_1048, m_ui->IDC_1049});
}

CResultsDialog::~CResultsDialog() = default;

CMSChart& CResultsDialog::Chart(int id) {
  switch (id) {
    case 1036: return *m_ui->IDC_1036;
    case 1037: return *m_ui->IDC_1037;
    case 1038: return *m_ui->IDC_1038;
    default: return *m_ui->IDC_1039;
  }
}

void ShowLearnedDataDialog(const CBayesModel& model) {
  CBayesLearnedDialog dialog(model);
  dialog.exec();
}

void ShowLearnedDataDialog(const CKnnModel& model) {
  CKnnLearnedDialog dialog(model);
  dialog.exec();
}

void ShowResultsDialog(const CClassificationResults& results) {
  CResultsDialog dialog(results);
  dialog.exec();
}

void IAnalysisViewer::ShowWindow(QDialog& dialog) { dialog.exec(); }
