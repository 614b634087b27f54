/*
 * A dialog that searches licence records by US state, service (amateur or GMRS), status and a set
 * of chosen counties, shows them in a grid, and can sort that grid or export it to CSV. Choosing a
 * state, or switching between county names and districts, refills the county list through
 * fillCountyList. Search reads the choices, builds SQL for each county choice with
 * countySearchSql, runs readCountySearch inside a cancellable job, and hands the rows to the
 * shared ResultModel. m_gridBound records whether that model has been attached to the grid, and
 * export and header sorting do nothing useful until it has.
 */
#include "search/TCountySearch.h"

#include "search/CountyDateSql.h"
#include "search/TTableResults.h"
#include "search/CountyChoiceWindow.h"
#include "ui/JobRunner.h"
#include "ui/ErrorApplication.h"
#include "ui/GridHelpers.h"
#include "ui/MessageDialog.h"
#include "ui/ResultModel.h"
#include "ui/WindowLook.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// Static, so every TCountySearch window shares one sort direction. It starts false and is handed
// to sortGridOnTitleClick on each header click.
bool TCountySearch::SortAscending = false;

// FormCreate fills cbbState, so it must run after buildUi has created the widgets.
TCountySearch::TCountySearch(const TAppContext& context, QWidget* owner) : QDialog(owner), m_ctx(context) {
    setObjectName(QStringLiteral("CountySearch"));
    setWindowTitle(QStringLiteral("US County Search"));
    setSizeGripEnabled(true);
    buildUi();
    paintCream(this);
    resize(713, 579);
    FormCreate();
}

void TCountySearch::buildUi() {
    lbl1 = boldLabel(this, "lbl1", QStringLiteral("US State"));
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    lbl1->setBuddy(cbbState);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setAccessibleName(QStringLiteral("Service"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // Amateur and Active are checked below, so a search made without touching these boxes reads
    // amateur, active records.
    rbAmat = namedRadio(QStringLiteral("Amatuer"), GroupBox1, "rbAmat");
    rbGMRS = namedRadio(QStringLiteral("GMRS"), GroupBox1, "rbGMRS");
    auto* g1 = new QVBoxLayout(GroupBox1);
    g1->addWidget(rbAmat);
    g1->addWidget(rbGMRS);
    rbAmat->setChecked(true);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setAccessibleName(QStringLiteral("Status"));
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    rbActive = namedRadio(QStringLiteral("Active"), GroupBox2, "rbActive");
    rbNotAtive = namedRadio(QStringLiteral("Non-Active"), GroupBox2, "rbNotAtive");
    auto* g2 = new QVBoxLayout(GroupBox2);
    g2->addWidget(rbActive);
    g2->addWidget(rbNotAtive);
    rbActive->setChecked(true);

    rg1 = new QGroupBox(QStringLiteral("US County/Parish"), this);
    rg1->setObjectName(QStringLiteral("rg1"));
    auto* byName = namedRadio(QStringLiteral("By Name"), rg1, "rbByName");
    auto* byDist = namedRadio(QStringLiteral("By District"), rg1, "rbByDistrict");
    // The ids matter: byDistrict treats id 1 as district mode and every other id as name mode.
    m_rg1Buttons = new QButtonGroup(rg1);
    m_rg1Buttons->addButton(byName, 0);
    m_rg1Buttons->addButton(byDist, 1);
    // The button is checked before idToggled is connected, so this default choice does not reload
    // the county list while no state is chosen yet.
    byName->setChecked(true);
    auto* rgl = new QHBoxLayout(rg1);
    rgl->addWidget(byName);
    rgl->addWidget(byDist);

    lbCounty = new QListWidget(this);
    lbCounty->setObjectName(QStringLiteral("lbCounty"));
    lbCounty->setAccessibleName(QStringLiteral("US County/Parish"));
    lbCounty->setSelectionMode(QAbstractItemView::ExtendedSelection);

    lbl3 = boldLabel(this, "lbl3", QStringLiteral("Total Records:"));
    lblNumRecords = boldLabel(this, "lblNumRecords", QStringLiteral("0"));
    lbl3->setBuddy(lblNumRecords);
    btnSearch = clickButton(this, "btnSearch", QStringLiteral("Search"));
    btnExport = clickButton(this, "btnExport", QStringLiteral("Export"));
    Label2 = boldLabel(this, "Label2", QStringLiteral("To select multiple counties, hold down the CTRL key, then click on a county name."));
    Label2->setWordWrap(true);
    Label1 = boldLabel(this, "Label1", QStringLiteral("Click on column header name to sort"));

    grp1 = new QGroupBox(this);
    grp1->setObjectName(QStringLiteral("grp1"));
    grp1->setAccessibleName(QStringLiteral("Results"));
    dbgrd1 = new QTableView(grp1);
    dbgrd1->setObjectName(QStringLiteral("dbgrd1"));
    dbgrd1->setAccessibleName(QStringLiteral("Results"));
    setUpResultGrid(dbgrd1);
    dbgrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* gl = new QVBoxLayout(grp1);
    gl->setContentsMargins(2, 2, 2, 2);
    gl->addWidget(dbgrd1);
    // The results box stays hidden until a search finishes.
    grp1->hide();
    // The model is created here but is attached to dbgrd1 only once a search returns rows.
    m_model = new ResultModel(this);

    auto* left = new QVBoxLayout;
    left->addWidget(lbl1);
    left->addWidget(cbbState);
    left->addWidget(GroupBox1);
    left->addWidget(GroupBox2);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(rg1);
    middle->addWidget(lbCounty, 1);
    auto* right = new QVBoxLayout;
    auto* count = new QHBoxLayout;
    count->addWidget(lbl3);
    count->addWidget(lblNumRecords);
    count->addStretch(1);
    right->addLayout(count);
    right->addWidget(btnSearch);
    right->addWidget(btnExport);
    right->addWidget(Label2);
    right->addStretch(1);
    auto* controls = new QHBoxLayout;
    controls->addLayout(left);
    controls->addLayout(middle, 1);
    controls->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(Label1);
    layout->addWidget(grp1, 1);
    layout->addStretch(0);

    // activated is emitted only for a user's choice, so the setCurrentIndex(-1) in FormCreate does
    // not trigger a county load.
    connect(cbbState, &QComboBox::activated, this, [this] { cbbStateSelect(); });
    // On the state change, not the click: a screen reader's toggle action checks the button
    // without clicking it.
    connect(m_rg1Buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rg1Click();
    });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    // Header clicks always reach dbgrd1TitleClick, which ignores them until the grid has a model.
    connect(dbgrd1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { dbgrd1TitleClick(c); });
}

void TCountySearch::FormCreate() {
    cbbState->addItems(m_ctx.App.StateList);
    // Index -1 leaves no state selected, so currentText stays empty until the user picks one.
    cbbState->setCurrentIndex(-1);
}

bool TCountySearch::byDistrict() const { return m_rg1Buttons->checkedId() == 1; }

void TCountySearch::cbbStateSelect() {
    // The record count is reset whenever the county list is reloaded, even though the grid keeps
    // its old rows.
    lblNumRecords->setText(QStringLiteral("0"));
    reportErrors([this] { fillCountyList(lbCounty, m_ctx, cbbState->currentText(), byDistrict()); });
}

// Switching between names and districts reloads the list for the state already chosen.
void TCountySearch::rg1Click() { cbbStateSelect(); }

// The grid is hidden while the job runs. The three flags tell the outcomes apart: ran is false
// after a reported error, chosen is false when no counties were picked, and finished is false when
// the job was cancelled.
void TCountySearch::btnSearchClick() {
    const bool shown = grp1->isVisible();
    grp1->hide();
    const QString state = cbbState->currentText();
    ResultTable rows;
    bool chosen = false;
    bool finished = false;
    const bool ran = reportErrors([&] {
        CountyChoice choice;
        chosen = chosenCounties(lbCounty, m_ctx, state, byDistrict(), choice);
        if (chosen) {
            // The service, status and file are read once, before the job starts; the SQL lambda
            // then builds a statement for each county choice from these copies.
            const bool amat = rbAmat->isChecked(), active = rbActive->isChecked();
            const QString file = m_ctx.DM.condb.fileName();
            finished = runJob(this, QStringLiteral("Searching"), [&](JobControl& control) {
                rows = readCountySearch(
                    file, [&](const CountyChoice& c) { return countySearchSql(amat, active, state, c); }, choice, &control);
            });
        }
    });
    // The earlier visibility comes back only after a cancel. After an error, or when no counties
    // were picked, the results box stays hidden.
    if (ran && chosen && !finished)
        grp1->setVisible(shown);   // cancelled: the earlier result stays as it was
    if (!ran || !chosen || !finished)
        return;
    const qsizetype count = rows.rowCount();
    // The grid shows rows from the first search that finds any; later searches replace them, even
    // with none.
    if (count > 0 || m_gridBound) {
        // The rows are moved into the same model every time, so setModel is called only the first
        // time.
        m_model->setTable(std::move(rows));
        if (!m_gridBound)
            dbgrd1->setModel(m_model);
        m_gridBound = true;
        AutoSizeGridColumns(dbgrd1);
        // Selecting the first row is skipped on an empty result, since index(0, 0) would not be
        // valid.
        if (count > 0)
            dbgrd1->setCurrentIndex(m_model->index(0, 0));
    }
    lblNumRecords->setText(QString::number(count));
    grp1->show();
}

// m_gridBound stays false until a search has found rows. For example, after searches that each
// found nothing there is no model, and the user sees this message instead.
void TCountySearch::btnExportClick() {
    if (!m_gridBound) {
        CenteredMessageDialog(this, QStringLiteral("Nothing to export"), MsgKind::Information, MsgButton::Ok);
        return;
    }
    const QString file = PromptSaveFileName(this, QStringLiteral("Save As"), QString(), QString(), false);
    // An empty name means the save dialog was cancelled.
    if (file.isEmpty())
        return;
    bool finished = false;
    // "Export Complete" appears only if no error was reported and ExportGridToCSV returned true.
    if (!reportErrors([&] { finished = ExportGridToCSV(dbgrd1, file); }) || !finished)
        return;
    CenteredMessageDialog(this, QStringLiteral("Export Complete"), MsgKind::Information, MsgButton::Ok);
}

void TCountySearch::dbgrd1TitleClick(int column) {
    if (m_gridBound)
        reportErrors([&] { sortGridOnTitleClick(dbgrd1, column, SortAscending); });
}
