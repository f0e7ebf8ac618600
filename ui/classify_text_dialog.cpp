/*
 * A dialog where text is pasted or opened from a file and then classified with the scorer it was
 * given. Classify reads the edit, calls m_score, shows the decision with a note when no word
 * counted, and lists the top kShown categories. Only after SetExplainer supplies an explainer does
 * it also fill the explanation tab. OpenFile loads a file no larger than kMaxFileBytes, and OnOpen
 * classifies right after a successful load. Decision, Variant and Ranked read back what is shown.
 * m_documents is shared with the neighbour document windows opened from the explanation.
 */
#include "ui/classify_text_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/document_list_dialog.h"
#include "ui/explanation_view.h"
#include "ui/qt_text.h"

// scores picks the second column's header and whether a meaning text is shown. Only Votes and
// Product have one. The variant label is created only for non-empty text; otherwise m_variant
// stays unset and Variant returns an empty string.
CClassifyTextDialog::CClassifyTextDialog(Scorer score, EScores scores, const QString& variant, QWidget* parent)
    : QDialog(parent), m_score(std::move(score)), m_scores(scores) {
  setWindowTitle(QStringLiteral("Klasificiraj tekst"));
  setObjectName(QStringLiteral("ClassifyTextDialog"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Zalijepite tekst dokumenta ili ga otvorite iz datoteke:"), this));
  m_text = new QPlainTextEdit(this);
  m_text->setObjectName(QStringLiteral("text"));
  layout->addWidget(m_text, 2);

  auto* row = new QHBoxLayout;
  auto* open = new QPushButton(QStringLiteral("Otvori..."), this);
  open->setObjectName(QStringLiteral("open"));
  connect(open, &QPushButton::clicked, this, &CClassifyTextDialog::OnOpen);
  auto* classify = new QPushButton(QStringLiteral("Klasificiraj"), this);
  classify->setObjectName(QStringLiteral("classify"));
  classify->setDefault(true);
  connect(classify, &QPushButton::clicked, this, &CClassifyTextDialog::Classify);
  row->addWidget(open);
  row->addStretch(1);
  row->addWidget(classify);
  layout->addLayout(row);

  m_decision = new QLabel(this);
  m_decision->setObjectName(QStringLiteral("decision"));
  m_decision->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_decision->setWordWrap(true);
  layout->addWidget(m_decision);
  if (!variant.isEmpty()) {
    m_variant = new QLabel(variant, this);
    m_variant->setObjectName(QStringLiteral("variant"));
    m_variant->setWordWrap(true);
    layout->addWidget(m_variant);
  }
  m_ranked = new QTableWidget(0, 2, this);
  m_ranked->setObjectName(QStringLiteral("ranked"));
  const QString column = scores == EScores::Votes     ? QStringLiteral("Glasova")
                         : scores == EScores::Product ? QStringLiteral("Umnožak vjerojatnosti")
                                                      : QStringLiteral("Ocjena poboljšane inačice");
  m_ranked->setHorizontalHeaderLabels({QStringLiteral("Kategorija"), column});
  // What the number of the faithful models is, said where it is shown.
  const QString meaning =
      scores == EScores::Votes
          ? QStringLiteral("Glasova: koliko je od k najbližih vektora za učenje iz te kategorije.")
      : scores == EScores::Product
          ? QStringLiteral("Umnožak vjerojatnosti: vjerojatnost kategorije pomnožena, za svaku riječ teksta iz "
                           "naučenog rječnika, s 1000 × vjerojatnost te riječi u kategoriji (broj s pomičnim "
                           "zarezom jednostruke preciznosti, kao u klasifikaciji). Faktor 1000 drži broj u "
                           "rasponu, pa umnožak može biti i veći od 1; važan je samo poredak kategorija za isti "
                           "tekst.")
          : QString();
  // The same meaning text serves as the header's tool tip and as a label below the tabs.
  if (!meaning.isEmpty()) m_ranked->horizontalHeaderItem(1)->setToolTip(meaning);
  m_ranked->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_ranked->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_ranked->verticalHeader()->setVisible(false);
  m_ranked->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("tabs"));
  m_tabs->addTab(m_ranked, QStringLiteral("Kategorije"));
  m_explanation = new CExplanationView(m_tabs);
  m_explanation->setObjectName(QStringLiteral("explanation"));
  m_explanation->openNeighbour = [this](const SNeighbour& neighbour) {
    // Each neighbour opens its own non-modal window, parented to this dialog so it is deleted with
    // it.
    auto* window = new CDocumentViewDialog(m_documents, neighbour, this);
    window->show();
  };
  m_tabs->addTab(m_explanation, QStringLiteral("Objašnjenje"));
  // The explanation tab stays hidden until SetExplainer gives an explainer.
  m_tabs->setTabVisible(1, false);
  layout->addWidget(m_tabs, 2);
  if (!meaning.isEmpty()) {
    auto* explanation = new QLabel(meaning, this);
    explanation->setObjectName(QStringLiteral("meaning"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zatvori"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  QSize size(760, 680);
  // The default of 760 by 680 is shrunk to fit the available screen less 40 by 60. An available
  // area of 1366 by 728 gives 760 by 668.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  resize(size);
}

void CClassifyTextDialog::Classify() {
  const std::string text = FromQt(m_text->toPlainText());
  const SDocumentScores scores = m_score(text);
  QString decision = QStringLiteral("Odluka: ") +
                     (scores.decision.empty() ? QStringLiteral("(nije odlučeno)") : ToQt(scores.decision));
  // A decision that owes nothing to the text says so.
  if (scores.acceptedWords == 0)
    decision += QStringLiteral("\nNijedna riječ teksta nije prošla pravila za riječi (stop riječi ili najmanja "
                               "duljina), pa odluka ne ovisi o tekstu.");
  else if (scores.knownWords == 0)
    decision += QStringLiteral("\nNijedna od %1 riječi teksta koje su prošle pravila nije u naučenom rječniku, "
                               "pa odluka ne ovisi o tekstu.")
                    .arg(scores.acceptedWords);
  m_decision->setText(decision);
  // At most kShown rows, fewer when fewer categories are ranked. setRowCount also drops rows left
  // over from a longer earlier run.
  const int shown = std::min(kShown, static_cast<int>(scores.ranked.size()));
  m_ranked->setRowCount(shown);
  for (int i = 0; i < shown; ++i) {
    const SCategoryScore& entry = scores.ranked[static_cast<size_t>(i)];
    m_ranked->setItem(i, 0, new QTableWidgetItem(ToQt(entry.category)));
    // Votes are whole numbers and show no decimals; other scores show six significant digits.
    const QString value = m_scores == EScores::Votes ? QString::number(entry.score, 'f', 0)
                                                     : QString::number(entry.score, 'g', 6);
    auto* item = new QTableWidgetItem(value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ranked->setItem(i, 1, item);
  }
  // The explanation is recomputed from the same text on every Classify, but only when an explainer
  // is set.
  if (m_documents.explain) m_explanation->ShowExplained(text, m_documents.explain(text, {}), false);
}

void CClassifyTextDialog::SetExplainer(DocumentExplainer explain, CRecordTexts trainingTexts) {
  m_documents.explain = std::move(explain);
  m_documents.trainingTexts = std::move(trainingTexts);
  // Tab visibility follows the explainer, so passing an empty one hides the tab again.
  m_tabs->setTabVisible(1, static_cast<bool>(m_documents.explain));
}

QString CClassifyTextDialog::Decision() const { return m_decision->text(); }

QString CClassifyTextDialog::Variant() const { return m_variant != nullptr ? m_variant->text() : QString(); }

QStringList CClassifyTextDialog::Ranked() const {
  // Classify sets both cells of every row it keeps, so item(i, 0) and item(i, 1) exist here.
  QStringList rows;
  for (int i = 0; i < m_ranked->rowCount(); ++i)
    rows << m_ranked->item(i, 0)->text() + QLatin1Char(' ') + m_ranked->item(i, 1)->text();
  return rows;
}

bool CClassifyTextDialog::OpenFile(const QString& path) {
  const QFileInfo info(path);
  QString reason;
  QByteArray bytes;
  // The first failing check gives the reason shown. Size is checked twice: from the file info, and
  // by reading one byte past the limit. A file that grows after the first check is still rejected.
  if (!info.exists())
    reason = QStringLiteral("datoteka ne postoji");
  else if (!info.isFile())
    reason = QStringLiteral("nije obična datoteka");
  else if (info.size() > kMaxFileBytes)
    reason = QStringLiteral("datoteka je veća od 4 MiB");
  else {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      reason = file.errorString();
    else
      bytes = file.read(kMaxFileBytes + 1);
  }
  // A read that returned more than kMaxFileBytes bytes is rejected even though the file info
  // passed.
  if (reason.isEmpty() && bytes.size() > kMaxFileBytes) reason = QStringLiteral("datoteka je veća od 4 MiB");
  if (!reason.isEmpty()) {
    QMessageBox::warning(this, QStringLiteral("Sortilo"),
                         QStringLiteral("Nije moguće pročitati datoteku %1:\n%2").arg(path, reason));
    return false;
  }
  // The corpora are code page 1250, and so is what the model learned.
  m_text->setPlainText(ToQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
  return true;
}

void CClassifyTextDialog::OnOpen() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Otvori tekst"));
  // A cancelled file dialog gives an empty path. Classify runs only after the file loaded.
  if (!path.isEmpty() && OpenFile(path)) Classify();
}
