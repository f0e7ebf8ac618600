#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "analysis/error_analysis.h"

class CExplanationView;
class QLabel;
class QPushButton;
class QTableWidget;

// One document opened for error analysis: number, true and decided
// categories, and its text coloured by what its words weighed for the
// decided and for the true category (CExplanationView); for k-NN its
// neighbours, each of which opens in a window of the same kind with the
// words it shares. Resizable, fits 1366×768.
class CDocumentViewDialog final : public QDialog {
  Q_OBJECT
 public:
  // A test document of the run (`position` in its predictions).
  CDocumentViewDialog(const SEvaluationDocuments& documents, size_t position, QWidget* parent = nullptr);
  // A training document: a neighbour of the document explained.
  CDocumentViewDialog(const SEvaluationDocuments& documents, const SNeighbour& neighbour, QWidget* parent = nullptr);

  CExplanationView& View() const { return *m_view; }
  QLabel& Header() const { return *m_header; }
  // The window of the neighbour last opened from here.
  CDocumentViewDialog* LastOpened() const { return m_lastOpened.data(); }

 private:
  void SetUp(const QString& title);
  void OpenNeighbour(const SNeighbour& neighbour);

  const SEvaluationDocuments& m_documents;
  QLabel* m_header = nullptr;
  CExplanationView* m_view = nullptr;
  QPointer<CDocumentViewDialog> m_lastOpened;
};

// The test documents behind a figure of "Evaluacija" (a confusion cell or a
// category row): number, true categories, decided categories and the first
// words. A double click, Enter or "Otvori dokument" opens one
// (CDocumentViewDialog). Resizable, fits 1366×768.
class CDocumentListDialog final : public QDialog {
  Q_OBJECT
 public:
  CDocumentListDialog(const SEvaluationDocuments& documents, std::vector<size_t> positions, const QString& title,
                      QWidget* parent = nullptr);

  QTableWidget& Documents() const { return *m_table; }
  QPushButton& OpenButton() const { return *m_open; }
  // The document numbers listed, in order.
  std::vector<int32_t> Numbers() const;
  CDocumentViewDialog* LastOpened() const { return m_lastOpened.data(); }

 private:
  void Open(int row);

  const SEvaluationDocuments& m_documents;
  std::vector<size_t> m_positions;
  QTableWidget* m_table = nullptr;
  QPushButton* m_open = nullptr;
  QPointer<CDocumentViewDialog> m_lastOpened;
};
