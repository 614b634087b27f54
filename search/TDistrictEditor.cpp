/*
 * An editor for districts, each kept as a file of county names inside a folder for its state.
 * Choosing a state loads that state's counties from the zip-code database and the names of its
 * districts. Choosing a district reads its file into the right-hand list. Double clicks add or
 * remove counties and set DistrictChanged. Unsaved changes are written before another district is
 * opened, on Update, and when the dialog closes. The text encoding read from a file is kept in
 * m_encoding and used when that file is written back; new districts are UTF-8.
 */
#include "search/TDistrictEditor.h"

#include "core/ZipCodes.h"
#include "core/Paths.h"
#include "search/CountyDateSql.h"
#include "ui/ErrorApplication.h"
#include "ui/GridHelpers.h"
#include "ui/MessageDialog.h"
#include "ui/WindowLook.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TDistrictEditor::TDistrictEditor(const TAppContext& context, QWidget* owner)
    : QDialog(owner), m_ctx(context) {
    setObjectName(QStringLiteral("DistrictEditor"));
    setWindowTitle(QStringLiteral("District Editor"));
    buildUi();
    setFixedSize(585, 489);
    FormCreate();
}

void TDistrictEditor::buildUi() {
    // The pointer is taken by reference so the lambda can store the new button in the member it
    // names.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption) { b = clickButton(this, name, caption); };
    cboState = new QComboBox(this);
    cboState->setObjectName(QStringLiteral("cboState"));
    cboState->setMinimumWidth(80);
    cboDistrict = new QComboBox(this);
    cboDistrict->setObjectName(QStringLiteral("cboDistrict"));
    cboDistrict->setMinimumWidth(170);
    auto* lblState = new QLabel(QStringLiteral("Select State"), this);
    lblState->setBuddy(cboState);
    auto* lblDistrict = new QLabel(QStringLiteral("Select District"), this);
    lblDistrict->setBuddy(cboDistrict);
    button(bntNew, "bntNew", QStringLiteral("New District"));
    button(btnHelp, "btnHelp", QStringLiteral("Help"));
    button(btnUpdate, "btnUpdate", QStringLiteral("Update"));
    button(btnDismiss, "btnDismiss", QStringLiteral("Dismiss"));

    lbCounty = new QListWidget(this);
    lbCounty->setObjectName(QStringLiteral("lbCounty"));
    lbCounty->setAccessibleName(QStringLiteral("Counties of the state"));
    lbDistrict = new QListWidget(this);
    lbDistrict->setObjectName(QStringLiteral("lbDistrict"));
    lbDistrict->setAccessibleName(QStringLiteral("Counties of the district"));
    // With single selection, the double-click handlers act on the one current item or row.
    for (QListWidget* list : {lbCounty, lbDistrict})
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* noteAdd = new QLabel(QStringLiteral("Double click county name to add to district List"), this);
    noteAdd->setWordWrap(true);
    noteAdd->setBuddy(lbCounty);
    auto* noteRemove = new QLabel(QStringLiteral("Double click county name  to Remove district"), this);
    noteRemove->setWordWrap(true);
    noteRemove->setBuddy(lbDistrict);

    auto* top = new QGridLayout;
    top->addWidget(lblState, 0, 0);
    top->addWidget(cboState, 1, 0);
    top->addWidget(lblDistrict, 0, 1);
    top->addWidget(cboDistrict, 1, 1);
    top->addWidget(bntNew, 0, 2);
    top->addWidget(btnHelp, 0, 3);
    top->addWidget(btnUpdate, 1, 2);
    top->addWidget(btnDismiss, 1, 3);
    top->setColumnStretch(1, 1);

    auto* lists = new QGridLayout;
    lists->addWidget(lbCounty, 0, 0);
    lists->addWidget(lbDistrict, 0, 1);
    lists->addWidget(noteAdd, 1, 0);
    lists->addWidget(noteRemove, 1, 1);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(1, 1);
    lists->setRowStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);

    connect(cboState, &QComboBox::activated, this, [this] { cboStateSelect(); });
    connect(cboDistrict, &QComboBox::activated, this, [this] { cboDistrictSelect(); });
    connect(lbCounty, &QListWidget::itemDoubleClicked, this, [this] { lbCountyDblClick(); });
    connect(lbDistrict, &QListWidget::itemDoubleClicked, this, [this] { lbDistrictDblClick(); });
    connect(bntNew, &QPushButton::clicked, this, [this] { bntNewClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnDismiss, &QPushButton::clicked, this, [this] { btnDismissClick(); });
}

void TDistrictEditor::FormCreate() {
    cboState->addItems(m_ctx.App.StateList);
    // Index -1 leaves no state selected, so LoadStateLists returns early until one is chosen.
    cboState->setCurrentIndex(-1);
}

// Returns the county names in the order the list shows them, which is the order writeDistrict
// saves them in.
QStringList TDistrictEditor::listedCounties() const {
    QStringList out;
    for (int i = 0; i < lbDistrict->count(); ++i)
        out << lbDistrict->item(i)->text();
    return out;
}

void TDistrictEditor::showDistrict(const QStringList& counties) {
    lbDistrict->clear();
    lbDistrict->addItems(counties);
}

void TDistrictEditor::cboStateSelect() {
    reportErrors([this] { LoadStateLists(); });
}

void TDistrictEditor::LoadStateLists() {
    const QString code = cboState->currentText();
    // An empty state code leaves both lists and StateFolder untouched.
    if (code.isEmpty())
        return;
    // StateFolder is set before the lists are filled; cboDistrictSelect and bntNewClick do nothing
    // while it is empty.
    StateFolder = districtStateFolder(m_ctx.App.DistrictsPath, code);
    lbCounty->clear();
    lbCounty->addItems(stateCounties(m_ctx.DM.Zipdb, code));
    cboDistrict->clear();
    cboDistrict->addItems(districtNames(StateFolder));
    cboDistrict->setCurrentIndex(-1);
    // The district shown stays current (and the target of Update) until another is chosen.
}

bool TDistrictEditor::writeDistrict() {
    if (DistrictFile.isEmpty())
        return true;   // no district chosen or created: nothing to write to
    // On failure the list stays as it is, still marked changed, so it can be written again.
    if (!reportErrors([this] { writeDistrictFile(DistrictFile, listedCounties(), m_encoding); }))
        return false;
    // Cleared only after a successful write.
    DistrictChanged = false;
    return true;
}

void TDistrictEditor::cboDistrictSelect() {
    const QString name = cboDistrict->currentText();
    // Puts the combo back on the district still open, if its file lies in the current state
    // folder, and otherwise shows no choice. This keeps the combo from showing a district whose
    // file failed to open.
    auto showCurrentChoice = [this] {
        const QFileInfo current(DistrictFile);
        const bool here = !DistrictFile.isEmpty() && current.path() == StateFolder;
        cboDistrict->setCurrentIndex(here ? cboDistrict->findText(current.fileName(), Qt::MatchExactly) : -1);
    };
    if (name.isEmpty() || StateFolder.isEmpty())
        return;
    // Unsaved edits are written before switching. If that write fails, the switch is refused and
    // the edited list stays on screen.
    if (DistrictChanged && !writeDistrict()) {
        showCurrentChoice();
        return;
    }
    const QString path = districtFilePath(StateFolder, name);
    DistrictList district;
    // A failed read leaves DistrictFile, the encoding and the list as they were.
    if (!reportErrors([&] { district = readDistrictFile(path); })) {
        showCurrentChoice();
        return;
    }
    // The new district becomes current only after its file has been read.
    DistrictFile = path;
    m_encoding = district.encoding;
    showDistrict(district.counties);
    DistrictChanged = false;
}

void TDistrictEditor::lbCountyDblClick() {
    const QListWidgetItem* item = lbCounty->currentItem();
    if (!item)
        return;
    const QString county = item->text();
    // Duplicates are found ignoring case, so "Travis" is not added when "TRAVIS" is already
    // listed, and the district is then not marked changed.
    for (int i = 0; i < lbDistrict->count(); ++i)
        if (lbDistrict->item(i)->text().compare(county, Qt::CaseInsensitive) == 0)
            return;
    lbDistrict->addItem(county);
    DistrictChanged = true;
}

void TDistrictEditor::lbDistrictDblClick() {
    const int row = lbDistrict->currentRow();
    if (row >= 0)
        delete lbDistrict->takeItem(row);
    // The district is marked changed even when no row was current and nothing was removed.
    DistrictChanged = true;
}

void TDistrictEditor::bntNewClick() {
    // The checks run in order: a state is chosen, a name is entered, the name is valid, no file
    // has that name yet, then the file is created.
    if (StateFolder.isEmpty()) {
        CenteredMessageDialog(this, QStringLiteral("Choose a state first"), MsgKind::Warning, MsgButton::Ok);
        return;
    }
    QString name;
    if (!InputQuery(this, QStringLiteral("District Name"), QStringLiteral("Enter a name for the District"), name))
        return;
    if (!isValidDistrictName(name)) {
        CenteredMessageDialog(this, QStringLiteral("That name is invalid, try again"), MsgKind::Error, MsgButton::Ok);
        return;
    }
    const QString path = districtFilePath(StateFolder, name);
    if (QFileInfo::exists(path)) {
        CenteredMessageDialog(this, QStringLiteral("That name already in use, try again"), MsgKind::Error, MsgButton::Ok);
        return;
    }
    if (!reportErrors([&] { createEmptyDistrict(path); }))
        return;
    // Changes to the district shown before are dropped, as a new district starts empty.
    lbDistrict->clear();
    DistrictFile = path;
    // A new file is written back as UTF-8, whatever encoding the district shown before had.
    m_encoding = TextEncoding::Utf8;
    DistrictChanged = false;
    cboDistrict->clear();
    // The names are reloaded so the new district appears. The combo is then left with no choice,
    // although DistrictFile already points at the new file.
    reportErrors([this] { cboDistrict->addItems(districtNames(StateFolder)); });
    cboDistrict->setCurrentIndex(-1);
}

void TDistrictEditor::btnUpdateClick() {
    if (DistrictFile.isEmpty()) {
        CenteredMessageDialog(this, QStringLiteral("Choose or create a district first"), MsgKind::Warning, MsgButton::Ok);
        return;
    }
    // Writes even when nothing has changed since the last save.
    writeDistrict();
}

void TDistrictEditor::btnDismissClick() { close(); }

void TDistrictEditor::btnHelpClick() {
    // The help page is looked up with findShippedFile and opened with OpenDocument; any error is
    // reported by reportErrors.
    reportErrors([] { OpenDocument(findShippedFile(QStringLiteral("DistrictHelp.htm"))); });
}

// Dismiss, the window's close button and Escape all reach this method through QDialog's reject. If
// a pending write fails and the answer is not Yes, returning without calling QDialog::done keeps
// the dialog open with its changes.
void TDistrictEditor::done(int result) {
    if (DistrictChanged && !writeDistrict()) {
        const MsgButton answer = CenteredMessageDialog(
            this, QStringLiteral("The changes to the district were not saved. Close anyway and lose them?"),
            MsgKind::Confirmation, MsgButton::Yes | MsgButton::No);
        if (answer != MsgButton::Yes)
            return;
    }
    QDialog::done(result);
}
