// The search prompt and the result table window, offscreen; modal windows are driven by name.
#include "SearchTests.h"

#include "core/AppContext.h"
#include "search/TfrmQuery.h"
#include "search/TTableResults.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WidgetLookup.h"
#include "ui/GridHelpers.h"
#include "ui/ResultModel.h"

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a window receives from the main window, over the fixture databases.
struct Context {
    // Member initializers run in declaration order, so dm is built before settings, and the body
    // opens the licence database on the fixture file only after every member exists; settings
    // reads the program's config file from programDataPath().
    Context() : settings(programDataPath() + QStringLiteral("Quillmarsh.cfg")) { dm.condb.open(searchDatabaseFile()); }
    // Packs the five members into the TAppContext each window's constructor takes. Every test
    // declares its Context before its window, so locals are destroyed in reverse order and the
    // Context outlives the window built from it.
    TAppContext get() { return TAppContext{dm, settings, props, values, services}; }
    TDM dm;
    TSettings settings;
    TGlobalProps props;
    TAppValues values;
    ServiceConfig services;
};

// Wraps literal SQL with SearchSql::plain, so a test can hand ShowDialog a fixed query instead of
// one built from search fields.
SearchSql plainSql(const QString& sql) { return SearchSql::plain(sql); }

// Four amateur rows whose cities fix the expected sort orders below: W1AW is in Newington, K7ABC
// and N0EXP share Tucson, and KB1BOX sorts between the two. The Tucson tie shows whether a sort
// keeps the previous order.
const QString kFourCalls = QStringLiteral(
    "select call_sign, city from fcc_en where service='AMAT' and call_sign in ('W1AW','K7ABC','N0EXP','KB1BOX')");

// Clicks the middle of one header section, the way a user sorts. The point is in viewport
// coordinates, so the section's viewport position plus half its width is used, at half the
// header's height.
void clickTitle(QWidget* window, int column) {
    QHeaderView* h = child<QTableView>(*window, "dbgrd1")->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
}

// Collects one column's display texts from top to bottom, so a test sees the order the grid shows
// after sorting. The grid's model must be a ResultModel, because displayText is read from it
// directly.
QStringList column(QWidget* window, int c) {
    const auto* model = qobject_cast<const ResultModel*>(child<QTableView>(*window, "dbgrd1")->model());
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->displayText(r, c);
    return out;
}

// Presses the window's Dismiss button, which ends the modal loop ShowDialog runs;
// countTitlesAndDismiss expects ShowDialog to return 2 afterwards.
void dismiss(QWidget* window) { QTest::mouseClick(child<QPushButton>(*window, "btnDismiss"), Qt::LeftButton); }

// Returns a marker text when the file cannot be opened, so a missing file fails a comparison
// instead of reading as empty content.
QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// SortAscending is static, so every TTableResults shares it. Each header click flips it, whichever
// column is clicked, and a new window starts from the value the last window left.
void TestSearchWindows::sortFlagAlternatesAcrossColumnsAndWindows() {
    QCOMPARE(TTableResults::SortAscending, false);   // as the program starts
    Context ctx;
    QStringList seen;
    {
        // The window is scoped in braces, so it is destroyed before the second window is built and
        // only the static flag carries over.
        TTableResults first(ctx.get(), nullptr);
        // driveModals runs the call that opens the modal window and hands each window whose object
        // name matches to its handler. It returns the names that never appeared, so an empty list
        // means the window showed.
        const QStringList pending = driveModals([&] { first.ShowDialog(plainSql(kFourCalls)); },
                                                {{"TableResults", [&](QWidget* w) {
                                                      clickTitle(w, 1);   // ascending
                                                      seen << column(w, 0).join(',');
                                                      // Flag true to false: a click on another column
                                                      // still reads the shared flag, so call signs come
                                                      // out descending: W1AW, N0EXP, KB1BOX, K7ABC.
                                                      clickTitle(w, 0);   // descending, another column
                                                      seen << column(w, 0).join(',');
                                                      clickTitle(w, 1);   // ascending again: ties keep their last order
                                                      // The third list shows the sort is stable: within
                                                      // Tucson, N0EXP now comes before K7ABC because the
                                                      // previous sort put it first.
                                                      seen << column(w, 0).join(',');
                                                      // Records the current row after the three sorts; the
                                                      // expected value is 0, the first row.
                                                      seen << QString::number(child<QTableView>(*w, "dbgrd1")->currentIndex().row());
                                                      dismiss(w);
                                                  }}});
        // Empty means the TableResults window did appear and its handler ran.
        QVERIFY(pending.isEmpty());
    }
    {
        // The three clicks above left the shared flag true, so this window's first click sorts
        // descending by city: the two Tucson rows come first, in query order, then KB1BOX, then
        // W1AW.
        TTableResults second(ctx.get(), nullptr);
        const QStringList pending = driveModals([&] { second.ShowDialog(plainSql(kFourCalls)); },
                                                {{"TableResults", [&](QWidget* w) {
                                                      clickTitle(w, 1);   // the flag goes on: descending
                                                      seen << column(w, 0).join(',');
                                                      dismiss(w);
                                                  }}});
        QVERIFY(pending.isEmpty());
    }
    // The five entries are, in order: the first window's three orders, its current row, and the
    // second window's order.
    QCOMPARE(seen, QStringList({"W1AW,KB1BOX,K7ABC,N0EXP", "W1AW,N0EXP,KB1BOX,K7ABC", "W1AW,KB1BOX,N0EXP,K7ABC", "0",
                                "K7ABC,N0EXP,KB1BOX,W1AW"}));
    // Four clicks in all flip the flag from false back to false, so the flag ends as it started.
    QCOMPARE(TTableResults::SortAscending, false);
}

// A one-row search: checks the counter, title, hint, button text, the fixed size and the column
// widths. Dismiss then makes ShowDialog return 2 and hides the window.
void TestSearchWindows::countTitlesAndDismiss() {
    Context ctx;
    TTableResults window(ctx.get(), nullptr);
    // The caller sets the title before ShowDialog, and the window keeps it; the leading blank is
    // part of the compared text.
    window.setWindowTitle(QStringLiteral(" Zipcode Search Result"));
    int result = -1;
    const QStringList pending = driveModals(
        [&] { result = window.ShowDialog(usSearchSql(UsSearchField::LastName, true, true, QStringLiteral("carter"))); },
        {{"TableResults", [&](QWidget* w) {
              // lblRecords reports how many rows the query returned; in the fixture, only N0EXP
              // has the last name carter.
              QCOMPARE(child<QLabel>(*w, "lblRecords")->text(), QStringLiteral("Total Records: 1"));
              QCOMPARE(w->windowTitle(), QStringLiteral(" Zipcode Search Result"));
              QLabel* hint = child<QLabel>(*w, "Label1");
              QCOMPARE(hint->text(), QStringLiteral("Click on column header name to sort"));
              QVERIFY(hint->font().bold());
              QCOMPARE(child<QPushButton>(*w, "btnExport")->text(), QStringLiteral("Export"));
              // Minimum and maximum size are equal, so the window cannot be resized.
              QCOMPARE(w->size(), QSize(814, 461));
              QCOMPARE(w->minimumSize(), w->maximumSize());
              QTableView* grid = child<QTableView>(*w, "dbgrd1");
              // The headers are the query's own column names: the first is call_sign, and column
              // 17 is last_action_date.
              QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("call_sign"));
              QCOMPARE(grid->model()->headerData(17, Qt::Horizontal).toString(), QStringLiteral("last_action_date"));
              QCOMPARE(column(w, 0), QStringList{"N0EXP"});
              QCOMPARE(grid->currentIndex().row(), 0);
              // Each column is as wide as its widest text plus 10 pixels. Header text is measured
              // in the header's font and cells in the grid's font. With one row, a 60 px title and
              // a 45 px cell give 70.
              const QFontMetrics fm(grid->font()), hfm(grid->horizontalHeader()->font());
              for (int c = 0; c < grid->model()->columnCount(); ++c) {
                  const int title = hfm.horizontalAdvance(grid->model()->headerData(c, Qt::Horizontal).toString());
                  const int cell = fm.horizontalAdvance(grid->model()->index(0, c).data().toString());
                  QCOMPARE(grid->columnWidth(c), std::max(title, cell) + 10);
              }
              dismiss(w);
          }}});
    QVERIFY(pending.isEmpty());
    QCOMPARE(result, 2);
    QVERIFY(!window.isVisible());
}

// AutoSizeGridColumns must give exactly the widths a serial scan of every cell gives, header
// included, even when the widest text occurs in a single row out of 70000.
void TestSearchWindows::columnWidthsMatchMeasuringEveryCell() {
    // More rows than the estimate's threads start at, with texts of every width.
    QVector<QVariantList> rows;
    // A mix of narrow letters, wide letters, digits, punctuation, a blank and accented letters, so
    // the texts' widths differ even when their lengths match.
    const QString letters = QStringLiteral("iIlWMmw0._ Ëé-'");
    // Column text cycles through lengths 1 to 13. Column digits is always five digits. Column n is
    // null on every third row, e.g. rows 0 and 3, and i*0.5 otherwise, e.g. 0.5 on row 1. Column c
    // is mostly runs of i.
    for (int i = 0; i < 70000; ++i) {
        QString a, b;
        for (int k = 0; k < 1 + i % 13; ++k)
            a += letters.at((i * 7 + k * 3) % letters.size());
        // Each of the five digits comes from i divided by 1 to 5, taken modulo 10; for i = 123
        // that gives 3, 1, 1, 0, 4.
        for (int k = 0; k < 5; ++k)
            b += QChar(u'0' + (i / (k + 1)) % 10);
        // The widest texts are the short ones: few wide letters, or characters beyond Latin-1,
        // among long runs of narrow ones.
        const QString c = i == 4321 ? QStringLiteral("中文字") : i % 1000 == 7 ? QStringLiteral("WMW") : QString(1 + i % 17, u'i');
        // A null QVariant in column n checks that empty display texts are measured without error
        // and leave the header as the widest text.
        rows.push_back({a, b, i % 3 == 0 ? QVariant() : QVariant(i * 0.5), c});
    }
    ResultModel model;
    model.setRows({QStringLiteral("text"), QStringLiteral("digits"), QStringLiteral("n"), QStringLiteral("c")}, rows);
    QTableView grid;
    grid.setModel(&model);
    // Sizes the columns the way the result window does, then every cell is measured again serially
    // for comparison.
    AutoSizeGridColumns(&grid);
    const QFontMetrics fm(grid.font()), hfm(grid.horizontalHeader()->font());
    for (int c = 0; c < 4; ++c) {
        int widest = hfm.horizontalAdvance(model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model.rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(model.displayText(r, c)));
        // Must equal widest + 10, the same rule countTitlesAndDismiss checks on a single row.
        QCOMPARE(grid.columnWidth(c), widest + 10);
    }
}

// A search with no matching rows makes ShowDialog return 0 at once. It shows one Information
// message with only OK and never opens the result window.
void TestSearchWindows::noRowsNoWindow() {
    Context ctx;
    // Records the text, kind and buttons of each message box shown while it lives, and answers
    // them, so nothing blocks the offscreen run.
    ScopedDialogAnswers answers;
    TTableResults window(ctx.get(), nullptr);
    const QStringList pending = driveModals(
        [&] { QCOMPARE(window.ShowDialog(usSearchSql(UsSearchField::ZipCode, true, true, QStringLiteral("00000"))), 0); },
        {{"TableResults", [](QWidget* w) { w->close(); }}});
    // The handler would close the window if it appeared; its name still pending proves the window
    // never showed.
    QCOMPARE(pending, QStringList{"TableResults"});   // it never showed
    QCOMPARE(answers.texts(), QStringList{"No records found"});
    QCOMPARE(answers.messages.first().kind, MsgKind::Information);
    QCOMPARE(answers.messages.first().buttons, MsgButtons(MsgButton::Ok));
}

// A query naming a column that does not exist makes ShowDialog throw a std::exception whose text
// names the column. No window and no message box appear, so reporting the error is left to the
// caller.
void TestSearchWindows::databaseErrorOpensNothing() {
    Context ctx;
    ScopedDialogAnswers answers;
    TTableResults window(ctx.get(), nullptr);
    bool threw = false;
    const QStringList pending = driveModals(
        [&] {
            try {
                window.ShowDialog(plainSql(QStringLiteral("select no_such_column from fcc_en")));
            } catch (const std::exception& e) {
                // threw becomes true only when the message names the bad column, so an exception
                // for some other reason fails the test too.
                threw = QString::fromUtf8(e.what()).contains(QStringLiteral("no_such_column"));
            }
        },
        {{"TableResults", [](QWidget* w) { w->close(); }}});
    QVERIFY(threw);
    QCOMPARE(pending, QStringList{"TableResults"});
    QVERIFY(answers.messages.isEmpty());
}

// Writes the grid in its displayed order to the file the save dialog returns. The file has a
// quoted header row, every field quoted, embedded quotes doubled, null as an empty field, and CRLF
// line ends.
void TestSearchWindows::exportFormatFollowsSortOrder() {
    Context ctx;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    ScopedDialogAnswers answers;
    // fileAnswers queues the paths the save dialog returns, one per export; there is one here.
    answers.fileAnswers << file;
    TTableResults window(ctx.get(), nullptr);
    int currentAfter = -1;
    driveModals([&] {
        window.ShowDialog(plainSql(QStringLiteral(
            "select call_sign, city, case call_sign when 'W1AW' then '\"A\"' when 'K7ABC' then null else last_name end as note "
            "from fcc_en where service='AMAT' and call_sign in ('W1AW','K7ABC','N0EXP')")));
    },
                {{"TableResults", [&](QWidget* w) {
                      // Descending by city, whatever the shared flag says now.
                      clickTitle(w, 1);
                      // After one click the flag shows which way the grid sorted; true means
                      // ascending, so a second click makes the order descending.
                      if (TTableResults::SortAscending)
                          clickTitle(w, 1);
                      QTableView* grid = child<QTableView>(*w, "dbgrd1");
                      // Puts the current cell on row 1, column 2 before exporting, to see whether
                      // the export moves it.
                      grid->setCurrentIndex(grid->model()->index(1, 2));
                      QTest::mouseClick(child<QPushButton>(*w, "btnExport"), Qt::LeftButton);
                      currentAfter = grid->currentIndex().row();
                      dismiss(w);
                  }}});
    // Descending by city puts the two Tucson rows before Newington, with K7ABC before N0EXP as the
    // query gave them. K7ABC's null note becomes "", and W1AW's "A" becomes """A""" because each
    // quote is doubled.
    QCOMPARE(readAll(file), QByteArray("\"call_sign\",\"city\",\"note\"\r\n"
                                       "\"K7ABC\",\"Tucson\",\"\"\r\n"
                                       "\"N0EXP\",\"Tucson\",\"Carter\"\r\n"
                                       "\"W1AW\",\"Newington\",\"\"\"A\"\"\"\r\n"));
    // The export walks every row without moving the user's current row.
    QCOMPARE(currentAfter, 1);
    QCOMPARE(answers.texts(), QStringList{"Export Complete"});
    QCOMPARE(answers.messages.first().kind, MsgKind::Information);
}

// An existing file brings up a Warning with Yes and No. No leaves the file untouched, Yes
// overwrites it, and a file dialog that returns nothing produces no message at all.
void TestSearchWindows::overwriteAnsweredNoKeepsFile() {
    Context ctx;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The old content is written and the file closed when the braces end, before any export
        // runs.
        f.write("keep me\n");
    }
    ScopedDialogAnswers answers(MsgButton::No);
    // Two paths for two exports; the third export finds the queue empty, which stands for a
    // cancelled file dialog.
    answers.fileAnswers << file << file;
    TTableResults window(ctx.get(), nullptr);
    QByteArray afterNo, afterYes;
    driveModals([&] { window.ShowDialog(plainSql(kFourCalls)); },
                {{"TableResults", [&](QWidget* w) {
                      auto* exportButton = child<QPushButton>(*w, "btnExport");
                      QTest::mouseClick(exportButton, Qt::LeftButton);
                      afterNo = readAll(file);
                      // The answer is read when each message appears, so changing it between
                      // clicks makes the second prompt answered Yes.
                      answers.answer = MsgButton::Yes;
                      QTest::mouseClick(exportButton, Qt::LeftButton);
                      afterYes = readAll(file);
                      QTest::mouseClick(exportButton, Qt::LeftButton);   // the file dialog cancelled
                      dismiss(w);
                  }}});
    QCOMPARE(afterNo, QByteArray("keep me\n"));
    // kFourCalls selects two columns, so the overwritten file starts with their two quoted names.
    QVERIFY(afterYes.startsWith("\"call_sign\",\"city\"\r\n"));
    // Three messages: two prompts and one completion. Nothing follows the No, and nothing comes
    // for the cancelled third export.
    QCOMPARE(answers.texts(), QStringList({"Filename exists, Overwrite?", "Filename exists, Overwrite?", "Export Complete"}));
    QCOMPARE(answers.messages.first().kind, MsgKind::Warning);
    QCOMPARE(answers.messages.first().buttons, MsgButton::Yes | MsgButton::No);
}

// A path inside a folder that does not exist: the export shows one Error whose text starts with
// the quoted path and goes on with a reason. No file is created, and the window stays open.
void TestSearchWindows::unwritablePathIsReportedAndWindowStays() {
    Context ctx;
    const QString file = QStringLiteral("/nonexistent-quillmarsh-folder/out.csv");
    ScopedDialogAnswers answers;
    answers.fileAnswers << file;
    TTableResults window(ctx.get(), nullptr);
    bool stillOpen = false;
    driveModals([&] { window.ShowDialog(plainSql(kFourCalls)); },
                {{"TableResults", [&](QWidget* w) {
                      QTest::mouseClick(child<QPushButton>(*w, "btnExport"), Qt::LeftButton);
                      stillOpen = w->isVisible();
                      dismiss(w);
                  }}});
    QVERIFY(stillOpen);
    QCOMPARE(answers.messages.size(), 1);
    QCOMPARE(answers.messages.first().kind, MsgKind::Error);
    // The second argument prints the actual message text when the prefix check fails.
    QVERIFY2(answers.messages.first().text.startsWith(QStringLiteral("Cannot write \"%1\": ").arg(file)), qPrintable(answers.messages.first().text));
    QVERIFY(answers.messages.first().text.size() > file.size() + 20);   // the reason follows the name
    QVERIFY(!QFile::exists(file));
}

// Before showing, the prompt reports an empty text and both flags false. OK with the defaults
// returns 1 and sets IsAmat and IsActive from the radio buttons that start checked.
void TestSearchWindows::promptDefaultsAndOk() {
    TfrmQuery query(nullptr);
    QCOMPARE(query.SearchResult(), QString());
    QVERIFY(!query.IsAmat());
    QVERIFY(!query.IsActive());
    int result = -1;
    const QString prompt = QStringLiteral("Enter a zipcode with wildcards as necessary.");
    driveModals([&] { result = query.ShowDialog(prompt); },
                {{"frmQuery", [&](QWidget* w) {
                      QLabel* label = child<QLabel>(*w, "Label1");
                      QCOMPARE(label->text(), prompt);
                      QVERIFY(label->wordWrap());
                      // The label is the search box's buddy, so its mnemonic moves focus to the
                      // box.
                      QCOMPARE(label->buddy(), child<QLineEdit>(*w, "edtSearch"));
                      QCOMPARE(w->windowTitle(), QString());
                      QCOMPARE(w->size(), QSize(440, 224));
                      QCOMPARE(child<QRadioButton>(*w, "rbAmat")->text(), QStringLiteral("Amatuer"));
                      QVERIFY(child<QRadioButton>(*w, "rbAmat")->isChecked());
                      QCOMPARE(child<QRadioButton>(*w, "rbNotActive")->text(), QStringLiteral("Non-Active"));
                      QVERIFY(child<QRadioButton>(*w, "rbActive")->isChecked());
                      // rbGMRS lives inside GroupBox1; promptKeepsTypedTextAndChoices hides the
                      // buttons and expects this box to stay visible.
                      QCOMPARE(child<QRadioButton>(*w, "rbGMRS")->parentWidget(), child<QGroupBox>(*w, "GroupBox1"));
                      QVERIFY(child<QLineEdit>(*w, "edtSearch")->text().isEmpty());
                      QTest::mouseClick(child<QPushButton>(*w, "btnOK"), Qt::LeftButton);
                  }}});
    // Before showing and after OK, the flags differ, and after Cancel IsAmat stays false
    // (promptCancelEnterEscape). So the text and the flags are taken from the controls only when
    // OK closes the prompt.
    QCOMPARE(result, 1);
    QCOMPARE(query.SearchResult(), QString());
    QVERIFY(query.IsAmat());
    QVERIFY(query.IsActive());
}

// hideServiceButtons hides the service radio buttons but leaves their group box visible. The typed
// text comes back exactly, blanks included, and the chosen buttons set both flags false.
void TestSearchWindows::promptKeepsTypedTextAndChoices() {
    TfrmQuery query(nullptr);
    query.hideServiceButtons();
    bool frameStays = false, buttonsHidden = false;
    driveModals([&] { query.ShowDialog(QStringLiteral("x")); },
                {{"frmQuery", [&](QWidget* w) {
                      buttonsHidden = !child<QRadioButton>(*w, "rbAmat")->isVisible() && !child<QRadioButton>(*w, "rbGMRS")->isVisible();
                      frameStays = child<QGroupBox>(*w, "GroupBox1")->isVisible();
                      QTest::keyClicks(child<QLineEdit>(*w, "edtSearch"), QStringLiteral("  van Dyke  "));
                      // setChecked works on a hidden button, so GMRS is chosen even with the
                      // service row hidden, which makes IsAmat false.
                      child<QRadioButton>(*w, "rbGMRS")->setChecked(true);
                      QTest::mouseClick(child<QRadioButton>(*w, "rbNotActive"), Qt::LeftButton);
                      QTest::mouseClick(child<QPushButton>(*w, "btnOK"), Qt::LeftButton);
                  }}});
    QVERIFY(buttonsHidden);
    QVERIFY(frameStays);
    QCOMPARE(query.SearchResult(), QStringLiteral("  van Dyke  "));
    QVERIFY(!query.IsAmat());
    QVERIFY(!query.IsActive());
}

// Return, Enter and Escape, typed into the box or sent to the window, all leave the prompt open;
// neither button is default or auto-default. Only Cancel closes it, returning 2 with no text and
// IsAmat false.
void TestSearchWindows::promptCancelEnterEscape() {
    TfrmQuery query(nullptr);
    int result = -1;
    bool openAfterKeys = false;
    driveModals([&] { result = query.ShowDialog(QStringLiteral("x")); },
                {{"frmQuery", [&](QWidget* w) {
                      auto* edit = child<QLineEdit>(*w, "edtSearch");
                      QTest::keyClicks(edit, QStringLiteral("Smith"));
                      QTest::keyClick(edit, Qt::Key_Return);
                      QTest::keyClick(edit, Qt::Key_Enter);
                      QTest::keyClick(edit, Qt::Key_Escape);
                      QTest::keyClick(w, Qt::Key_Escape);
                      openAfterKeys = w->isVisible();
                      for (const char* name : {"btnOK", "btnCancel"})
                          QVERIFY(!child<QPushButton>(*w, name)->autoDefault() && !child<QPushButton>(*w, name)->isDefault());
                      QTest::mouseClick(child<QPushButton>(*w, "btnCancel"), Qt::LeftButton);
                  }}});
    QVERIFY(openAfterKeys);
    QCOMPARE(result, 2);
    // Smith was typed, but Cancel discards it, so SearchResult stays empty.
    QCOMPARE(query.SearchResult(), QString());
    QVERIFY(!query.IsAmat());

    // Closed by the title bar: cancel as well.
    TfrmQuery other(nullptr);
    // Closing from the title bar ends ShowDialog with 2, the same result Cancel gives.
    driveModals([&] { result = other.ShowDialog(QStringLiteral("x")); }, {{"frmQuery", [](QWidget* w) { w->close(); }}});
    QCOMPARE(result, 2);
}
