/*
 * Lists a run's test documents and opens each one in a window of its own. CDocumentListDialog
 * fills a four-column table from positions into documents.predictions.documents. Activating a row
 * opens a CDocumentViewDialog for that position. That window shows the text in a CExplanationView,
 * coloured through documents.explain when it is set. Its neighbour links open further view windows
 * for training documents. Each window it opens is a child of the window it came from.
 */
#include "ui/document_list_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/explanation_view.h"
#include "ui/qt_text.h"

namespace {

QString Names(const std::vector<std::string>& names) {
  QStringList list;
  for (const auto& name : names) list << ToQt(name);
  // An empty list shows "(nijedna)" instead of a blank cell.
  return list.isEmpty() ? QStringLiteral("(nijedna)") : list.join(QStringLiteral("; "));
}

// Enter in a table opens its row; no button may take it to close the window.
void NoDefaultButton(QDialogButtonBox& buttons) {
  // Both flags are cleared because a QDialog gives Enter to a focused auto-default push button
  // even when it is not the default.
  for (QAbstractButton* button : buttons.buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(button)) {
      push->setAutoDefault(false);
      push->setDefault(false);
    }
  }
}

// Starts at `wanted` or what the screen leaves.
void StartSize(QDialog& dialog, QSize wanted) {
  // Without a primary screen, the wanted size is used unchanged.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  dialog.resize(wanted);
}

}  // namespace

CDocumentViewDialog::CDocumentViewDialog(const SEvaluationDocuments& documents, size_t position, QWidget* parent)
    : QDialog(parent), m_documents(documents) {
  // position must be a valid index into predictions.documents; it is not checked here, and the
  // list dialog passes only its own positions.
  const SDocumentPrediction& document = documents.predictions.documents[position];
  SetUp(QStringLiteral("Dokument %1").arg(document.number));
  m_header->setText(QStringLiteral("Dokument %1. Prave kategorije: %2. Odluka: %3.")
                        .arg(document.number)
                        .arg(Names(document.trueNames), Names(document.decided)));
  // Test texts are looked up by position together with document number.
  const std::string* text = documents.texts.Find(position, document.number);
  if (text == nullptr) {
    m_view->ShowPlain({}, QStringLiteral("Tekst dokumenta nije nađen u datoteci za testiranje."));
    return;
  }
  // Without an explainer the text is still shown, but plain and with a notice.
  if (!documents.explain) {
    m_view->ShowPlain(*text, QStringLiteral("Klasifikator ovog pokretanja više nije u memoriji; riječi nisu obojene."));
    return;
  }
  const std::string compared = ComparedCategory(document);
  // The last argument is true only when ComparedCategory returned a non-empty category.
  m_view->ShowExplained(*text, documents.explain(*text, compared), !compared.empty());
}

CDocumentViewDialog::CDocumentViewDialog(const SEvaluationDocuments& documents, const SNeighbour& neighbour,
                                         QWidget* parent)
    : QDialog(parent), m_documents(documents) {
  SetUp(QStringLiteral("Dokument za učenje %1").arg(neighbour.number));
  m_header->setText(QStringLiteral("Dokument za učenje %1 (susjed). Kategorije: %2.")
                        .arg(neighbour.number)
                        .arg(Names(neighbour.categories)));
  // A neighbour's text is looked up in the training texts by its number alone.
  const std::string* text = documents.trainingTexts.Find(neighbour.number);
  if (text == nullptr) {
    m_view->ShowPlain({}, QStringLiteral("Tekst dokumenta nije nađen u datoteci za učenje."));
    return;
  }
  m_view->ShowShared(*text, neighbour);
}

void CDocumentViewDialog::SetUp(const QString& title) {
  setWindowTitle(title);
  setObjectName(QStringLiteral("DocumentViewDialog"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  // Windows opened from a list row or a neighbour link free themselves when closed, not only when
  // their parent goes.
  setAttribute(Qt::WA_DeleteOnClose);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  m_header = new QLabel(this);
  m_header->setObjectName(QStringLiteral("header"));
  m_header->setWordWrap(true);
  m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_header);
  m_view = new CExplanationView(this);
  // A neighbour link in the view comes back here and opens that training document in a new window.
  m_view->openNeighbour = [this](const SNeighbour& neighbour) { OpenNeighbour(neighbour); };
  layout->addWidget(m_view, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zatvori"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  NoDefaultButton(*buttons);
  layout->addWidget(buttons);
  StartSize(*this, {900, 640});
}

void CDocumentViewDialog::OpenNeighbour(const SNeighbour& neighbour) {
  // A window of its own, a child of this one (so that it takes input above
  // the modal evaluation window), closed with it.
  m_lastOpened = new CDocumentViewDialog(m_documents, neighbour, this);
  m_lastOpened->show();
}

CDocumentListDialog::CDocumentListDialog(const SEvaluationDocuments& documents, std::vector<size_t> positions,
                                         const QString& title, QWidget* parent)
    : QDialog(parent), m_documents(documents), m_positions(std::move(positions)) {
  setWindowTitle(QStringLiteral("Dokumenti: ") + title);
  setObjectName(QStringLiteral("DocumentListDialog"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  auto* count = new QLabel(QStringLiteral("%1: %2 dokumenata. Dvoklik, Enter ili \"Otvori dokument\" otvara "
                                          "odabrani dokument.")
                               .arg(title)
                               .arg(m_positions.size()),
                           this);
  count->setObjectName(QStringLiteral("count"));
  count->setWordWrap(true);
  layout->addWidget(count);
  m_table = new QTableWidget(0, 4, this);
  m_table->setObjectName(QStringLiteral("documents"));
  m_table->setHorizontalHeaderLabels({QStringLiteral("Broj"), QStringLiteral("Prave kategorije"),
                                      QStringLiteral("Odluka"), QStringLiteral("Početak teksta")});
  m_table->verticalHeader()->hide();
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->horizontalHeader()->setStretchLastSection(true);
  // All rows are created first, then filled one by one in the order of m_positions.
  m_table->setRowCount(static_cast<int>(m_positions.size()));
  for (int row = 0; row < static_cast<int>(m_positions.size()); ++row) {
    const size_t position = m_positions[static_cast<size_t>(row)];
    const SDocumentPrediction& document = documents.predictions.documents[position];
    auto* number = new QTableWidgetItem(QString::number(document.number));
    number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->setItem(row, 0, number);
    m_table->setItem(row, 1, new QTableWidgetItem(Names(document.trueNames)));
    m_table->setItem(row, 2, new QTableWidgetItem(Names(document.decided)));
    const std::string* text = documents.texts.Find(position, document.number);
    // Only the first 12 words go into the cell; a text that is not found leaves the cell empty.
    m_table->setItem(row, 3, new QTableWidgetItem(text != nullptr ? ToQt(FirstWords(*text, 12)) : QString()));
  }
  m_table->resizeColumnsToContents();
  // A long list of names does not push the text out of view.
  for (int column = 1; column <= 2; ++column) m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), 220));
  layout->addWidget(m_table, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zatvori"));
  m_open = buttons->addButton(QStringLiteral("Otvori dokument"), QDialogButtonBox::ActionRole);
  m_open->setObjectName(QStringLiteral("openDocument"));
  m_open->setEnabled(false);
  // currentRow is -1 when no row is current, and Open ignores that value.
  connect(m_open, &QPushButton::clicked, this, [this] { Open(m_table->currentRow()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  NoDefaultButton(*buttons);
  layout->addWidget(buttons);
  // cellActivated fires on a double click or Enter, so both open the row.
  connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) { Open(row); });
  connect(m_table, &QTableWidget::currentCellChanged, this,
          [this](int row) { m_open->setEnabled(row >= 0 && static_cast<size_t>(row) < m_positions.size()); });
  StartSize(*this, {860, 560});
}

// The document numbers are returned in the order the rows are listed.
std::vector<int32_t> CDocumentListDialog::Numbers() const {
  std::vector<int32_t> numbers;
  for (const size_t position : m_positions) numbers.push_back(m_documents.predictions.documents[position].number);
  return numbers;
}

void CDocumentListDialog::Open(int row) {
  // Rejects -1 and any row beyond the list before indexing m_positions.
  if (row < 0 || static_cast<size_t>(row) >= m_positions.size()) return;
  m_lastOpened = new CDocumentViewDialog(m_documents, m_positions[static_cast<size_t>(row)], this);
  m_lastOpened->show();
}
