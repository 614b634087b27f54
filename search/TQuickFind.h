#pragma once
// TQuickFind: the Quick Find window. One box ("Find"); as the user types, the licences whose
// words begin with every typed word fill the grid (the first 500, in answer order, sortable by a
// title click, exportable as CSV) and the line below says how many match in all. The typing never
// waits: the queries run on the runner's worker and only the newest text's answer is shown.
// Enter (in the box: the current row) or a double-click looks the row's call up in the main
// window; Escape clears the box, a second Escape closes the window. Not modal.
// Collaborators: QuickFindRunner (the queries), ResultModel, GridHelpers, exportResultGrid,
// TForm1 (opens it, tells it how far the index is, and looks the calls up).

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QuickFindRunner;
class ResultModel;
class ResultTable;

class TQuickFind : public QDialog {
    Q_OBJECT
public:
    TQuickFind(const QString& databaseFile, QWidget* owner);
    ~TQuickFind() override;

    // The index is being prepared: how far (0-100; -1 unknown) — or ready, then the text is asked again.
    void setPreparing(int percent);
    void setReady();
    // The licence data changed (a day applied, a file swapped in): the text is asked again.
    void refresh();

    const ResultModel& model() const { return *m_model; }
    QuickFindRunner& runner() { return *m_runner; }

signals:
    // The user chose this row's licence: the main window looks it up.
    void lookUpCall(const QString& callSign, const QString& service);

protected:
    void reject() override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void rowsFound(const QString& text, std::shared_ptr<ResultTable> rows, bool ready);
    void countFound(const QString& text, qint64 count);
    void chooseRow(int row);
    void showCount(const QString& text);

    std::unique_ptr<QuickFindRunner> m_runner;
    ResultModel* m_model = nullptr;
    QLineEdit* edtFind = nullptr;
    QTableView* grdFind = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;
    bool m_sortAscending = false;
    bool m_sized = false;   // the columns were sized to an answer
    int m_preparing = -2;   // -2: ready
};
