/*
 * Reads a search's rows through fetchSearchRows, which runs readSearchRows inside runJob and gives
 * nothing when runJob returns false, and shows them in a modal grid window. The three ShowDialog
 * overloads chain: SQL text becomes a SearchSql, a SearchSql becomes rows, and rows open the
 * window only when there are any. Title-click sorting shares the static SortAscending among every
 * window of this class, and export goes through exportResultGrid, which TQuickFind uses too.
 */
#include "search/TTableResults.h"

#include "search/SearchRows.h"
#include "ui/JobRunner.h"
#include "ui/ErrorApplication.h"
#include "ui/GridHelpers.h"
#include "ui/MessageDialog.h"
#include "ui/ResultModel.h"
#include "ui/WindowLook.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

std::optional<ResultTable> fetchSearchRows(QWidget* owner, const QString& databaseFile, const SearchSql& search) {
    ResultTable rows;
    // The lambda fills rows by reference; when runJob returns false, rows is discarded and the
    // caller gets nullopt.
    if (!runJob(owner, QStringLiteral("Searching"), [&](JobControl& control) { rows = readSearchRows(databaseFile, search, &control); }))
        return std::nullopt;
    return rows;
}

TTableResults::TTableResults(const TAppContext& context, QWidget* owner) : QDialog(owner), DM(context.DM) {
    setObjectName(QStringLiteral("TableResults"));
    setModal(true);

    lblRecords = new QLabel(this);
    lblRecords->setObjectName(QStringLiteral("lblRecords"));
    Label1 = boldLabel(this, "Label1", QStringLiteral("Click on column header name to sort"));
    btnExport = clickButton(this, "btnExport", QStringLiteral("Export"));
    btnDismiss = clickButton(this, "btnDismiss", QStringLiteral("Dismiss"));
    // A failed write is reported here: an error must not unwind through Qt's click handling.
    connect(btnExport, &QPushButton::clicked, this, reporting(this, &TTableResults::btnExportClick));
    connect(btnDismiss, &QPushButton::clicked, this, &TTableResults::btnDismissClick);

    m_model = new ResultModel(this);
    dbgrd1 = new QTableView(this);
    dbgrd1->setObjectName(QStringLiteral("dbgrd1"));
    dbgrd1->setAccessibleName(QStringLiteral("Results"));
    dbgrd1->setModel(m_model);
    setUpResultGrid(dbgrd1);
    dbgrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(dbgrd1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TTableResults::dbgrd1TitleClick);

    auto* top = new QHBoxLayout;
    top->addWidget(lblRecords);
    top->addSpacing(24);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(btnExport);
    top->addWidget(btnDismiss);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(top);
    column->addWidget(dbgrd1, 1);

    paintCream(this);
    setFixedSize(814, 461);
}

int TTableResults::ShowDialog(const QString& sql, const QVariantList& params) { return ShowDialog(SearchSql::plain(sql, params)); }

int TTableResults::ShowDialog(const SearchSql& search) {
    // A window with no parent serves as the owner of the wait itself.
    std::optional<ResultTable> rows = fetchSearchRows(parentWidget() ? parentWidget() : this, DM.condb.fileName(), search);
    // Cancelled: nothing opens and nothing is said; the user is back where the search started.
    return rows ? ShowDialog(std::move(*rows)) : 0;
}

int TTableResults::ShowDialog(ResultTable rows) {
    if (rows.rowCount() <= 0) {
        CenteredMessageDialog(parentWidget(), QStringLiteral("No records found"), MsgKind::Information, MsgButton::Ok);
        return 0;
    }
    // The count is kept before rows is moved into the model; it fills the Total Records line.
    const qsizetype count = rows.rowCount();
    m_model->setTable(std::move(rows));
    AutoSizeGridColumns(dbgrd1);
    dbgrd1->setCurrentIndex(m_model->index(0, 0));
    lblRecords->setText(QStringLiteral("Total Records: %1").arg(count));
    // The result of exec is ignored, so however the window ends the caller gets 2.
    exec();
    return 2;
}

void TTableResults::dbgrd1TitleClick(int column) {
    reportErrors([&] { sortGridOnTitleClick(dbgrd1, column, SortAscending); });
}

void exportResultGrid(QWidget* owner, QTableView* grid) {
    const QString file = PromptSaveFileName(owner, QStringLiteral("Save As"), QString(), QString(), false);
    // An empty name means the save prompt was cancelled, and nothing is written.
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)
        && CenteredMessageDialog(owner, QStringLiteral("Filename exists, Overwrite?"), MsgKind::Warning, MsgButton::Yes | MsgButton::No)
               == MsgButton::No)
        return;
    // A false result ends quietly, without the completion message.
    if (!ExportGridToCSV(grid, file))
        return;
    CenteredMessageDialog(owner, QStringLiteral("Export Complete"), MsgKind::Information, MsgButton::Ok);
}

void TTableResults::btnExportClick() { exportResultGrid(this, dbgrd1); }

// done(2) ends exec with the same code that ShowDialog returns.
void TTableResults::btnDismissClick() { done(2); }
