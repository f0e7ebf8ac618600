/*
 * Shows one evaluation run in a window with two tabs: a table of per-category scores and a
 * confusion-matrix heat map beside a list of the largest confusions. The table model gives display
 * strings for the display role and raw numbers for Qt::UserRole. The proxy sorts on those raw
 * numbers and keeps the average rows at the end. The confusion model reads counts from the matrix
 * inside the dialog's own evaluation and adds a tie column and an undecided column after the
 * categories. Clicks on a cell or a category row do nothing until SetDocuments has been called,
 * and each click replaces the previous document list window.
 */
#include "ui/evaluation_dialog.h"

#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/text_output.h"
#include "evaluation/report_files.h"
#include "fileio/atomic_output.h"
#include "ui/analysis_dialogs.h"
#include "ui/classify_text_dialog.h"
#include "ui/qt_text.h"
#include "ui/document_list_dialog.h"
#include "ui/rotated_header_view.h"

namespace {

// The micro and macro rows' names in the table.
const char* const kAverageNames[] = {"Mikro prosjek", "Makro prosjek"};

// Fixed notation with four decimals, so 0.87654 shows as "0.8765"; both the table and the
// summary's F1 figures use it.
QString Figure(double value) { return QString::number(value, 'f', 4); }

}  // namespace

// Copies the evaluation's rows, so the model does not depend on the evaluation afterwards. The
// category count splits the rows into categories (below it) and averages (from it on).
CEvaluationTableModel::CEvaluationTableModel(const CEvaluation& evaluation, QObject* parent)
    : QAbstractTableModel(parent),
      m_rows(evaluation.TableRows()),
      m_categories(static_cast<int>(evaluation.Categories().size())) {}

int CEvaluationTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has children.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CEvaluationTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CEvaluationTableModel::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty variant instead of reading outside m_rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SCategoryScores& row = m_rows[static_cast<size_t>(index.row())];
  const bool average = IsAverage(index.row());
  // Both roles share one switch, so the figure a column shows and the value it sorts by come from
  // the same field; only the three ratio columns differ between the two roles.
  if (role == Qt::DisplayRole || role == Qt::UserRole) {
    const bool sortKey = role == Qt::UserRole;
    switch (index.column()) {
      // Average rows follow the categories, so with 10 categories row 10 maps to kAverageNames[0]
      // (micro) and row 11 to kAverageNames[1] (macro).
      case kName: return average ? QString::fromUtf8(kAverageNames[index.row() - m_categories]) : ToQt(row.name);
      case kSupport: return row.support;
      case kTp: return row.truePositives;
      case kFp: return row.falsePositives;
      case kFn: return row.falseNegatives;
      // The sort role gets the unrounded double, so two values that both display as "0.5000" still
      // sort by their full precision.
      case kPrecision: return sortKey ? QVariant(row.precision) : QVariant(Figure(row.precision));
      case kRecall: return sortKey ? QVariant(row.recall) : QVariant(Figure(row.recall));
      case kF1: return sortKey ? QVariant(row.f1) : QVariant(Figure(row.f1));
      default: return {};
    }
  }
  // Every column except the name is numeric and is right-aligned so the digits line up.
  if (role == Qt::TextAlignmentRole && index.column() != kName)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  // Average rows are bold and tinted so they stand apart from the categories, whatever the sort
  // order.
  if (role == Qt::FontRole && average) {
    QFont font;
    font.setBold(true);
    return font;
  }
  if (role == Qt::BackgroundRole && average) return QBrush(QColor(232, 236, 244));
  return {};
}

QVariant CEvaluationTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and other roles fall back to the base class; the vertical header is hidden in
  // the dialog anyway.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  static const char* const kTitles[] = {"Kategorija", "Podrška", "TP", "FP", "FN", "Preciznost", "Odziv", "F1"};
  // Guards the fixed title array, which has exactly one entry per column before kColumns.
  if (section < 0 || section >= kColumns) return {};
  return QString::fromUtf8(kTitles[section]);
}

// Reads the source model directly, so this proxy only works over a CEvaluationTableModel; the
// indices it gets are source indices.
bool CAveragesLastProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = static_cast<const CEvaluationTableModel*>(sourceModel());
  const bool leftAverage = model->IsAverage(left.row());
  const bool rightAverage = model->IsAverage(right.row());
  const bool ascending = sortOrder() == Qt::AscendingOrder;
  // A descending sort asks lessThan(right, left): answer so that the
  // averages come last and in their own order either way.
  if (leftAverage && rightAverage) return (left.row() < right.row()) == ascending;
  // When exactly one side is an average, an ascending sort answers false for an average on the
  // left and true for a category on the left, so the average sorts after it; the descending case
  // flips both answers to the same effect.
  if (leftAverage != rightAverage) return leftAverage != ascending;
  const QVariant a = model->data(left, Qt::UserRole);
  const QVariant b = model->data(right, Qt::UserRole);
  // Names compare by the user's locale so accented category names sort naturally; every other
  // column compares as a double, which also covers the integer counts.
  if (left.column() == CEvaluationTableModel::kName)
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
  return a.toDouble() < b.toDouble();
}

// Scans every cell, tie and undecided columns included, for the largest count that scales the
// colours. m_largest starts at 1, so the later divisions never divide by zero.
CConfusionModel::CConfusionModel(const CConfusionMatrix& matrix, QObject* parent)
    : QAbstractTableModel(parent), m_matrix(&matrix), m_size(static_cast<int>(matrix.Names().size())) {
  for (int row = 0; row < m_size; ++row)
    for (int column = 0; column < m_size + 2; ++column) m_largest = std::max(m_largest, Count(row, column));
}

int CConfusionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_size; }
int CConfusionModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_size + 2; }

// Columns 0 to m_size-1 are decided categories, m_size is ties and m_size+1 is undecided; with 4
// categories that gives columns 4 and 5.
int32_t CConfusionModel::Count(int row, int column) const {
  const auto r = static_cast<size_t>(row);
  if (column == m_size) return m_matrix->Ties(r);
  if (column == m_size + 1) return m_matrix->Undecided(r);
  return m_matrix->Count(r, static_cast<size_t>(column));
}

QVariant CConfusionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_size || index.column() >= m_size + 2) return {};
  const int32_t count = Count(index.row(), index.column());
  switch (role) {
    // Zero cells show blank so the nonzero pattern stands out, while the sort role still reports
    // 0.
    case Qt::DisplayRole: return count == 0 ? QVariant() : QVariant(count);
    case Qt::UserRole: return count;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignCenter);
    case Qt::ToolTipRole:
      return headerData(index.row(), Qt::Vertical, Qt::DisplayRole).toString() + QStringLiteral(" → ") +
             headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString() +
             QStringLiteral(": %1").arg(count);
    // Diagonal cells (true equals decided) go green and all others, including the tie and
    // undecided columns, go red-orange; the cell's share of the largest count sets the depth of
    // the colour.
    case Qt::BackgroundRole: {
      if (count == 0) return {};
      // The square root keeps small confusions visible beside a large diagonal.
      const double share = std::sqrt(static_cast<double>(count) / static_cast<double>(m_largest));
      // Example with largest 100 and count 25: share 0.5 and fade 113, giving a diagonal of (113,
      // 212, 113) and a confusion of (255, 143, 113); the largest cell gives (0, 200, 0) or (255,
      // 30, 0).
      const int fade = static_cast<int>(std::lround(225.0 * (1.0 - share)));
      if (index.row() == index.column()) return QBrush(QColor(fade, 200 + fade / 9, fade));
      return QBrush(QColor(255, fade + 30 > 255 ? 255 : fade + 30, fade));
    }
    case Qt::ForegroundRole: {
      const double share = std::sqrt(static_cast<double>(count) / static_cast<double>(m_largest));
      // White text above share 0.6, that is above 36% of the largest count, where the background
      // has become dark enough to need it.
      return share > 0.6 ? QBrush(Qt::white) : QVariant();
    }
    default: return {};
  }
}

QVariant CConfusionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The tool tips in data() reuse this method with DisplayRole to name both ends of a cell.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  // The exported CSV names these two columns "tie" and "undecided"; the tip says so.
  const bool tip = role == Qt::ToolTipRole;
  if (orientation == Qt::Horizontal && section == m_size)
    return tip ? QStringLiteral("više: odluka neriješenim izborom među više kategorija (u CSV-u \"tie\")")
               : QStringLiteral("više");
  if (orientation == Qt::Horizontal && section == m_size + 1)
    return tip ? QStringLiteral("nijedna: dokument bez odluke (u CSV-u \"undecided\")") : QStringLiteral("nijedna");
  if (section < 0 || section >= m_size) return {};
  return ToQt(m_matrix->Names()[static_cast<size_t>(section)]);
}

// The member order matters: the table model and the matrix model are built from m_evaluation after
// it has been moved in, and the matrix model keeps a pointer into it. The models live in
// unique_ptrs and have no Qt parent.
CEvaluationDialog::CEvaluationDialog(CEvaluation evaluation, QWidget* parent)
    : QDialog(parent),
      m_evaluation(std::move(evaluation)),
      m_tableModel(std::make_unique<CEvaluationTableModel>(m_evaluation)),
      m_proxy(std::make_unique<CAveragesLastProxy>()),
      m_matrixModel(std::make_unique<CConfusionModel>(m_evaluation.Confusion())) {
  setWindowTitle(QStringLiteral("Evaluacija"));
  setObjectName(QStringLiteral("EvaluationDialog"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  auto* summary = new QLabel(this);
  summary->setObjectName(QStringLiteral("summary"));
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The results window of the original variant counts a tie as undecided;
  // here a tie is a decision for several categories, and "bez odluke" is a
  // document decided for none: the summary says so, so that the two agree.
  summary->setText(QStringLiteral("%1, %2: %3 dokumenata, %4 bez odluke (nijedna kategorija), %5 s više "
                                  "kategorija (neriješen izbor ili više oznaka), od toga %6 s jednom pravom "
                                  "kategorijom, koje analiza rezultata izvorne inačice broji kao neodlučene. "
                                  "Mikro F1 %7, makro F1 %8.")
                       .arg(ToQt(m_evaluation.Algorithm()), ToQt(m_evaluation.Dataset()))
                       .arg(m_evaluation.Documents())
                       .arg(m_evaluation.Undecided())
                       .arg(m_evaluation.MultiplyDecided())
                       .arg(m_evaluation.MultiplyDecidedOfOne())
                       .arg(Figure(m_evaluation.Micro().f1), Figure(m_evaluation.Macro().f1)));
  summary->setWordWrap(true);
  layout->addWidget(summary);

  auto* tabs = new QTabWidget(this);
  layout->addWidget(tabs, 1);

  // The table.
  auto* tablePage = new QWidget(tabs);
  auto* tableLayout = new QVBoxLayout(tablePage);
  m_proxy->setSourceModel(m_tableModel.get());
  m_proxy->setSortRole(Qt::UserRole);
  m_table = new QTableView(tablePage);
  m_table->setObjectName(QStringLiteral("table"));
  m_table->setModel(m_proxy.get());
  m_table->setSortingEnabled(true);
  // Column -1 turns sorting off in the proxy, so the rows keep the model's order with the averages
  // last.
  m_table->sortByColumn(-1, Qt::AscendingOrder);  // the evaluation's order until a header is clicked
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->verticalHeader()->setVisible(false);
  // Fixed rows slightly taller than the font keep the table compact.
  m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
  m_table->horizontalHeader()->setSectionResizeMode(CEvaluationTableModel::kName, QHeaderView::Stretch);
  tableLayout->addWidget(m_table);
  auto* exportTable = new QPushButton(QStringLiteral("Izvezi CSV..."), tablePage);
  exportTable->setObjectName(QStringLiteral("exportTable"));
  connect(exportTable, &QPushButton::clicked, this, &CEvaluationDialog::OnExportTable);
  auto* tableButtons = new QHBoxLayout;
  tableButtons->addStretch(1);
  tableButtons->addWidget(exportTable);
  tableLayout->addLayout(tableButtons);
  tabs->addTab(tablePage, QStringLiteral("Po kategorijama"));

  // The matrix and the largest confusions.
  auto* matrixPage = new QWidget(tabs);
  auto* matrixLayout = new QVBoxLayout(matrixPage);
  auto* note = new QLabel(
      QStringLiteral("Dokumenti s jednom kategorijom (%1): reci su prave kategorije, stupci odluke; "
                     "\"više\" je neriješen izbor, \"nijedna\" dokument bez odluke (u izvezenom CSV-u "
                     "stupci \"tie\" i \"undecided\").")
          .arg(m_evaluation.Confusion().Documents()),
      matrixPage);
  note->setWordWrap(true);
  matrixLayout->addWidget(note);
  auto* splitter = new QSplitter(Qt::Horizontal, matrixPage);
  m_matrix = new QTableView(splitter);
  m_matrix->setObjectName(QStringLiteral("matrix"));
  // The decided categories' names stand turned above the narrow columns;
  // the true categories' names stand whole beside the rows.
  m_matrix->setHorizontalHeader(new CRotatedHeaderView(m_matrix));
  m_matrix->setModel(m_matrixModel.get());
  // Wide enough for a five-digit count plus padding; the columns cannot be resized, so the rotated
  // names above them govern only the header height.
  const int cell = m_matrix->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 6;
  m_matrix->horizontalHeader()->setDefaultSectionSize(cell);
  m_matrix->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_matrix->verticalHeader()->setDefaultSectionSize(m_matrix->fontMetrics().height() + 4);
  m_matrix->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Eliding is turned off so that long true-category names stay whole beside the rows.
  m_matrix->verticalHeader()->setTextElideMode(Qt::ElideNone);
  m_matrix->setShowGrid(true);
  // Both click handlers are connected now but return early until SetDocuments has supplied the
  // documents.
  connect(m_matrix, &QTableView::clicked, this, &CEvaluationDialog::OnMatrixClicked);
  connect(m_table, &QTableView::clicked, this, &CEvaluationDialog::OnTableClicked);
  m_largest = new QListWidget(splitter);
  m_largest->setObjectName(QStringLiteral("largest"));
  for (const SConfusion& confusion : m_evaluation.Confusion().LargestConfusions(30))
    m_largest->addItem(ToQt(confusion.trueName) + QStringLiteral(" → ") + ToQt(confusion.decidedName) +
                       QStringLiteral(": %1").arg(confusion.count));
  // A placeholder line keeps the pane from looking broken when no document was confused.
  if (m_largest->count() == 0) m_largest->addItem(QStringLiteral("Nema zabuna."));
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  matrixLayout->addWidget(splitter, 1);
  auto* exportMatrix = new QPushButton(QStringLiteral("Izvezi CSV..."), matrixPage);
  exportMatrix->setObjectName(QStringLiteral("exportMatrix"));
  connect(exportMatrix, &QPushButton::clicked, this, &CEvaluationDialog::OnExportMatrix);
  auto* matrixButtons = new QHBoxLayout;
  matrixButtons->addStretch(1);
  matrixButtons->addWidget(exportMatrix);
  matrixLayout->addLayout(matrixButtons);
  tabs->addTab(matrixPage, QStringLiteral("Matrica zabune"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zatvori"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Start at 900×600 or what the screen leaves.
  QSize size(900, 600);
  // Example: on a 1366×768 screen with a taskbar, the available area minus 40×60 still exceeds
  // 900×600, so the default size stands; only smaller screens shrink it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
}

CEvaluationDialog::~CEvaluationDialog() = default;

bool CEvaluationDialog::Export(const QString& path, const std::string& text) {
  // The path is passed as UTF-8. A zero result means success; any other result is the error passed
  // to the message text.
  const int error = WriteFileAtomically(path.toStdString(), text);
  if (error == 0) return true;
  QMessageBox::warning(this, QStringLiteral("Sortilo"), ToQt(CannotWriteMessage(FromQt(path), error)));
  return false;
}

bool CEvaluationDialog::ExportTable(const QString& path) { return Export(path, EvaluationCsv(m_evaluation)); }

bool CEvaluationDialog::ExportMatrix(const QString& path) {
  return Export(path, ConfusionMatrixCsv(m_evaluation.Confusion()));
}

void CEvaluationDialog::OnExportTable() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Izvezi tablicu"),
                                                    QStringLiteral("evaluacija.csv"), QStringLiteral("CSV (*.csv)"));
  // An empty path means the user cancelled the file dialog, so nothing is written and no message
  // appears.
  if (!path.isEmpty()) ExportTable(path);
}

void CEvaluationDialog::OnExportMatrix() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Izvezi matricu zabune"),
                                                    QStringLiteral("matrica_zabune.csv"), QStringLiteral("CSV (*.csv)"));
  if (!path.isEmpty()) ExportMatrix(path);
}

// Runs the classify-text dialog modally, blocking until it closes.
void CModalAnalysisViewer::ShowClassifyText(CClassifyTextDialog& dialog) { dialog.exec(); }

void CEvaluationDialog::SetDocuments(SEvaluationDocuments documents) {
  // The documents are kept on the heap because the document list windows hold a reference to them.
  m_documents = std::make_unique<SEvaluationDocuments>(std::move(documents));
  // The tool tips announce the clicks only once the clicks can actually list documents.
  m_matrix->setToolTip(QStringLiteral("Klik na polje prikazuje njegove dokumente."));
  m_table->setToolTip(QStringLiteral("Klik na kategoriju prikazuje njezine dokumente."));
}

void CEvaluationDialog::ListDocuments(std::vector<size_t> positions, const QString& title) {
  // Assigning the unique_ptr destroys the previous list window, so only one document list is open
  // at a time; show() keeps it modeless beside the evaluation.
  m_documentList = std::make_unique<CDocumentListDialog>(*m_documents, std::move(positions), title, this);
  m_documentList->show();
}

void CEvaluationDialog::OnMatrixClicked(const QModelIndex& index) {
  if (!m_documents || !index.isValid()) return;
  const auto& names = m_evaluation.Confusion().Names();
  const auto row = static_cast<size_t>(index.row());
  const auto column = static_cast<size_t>(index.column());
  // Guards the names lookup below; the model already stays within its own size.
  if (row >= names.size()) return;
  // With 4 names, columns 0–3 are categories, column 4 is ties and column 5 is undecided, matching
  // the model's column layout.
  const EConfusionColumn kind = column < names.size()    ? EConfusionColumn::Category
                                : column == names.size() ? EConfusionColumn::Tie
                                                         : EConfusionColumn::Undecided;
  const QString decided = kind == EConfusionColumn::Category ? ToQt(names[column])
                          : kind == EConfusionColumn::Tie    ? QStringLiteral("više")
                                                             : QStringLiteral("nijedna");
  // Only a category column passes a decided name; for the tie and undecided columns the kind alone
  // selects the documents and the name is left empty.
  ListDocuments(ConfusionCellDocuments(m_documents->predictions, names[row], kind,
                                       kind == EConfusionColumn::Category ? names[column] : std::string()),
                ToQt(names[row]) + QStringLiteral(" → ") + decided);
}

void CEvaluationDialog::OnTableClicked(const QModelIndex& index) {
  if (!m_documents || !index.isValid()) return;
  // The view shows the sorted proxy, so the clicked row is mapped back to its source row before it
  // is used as a category position.
  const QModelIndex source = m_proxy->mapToSource(index);
  const auto& categories = m_evaluation.Categories();
  if (source.row() < 0 || static_cast<size_t>(source.row()) >= categories.size()) return;  // an average row
  const std::string& name = categories[static_cast<size_t>(source.row())].name;
  ListDocuments(CategoryDocuments(m_documents->predictions, name), ToQt(name));
}

void ShowEvaluationDialog(const CEvaluation& evaluation, const SEvaluationDocuments* documents) {
  // The dialog takes its own copy of the evaluation, and SetDocuments copies the documents, so
  // neither argument has to outlive the window.
  CEvaluationDialog dialog(evaluation);
  if (documents != nullptr) dialog.SetDocuments(*documents);
  dialog.exec();
}
