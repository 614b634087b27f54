/*
 * Runs the Quick Find window: each edit of the box goes to a QuickFindRunner, whose rowsFound,
 * countFound and failed signals come back with the text they answer. rowsFound fills the
 * ResultModel behind the grid, then either settles the count line at once or leaves it saying
 * "counting" until countFound arrives. countFound ignores answers for text that is no longer in
 * the box, and a failure changes the count line only for the current text. The runner's readiness
 * is kept in m_preparing, where -2 means ready and any other value is the percent last shown. An
 * event filter on the box and the grid catches Enter and Down, and Escape goes through reject.
 */
#include "search/TQuickFind.h"

#include "search/QuickFindQuery.h"
#include "search/QuickFindRunner.h"
#include "search/TTableResults.h"
#include "ui/ErrorApplication.h"
#include "ui/GridHelpers.h"
#include "ui/ResultModel.h"
#include "ui/WindowLook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Serves as the box's placeholder and as the idle count line with its accessible name, and is put
// back whenever the box is emptied.
const QString kHint = QStringLiteral("Type any words of a call sign, name, street, city, state or zip code");

} // namespace

// The runner is made in the initialiser because the connections below need it; the unique_ptr owns
// it, so it goes with the window.
TQuickFind::TQuickFind(const QString& databaseFile, QWidget* owner)
    : QDialog(owner), m_runner(std::make_unique<QuickFindRunner>(databaseFile)) {
    setObjectName(QStringLiteral("QuickFind"));
    setWindowTitle(QStringLiteral("Quick Find"));
    setModal(false);

    auto* lblFind = namedLabel(this, "lblFind", QStringLiteral("&Find"));
    edtFind = named(new QLineEdit(this), "edtFind");
    edtFind->setAccessibleName(QStringLiteral("Find"));
    edtFind->setPlaceholderText(kHint);
    edtFind->setClearButtonEnabled(true);
    lblFind->setBuddy(edtFind);
    lblCount = namedLabel(this, "lblCount", kHint);
    lblCount->setAccessibleName(kHint);
    btnExport = clickButton(this, "btnExport", QStringLiteral("Export"));
    btnClose = clickButton(this, "btnClose", QStringLiteral("Close"));
    for (QPushButton* b : {btnExport, btnClose}) {
        // Enter belongs to the box and the grid: it looks a licence up.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The grid starts with the quick-find columns and no rows, the same empty table that
    // textChanged puts back when the box is cleared.
    m_model = new ResultModel(this);
    m_model->setTable(ResultTable(quickFindColumns()));
    grdFind = named(new QTableView(this), "grdFind");
    grdFind->setAccessibleName(QStringLiteral("Licences found"));
    grdFind->setModel(m_model);
    setUpResultGrid(grdFind);
    grdFind->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFind->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFind);
    top->addWidget(edtFind, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount, 1);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(top);
    column->addWidget(grdFind, 1);
    column->addLayout(bottom);
    resize(900, 480);

    connect(edtFind, &QLineEdit::textChanged, this, &TQuickFind::textChanged);
    connect(m_runner.get(), &QuickFindRunner::rowsFound, this, &TQuickFind::rowsFound);
    connect(m_runner.get(), &QuickFindRunner::countFound, this, &TQuickFind::countFound);
    // A failure reported for text that has since been replaced leaves the label's text as it was.
    connect(m_runner.get(), &QuickFindRunner::failed, this, [this](const QString& text, const QString& message) {
        if (text == edtFind->text())
            lblCount->setText(QStringLiteral("Quick Find could not search: %1").arg(message));
        lblCount->setAccessibleName(lblCount->text());
    });
    connect(grdFind, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    connect(grdFind->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { reportErrors([&] { sortGridOnTitleClick(grdFind, column, m_sortAscending); }); });
    connect(btnExport, &QPushButton::clicked, this, reporting([this] { exportResultGrid(this, grdFind); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // Both filters send Enter to chooseRow, so a licence is looked up from the box as well as from
    // the grid.
    edtFind->installEventFilter(this);
    grdFind->installEventFilter(this);
    edtFind->setFocus();
}

TQuickFind::~TQuickFind() = default;

void TQuickFind::hideEvent(QHideEvent* event) {
    // Closed, the window is kept for next time; the rows its runner kept from the typing are not.
    m_runner->releaseRows();
    QDialog::hideEvent(event);
}

// A blank box clears the grid and the count line here, because rowsFound ignores answers for blank
// text; the text is still passed to the runner like any other.
void TQuickFind::textChanged(const QString& text) {
    if (text.trimmed().isEmpty()) {
        m_model->setTable(ResultTable(quickFindColumns()));
        lblCount->setText(kHint);
        lblCount->setAccessibleName(kHint);
    }
    m_runner->find(text);
}

void TQuickFind::rowsFound(const QString& text, std::shared_ptr<ResultTable> rows, bool ready) {
    if (!ready) {
        // Not ready yet. A known percent (0 or more) or -1 stays as it is, so m_preparing 40 keeps
        // "40 %"; from -2 (ready) it drops to -1, and the line then shows no number.
        setPreparing(m_preparing >= -1 ? m_preparing : -1);
        return;
    }
    // A ready answer marks the runner ready even when it is then dropped for blank text.
    m_preparing = -2;
    if (text.trimmed().isEmpty())
        return;
    const qsizetype shown = rows->rowCount();
    // The row count is taken before the table is moved into the model.
    m_model->setTable(std::move(*rows));
    if (shown > 0) {
        // Sized to the first answer, then kept: columns that jumped at every key would be hard to
        // read, and measuring 500 rows at every key would slow the typing.
        if (!m_sized) {
            AutoSizeGridColumns(grdFind);
            m_sized = true;
        }
        // The first row becomes current, so Enter in the box picks it without a click.
        grdFind->setCurrentIndex(m_model->index(0, 1));
    }
    // Fewer rows than the grid holds are every match; the count of more comes a moment later.
    if (shown < kQuickFindShownRows)
        countFound(text, shown);
    else
        showCount(QStringLiteral("More than %1 licences match; counting…").arg(QLocale().toString(kQuickFindShownRows)));
}

void TQuickFind::countFound(const QString& text, qint64 count) {
    // An answer for text the user has since changed is dropped, so a late count never labels newer
    // rows.
    if (text != edtFind->text())
        return;
    // The number uses the locale's grouping. With more matches than the grid holds, the line adds
    // that only the first kQuickFindShownRows are shown; exactly that many reads as a plain count.
    const QString number = QLocale().toString(count);
    if (count == 0)
        showCount(QStringLiteral("No licence matches"));
    else if (count == 1)
        showCount(QStringLiteral("1 licence matches"));
    else if (count > kQuickFindShownRows)
        showCount(QStringLiteral("%1 licences match (the first %2 are shown)").arg(number, QLocale().toString(kQuickFindShownRows)));
    else
        showCount(QStringLiteral("%1 licences match").arg(number));
}

void TQuickFind::showCount(const QString& text) {
    lblCount->setText(text);
    lblCount->setAccessibleName(text);
}

void TQuickFind::setPreparing(int percent) {
    // A negative percent gives the line with no number.
    m_preparing = percent;
    showCount(percent >= 0 ? QStringLiteral("Quick Find is being prepared (%1 %); it answers as soon as it is ready").arg(percent)
                           : QStringLiteral("Quick Find is being prepared; it answers as soon as it is ready"));
}

void TQuickFind::setReady() {
    // Back to -2, so the next not-ready answer shows no stale percent; refresh then asks again for
    // the text in the box.
    m_preparing = -2;
    refresh();
}

void TQuickFind::refresh() {
    // A blank box has nothing to ask, and textChanged has already cleared its grid.
    if (!edtFind->text().trimmed().isEmpty())
        m_runner->refresh();
}

void TQuickFind::chooseRow(int row) {
    // A row outside the model, such as row 0 of an empty grid sent by Enter, does nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Columns are found by name in the current table, so the order of the result columns can
    // change without touching this.
    const int call = m_model->table().fieldIndex(QStringLiteral("call_sign"));
    const int service = m_model->table().fieldIndex(QStringLiteral("service"));
    emit lookUpCall(m_model->displayText(row, call), m_model->displayText(row, service));
}

void TQuickFind::reject() {
    // The first Escape clears the box; the second closes the window.
    if (!edtFind->text().isEmpty()) {
        edtFind->clear();
        edtFind->setFocus();
        return;
    }
    QDialog::reject();
}

bool TQuickFind::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in either widget picks the current row, or row 0 when none is current;
            // returning true keeps the key from the box and from the dialog's own Enter handling.
            const QModelIndex current = grdFind->currentIndex();
            chooseRow(current.isValid() ? current.row() : 0);
            return true;
        }
        // Down from the box goes to the rows, as in a launcher.
        if (watched == edtFind && key == Qt::Key_Down && m_model->rowCount() > 0) {
            grdFind->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
