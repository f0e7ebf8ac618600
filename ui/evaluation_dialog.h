#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <memory>

#include "analysis/error_analysis.h"
#include "evaluation/evaluation.h"

class QTableView;
class QListWidget;
class QLabel;
class CDocumentListDialog;

// The per-category table of an evaluation: one row per category, then the
// micro and macro averages. Columns: category, support, TP, FP, FN,
// precision, recall, F1. Qt::UserRole gives the value the column sorts by.
class CEvaluationTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kName, kSupport, kTp, kFp, kFn, kPrecision, kRecall, kF1, kColumns };
  explicit CEvaluationTableModel(const CEvaluation& evaluation, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // True for the micro and macro rows (the last two).
  bool IsAverage(int row) const { return row >= m_categories; }

 private:
  std::vector<SCategoryScores> m_rows;
  int m_categories = 0;
};

// Sorts the categories by any column and keeps the two average rows last,
// micro before macro, in either order.
class CAveragesLastProxy final : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The confusion matrix of the single-label documents: a row per true
// category, a column per decided one, then ties and undecided. Cells are
// coloured by their count (the diagonal green, confusions red) and carry a
// tool tip "true → decided: n".
class CConfusionModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CConfusionModel(const CConfusionMatrix& matrix, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  int32_t Count(int row, int column) const;

 private:
  const CConfusionMatrix* m_matrix;
  int m_size = 0;
  int32_t m_largest = 1;  // the largest cell, for the colour scale
};

// "Evaluacija": the per-category table (sortable, averages last) and the
// confusion matrix as a heat map with the largest confusions listed; each
// exports to CSV. Resizable, fits 1366×768. Owns its evaluation.
class CEvaluationDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit CEvaluationDialog(CEvaluation evaluation, QWidget* parent = nullptr);
  ~CEvaluationDialog() override;

  const CEvaluation& Evaluation() const { return m_evaluation; }
  QTableView& Table() const { return *m_table; }
  QTableView& Matrix() const { return *m_matrix; }
  QListWidget& LargestConfusions() const { return *m_largest; }
  // Writes the table or the matrix as CSV to `path` (UTF-8, atomically);
  // false after a message box naming the path and the reason.
  bool ExportTable(const QString& path);
  bool ExportMatrix(const QString& path);
  // The run's test documents: a click on a confusion cell or a category row
  // then lists the documents behind it (DocumentList, a window of its own).
  void SetDocuments(SEvaluationDocuments documents);
  CDocumentListDialog* DocumentList() const { return m_documentList.get(); }

 private:
  bool Export(const QString& path, const std::string& text);
  void OnMatrixClicked(const QModelIndex& index);
  void OnTableClicked(const QModelIndex& index);
  void ListDocuments(std::vector<size_t> positions, const QString& title);
  void OnExportTable();
  void OnExportMatrix();

  CEvaluation m_evaluation;
  std::unique_ptr<CEvaluationTableModel> m_tableModel;
  std::unique_ptr<CAveragesLastProxy> m_proxy;
  std::unique_ptr<CConfusionModel> m_matrixModel;
  QTableView* m_table = nullptr;
  QTableView* m_matrix = nullptr;
  QListWidget* m_largest = nullptr;
  std::unique_ptr<SEvaluationDocuments> m_documents;
  std::unique_ptr<CDocumentListDialog> m_documentList;
};

// Runs the evaluation window modally (with the run's documents when given).
void ShowEvaluationDialog(const CEvaluation& evaluation, const SEvaluationDocuments* documents);
