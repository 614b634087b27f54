// The setup dialog offscreen: what it shows when it opens, F2 both ways, F3 through the input box,
// OK storing the values only after both coordinates and the port passed their check, Cancel
// storing nothing; and, through the main window's menu, the sun panel and the record display
// following the stored station after the dialog closes either way, and the look-up service for
// other programs following its check box and port (a port in use told in the status bar).
#include "app/Main.h"
#include "core/Settings.h"
#include "setup/StationSetup.h"
#include "setup/TfrmSetup.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/ImportSteps.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WidgetLookup.h"
#include "ui/ErrorApplication.h"
#include "ui/MessageDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Returns the marker "<no file>" when the file cannot be opened. Because init removes the settings
// file before each test, comparing against the marker proves that nothing was stored.
QByteArray fileText(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

// Writes the bytes exactly as given, so a test controls the settings text the dialog reads. The
// current test fails if the file cannot be opened for writing.
void writeText(const QString& name, const QByteArray& text) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Drives the setup dialog directly, over its own data module, settings and property objects. init
// gives each test a fresh data module and settings object with no settings file behind them.
class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithStoredValues_data();
    void opensWithStoredValues();
    void f2BothWays_data();
    void f2BothWays();
    void f3PostalCode_data();
    void f3PostalCode();
    void okStoresFiveValuesCancelNone();
    void okChecksBothCoordinatesFirst_data();
    void okChecksBothCoordinatesFirst();
    void serverPortCheckedBeforeAnyStore_data();
    void serverPortCheckedBeforeAnyStore();

private:
    // Builds a new dialog over the fixture's members on every call. A second call in the same test
    // therefore sees whatever the first dialog stored.
    std::unique_ptr<TfrmSetup> dialog();
    // Looks the line edit up by object name in the current m_dlg, so a dialog must have been built
    // first.
    QLineEdit* box(const char* name) { return child<QLineEdit>(*m_dlg, name); }
    // Lives for the whole class, so programDataPath stays inside this directory for every test.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_cfg;
    // m_dm and m_settings are recreated in init; m_app and m_services are not reset between tests.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TSettings> m_settings;
    TGlobalProps m_props;
    TAppValues m_app;
    ServiceConfig m_services;
    // Reset first in cleanup, so the dialog goes before the settings and data module it was built
    // over.
    std::unique_ptr<TfrmSetup> m_dlg;
};

// The home must be redirected before programDataPath is called. The extra postal rows give F3 a
// lower-case match (T2P) and a code that is stored twice (DUP).
void TestSetup::initTestCase() {
    m_home = std::make_unique<QTemporaryDir>();
    useTemporaryHome(*m_home);
    writeFixtureDatabases(programDataPath());
    Database zipdb;
    zipdb.open(programDataPath() + QStringLiteral("postal.db"));
    zipdb.exec(QStringLiteral("insert into zipcodes(zip,city,state,latitude,longitude,county) values"
                              "('T2P','Calgary','AB',51.0486,-114.0708,''),('DUP','One','XX',1,1,''),('DUP','Two','XX',2,2,'')"));
    m_cfg = programDataPath() + QStringLiteral("Quillmarsh.cfg");
}

void TestSetup::init() {
    // Every test starts with no stored values. The "no settings file: defaults" row and every "<no
    // file>" check rely on this.
    QFile::remove(m_cfg);
    m_dm = std::make_unique<TDM>();
    m_dm->Zipdb.open(programDataPath() + QStringLiteral("postal.db"));
    m_settings = std::make_unique<TSettings>(m_cfg);
    m_props = TGlobalProps();
}

void TestSetup::cleanup() {
    m_dlg.reset();
    m_settings.reset();
    m_dm.reset();
}

std::unique_ptr<TfrmSetup> TestSetup::dialog() {
    return std::make_unique<TfrmSetup>(nullptr, TAppContext{*m_dm, *m_settings, m_props, m_app, m_services});
}

// DisType 1 selects rbKM, and both 2 and 7 select rbNM; when the key is absent, rbSM is selected.
// "32,5" has no '.' under the English locale set in main, so it is shown as text rather than
// parsed.
void TestSetup::opensWithStoredValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("boxes");   // grid, latitude, longitude
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("utc");
    QTest::newRow("no settings file: defaults") << QByteArray() << QStringList{"DM42NF", "32.22917", "-110.875"} << "rbSM" << false;
    QTest::newRow("KM and UTC")
        << QByteArray("[Settings]\nDisType=1\nISUTC=1\nGridSquare=FN31pq\nLatitude=41.5\nLongitude=-72.75\n")
        << QStringList{"FN31pq", "41.5", "-72.75"} << "rbKM" << true;
    QTest::newRow("NM") << QByteArray("[Settings]\nDisType=2\n") << QStringList{"DM42NF", "32.22917", "-110.875"} << "rbNM" << false;
    QTest::newRow("unknown unit reads as NM") << QByteArray("[Settings]\nDisType=7\n") << QStringList{"DM42NF", "32.22917", "-110.875"}
                                              << "rbNM" << false;
    QTest::newRow("a stored latitude that is no number shows as stored")
        << QByteArray("[Settings]\nLatitude=32,5\n") << QStringList{"DM42NF", "32,5", "-110.875"} << "rbSM" << false;
}

void TestSetup::opensWithStoredValues() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, boxes);
    QFETCH(QString, unit);
    QFETCH(bool, utc);
    // An empty column means no file is written. The last check then expects "<no file>", proving
    // that opening the dialog does not create the settings file.
    if (!file.isEmpty())
        writeText(m_cfg, file);
    m_dlg = dialog();
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Setup"));
    QCOMPARE((QStringList{box("edtGridSquare")->text(), box("edtLatitude")->text(), box("edtLongitude")->text()}), boxes);
    QVERIFY(child<QRadioButton>(*m_dlg, unit.toLatin1().constData())->isChecked());
    QCOMPARE(child<QCheckBox>(*m_dlg, "chkUTC")->isChecked(), utc);
    // No row stores ServerPort, so 8888 is expected every time.
    QCOMPARE(box("edtServerPort")->text(), QStringLiteral("8888"));
    QCOMPARE(box("edtGridSquare")->toolTip(), QStringLiteral("Press F2 To Compute Latitude/Longitude"));
    // The file must be byte-for-byte unchanged, because opening the dialog only reads it.
    QCOMPARE(fileText(m_cfg), file.isEmpty() ? QByteArray("<no file>") : file);
}

// Six-decimal output comes from the grid side. "FN31" works as FN31 plus the centre of subsquare
// LL. An invalid grid gives one warning and fills both boxes with zeros. From a coordinate box, a
// leading blank is accepted. An out-of-range or non-numeric coordinate gives one message and
// leaves the grid as it was.
void TestSetup::f2BothWays_data() {
    QTest::addColumn<QString>("keyBox");
    QTest::addColumn<QStringList>("before");   // grid, latitude, longitude
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("messages");
    QTest::newRow("grid to coordinates") << "edtGridSquare" << QStringList{"DM42NF", "", ""}
                                         << QStringList{"DM42NF", "32.229167", "-110.875000"} << 0;
    QTest::newRow("four characters: centre of subsquare LL") << "edtGridSquare" << QStringList{"FN31", "1", "2"}
                                                             << QStringList{"FN31", "41.479167", "-73.041667"} << 0;
    QTest::newRow("invalid grid: warning, what it gave") << "edtGridSquare" << QStringList{"ZZ99ZZ", "1", "2"}
                                                         << QStringList{"ZZ99ZZ", "0.000000", "0.000000"} << 1;
    QTest::newRow("latitude to grid") << "edtLatitude" << QStringList{"", "32.22917", "-110.875"}
                                      << QStringList{"DM42NF", "32.22917", "-110.875"} << 0;
    QTest::newRow("longitude to grid, blanks of %8.6f allowed") << "edtLongitude" << QStringList{"", " 32.22917", "-110.875000"}
                                                                << QStringList{"DM42NF", " 32.22917", "-110.875000"} << 0;
    QTest::newRow("latitude out of range: told, grid kept") << "edtLatitude" << QStringList{"AA00AA", "95", "0"}
                                                            << QStringList{"AA00AA", "95", "0"} << 1;
    QTest::newRow("longitude no number: told, grid kept") << "edtLatitude" << QStringList{"AA00AA", "10", "west"}
                                                          << QStringList{"AA00AA", "10", "west"} << 1;
}

void TestSetup::f2BothWays() {
    QFETCH(QString, keyBox);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, messages);
    m_dlg = dialog();
    box("edtGridSquare")->setText(before.at(0));
    box("edtLatitude")->setText(before.at(1));
    box("edtLongitude")->setText(before.at(2));
    ScopedDialogAnswers answers;
    // The box that receives F2 sets the direction: the grid box computes both coordinates, and
    // either coordinate box computes the grid from both coordinates.
    QTest::keyClick(box(keyBox.toLatin1().constData()), Qt::Key_F2);
    QCOMPARE((QStringList{box("edtGridSquare")->text(), box("edtLatitude")->text(), box("edtLongitude")->text()}), after);
    QCOMPARE(answers.messages.size(), messages);
    // For coordinate-side failures, the message starts with the name of the failing box:
    // "Latitude" for the row holding 95, "Longitude" for "west".
    if (messages > 0 && keyBox != QLatin1String("edtGridSquare"))
        QVERIFY(answers.messages.first().text.startsWith(before.at(1) == QLatin1String("95") ? "Latitude" : "Longitude"));
}

// "t2p" is upper-cased and matches the T2P row. A code stored twice counts as not found. A
// trailing blank is kept, which gives two spaces in the message. In the quote row the whole input
// is upper-cased ("or" becomes "OR") and matched literally, so no row is found. An empty answer
// list cancels the input box, which changes nothing and shows no message.
void TestSetup::f3PostalCode_data() {
    QTest::addColumn<QString>("keyBox");
    QTest::addColumn<QStringList>("answers");   // empty: the input box is cancelled
    QTest::addColumn<QStringList>("after");     // grid, latitude, longitude
    QTest::addColumn<QString>("message");
    const QStringList unchanged{"DM42NF", "32.22917", "-110.875"};
    QTest::newRow("lower case t2p finds T2P") << "edtGridSquare" << QStringList{"t2p"} << QStringList{"DO21XB", "51.0486", "-114.0708"}
                                              << "";
    QTest::newRow("US zip from the latitude box") << "edtLatitude" << QStringList{"06111"}
                                                  << QStringList{"FN31PQ", "41.6869", "-72.7305"} << "";
    QTest::newRow("code twice in the table") << "edtLongitude" << QStringList{"dup"} << unchanged
                                             << "Geographical data for DUP was not found";
    QTest::newRow("unknown code, no trimming") << "edtGridSquare" << QStringList{"85701 "} << unchanged
                                               << "Geographical data for 85701  was not found";
    QTest::newRow("quote is a character") << "edtGridSquare" << QStringList{"85701\" or \"1\"=\"1"} << unchanged
                                          << "Geographical data for 85701\" OR \"1\"=\"1 was not found";
    QTest::newRow("input box cancelled") << "edtGridSquare" << QStringList() << unchanged << "";
}

void TestSetup::f3PostalCode() {
    QFETCH(QString, keyBox);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, after);
    QFETCH(QString, message);
    m_dlg = dialog();
    ScopedDialogAnswers boxes;
    QStringList prompts;
    // recorder keeps the handlers handed back when an empty set is installed. h replaces only
    // input, logging caption, prompt and starting value, then passes the call on to recorder.
    // Installing h after boxes exists keeps boxes' answers in use.
    DialogHandlers recorder = setDialogHandlers({});
    DialogHandlers h = recorder;
    h.input = [&](QWidget* o, const QString& caption, const QString& prompt, QString& value) {
        prompts << caption << prompt << value;
        return recorder.input(o, caption, prompt, value);
    };
    setDialogHandlers(h);
    // Set after the handlers are swapped; an empty list here means the input box is cancelled.
    boxes.inputAnswers = answers;
    QTest::keyClick(box(keyBox.toLatin1().constData()), Qt::Key_F3);
    // Exactly one prompt is raised, and it opens with an empty value, whatever the boxes hold.
    QCOMPARE(prompts, (QStringList{"Request Postal Code",
                                   "Enter your 5 digit US zipcode or the first 3 characters\nof your Canadian postal code", ""}));
    QCOMPARE((QStringList{box("edtGridSquare")->text(), box("edtLatitude")->text(), box("edtLongitude")->text()}), after);
    QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // F3 alone never writes settings, whether or not a code was found.
    QCOMPARE(fileText(m_cfg), QByteArray("<no file>"));
}

void TestSetup::okStoresFiveValuesCancelNone() {
    ScopedDialogAnswers answers;
    // Cancel after F2 and F3 stores nothing.
    m_dlg = dialog();
    // The F3 answer fills the boxes from the 06111 postal row. F2 then recomputes from the grid,
    // and KM is selected; Cancel must drop all of this.
    answers.inputAnswers << QStringLiteral("06111");
    QTest::keyClick(box("edtGridSquare"), Qt::Key_F3);
    QTest::keyClick(box("edtGridSquare"), Qt::Key_F2);
    child<QRadioButton>(*m_dlg, "rbKM")->click();
    child<QPushButton>(*m_dlg, "btnCancel")->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QCOMPARE(fileText(m_cfg), QByteArray("<no file>"));

    // OK stores all five, in order, the grid as typed even when it does not match.
    m_dlg = dialog();
    box("edtGridSquare")->clear();
    // Typed in lower case; the next check shows the box upper-cases as it goes.
    QTest::keyClicks(box("edtGridSquare"), QStringLiteral("io91wm"));
    QCOMPARE(box("edtGridSquare")->text(), QStringLiteral("IO91WM"));
    // A leading blank is accepted, and the coordinates do not match IO91WM. OK still stores the
    // grid exactly as typed.
    box("edtLatitude")->setText(QStringLiteral(" 41.479167"));
    box("edtLongitude")->setText(QStringLiteral("-73.041667"));
    child<QRadioButton>(*m_dlg, "rbNM")->click();
    child<QCheckBox>(*m_dlg, "chkUTC")->setChecked(true);
    box("edtServerPort")->setText(QStringLiteral("9999"));
    child<QPushButton>(*m_dlg, "btnOK")->click();
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QVERIFY(answers.messages.isEmpty());
    // Keys are written in this order with CRLF endings. ServeLookups and KeepDataCurrent are
    // written as 0 even though this test never touched them, and the latitude is stored without
    // its blank.
    QCOMPARE(fileText(m_cfg), QByteArray("[Settings]\r\nLatitude=41.479167\r\nLongitude=-73.041667\r\nGridSquare=IO91WM\r\nISUTC=1\r\n"
                                         "DisType=2\r\nServeLookups=0\r\nServerPort=9999\r\nKeepDataCurrent=0\r\n"));
    // A fresh TGlobalProps reads back through the same settings object: DisType 2 is NM and the
    // latitude parses to 41.479167.
    TGlobalProps read;
    QCOMPARE(read.DisType(*m_settings), TDisType::NM);
    QCOMPARE(read.Latitude(*m_settings), 41.479167);
}

// Only the first failing box is named, and one bad coordinate keeps the good one from being stored
// too. "nan" and "inf" are refused. The bounds -90 and 180 are inclusive, as the last row shows.
void TestSetup::okChecksBothCoordinatesFirst_data() {
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("named");   // the box the message names; empty: stored
    QTest::newRow("latitude above 90") << "90.5" << "0" << "Latitude";
    QTest::newRow("latitude below -90") << "-91" << "0" << "Latitude";
    QTest::newRow("bad longitude keeps a good latitude out too") << "10" << "-180.01" << "Longitude";
    QTest::newRow("longitude no number") << "10" << "abc" << "Longitude";
    QTest::newRow("empty latitude") << "" << "0" << "Latitude";
    QTest::newRow("not a number") << "nan" << "0" << "Latitude";
    QTest::newRow("infinity") << "10" << "inf" << "Longitude";
    QTest::newRow("limits are fine") << "-90" << "180" << "";
}

void TestSetup::okChecksBothCoordinatesFirst() {
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, named);
    m_dlg = dialog();
    // Shown so that isVisible after a refused OK proves the dialog stays open.
    m_dlg->show();
    box("edtLatitude")->setText(latitude);
    box("edtLongitude")->setText(longitude);
    ScopedDialogAnswers answers;
    child<QPushButton>(*m_dlg, "btnOK")->click();
    if (named.isEmpty()) {
        QVERIFY(answers.messages.isEmpty());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        // On success the stored longitude reads back equal to the typed text parsed as a double.
        QCOMPARE(TGlobalProps().Longitude(*m_settings), longitude.toDouble());
        return;
    }
    // Exactly one message; the dialog stays open and no file is written, so not even the valid
    // coordinate was stored.
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY2(answers.messages.first().text.startsWith(named), qPrintable(answers.messages.first().text));
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(fileText(m_cfg), QByteArray("<no file>"));
}

// Accepted ports are decimal integers from 1024 to 65535. Surrounding blanks are trimmed, so "
// 65535 " is stored as "65535". Hexadecimal, fractions, signs and empty text are refused.
void TestSetup::serverPortCheckedBeforeAnyStore_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("stored");   // empty: refused, the message names the box
    QTest::newRow("system port") << "80" << "";
    QTest::newRow("just below the range") << "1023" << "";
    QTest::newRow("above 65535") << "65536" << "";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("negative") << "-8888" << "";
    QTest::newRow("not a number") << "http" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("decimal") << "8888.5" << "";
    QTest::newRow("hexadecimal is not read") << "0x2000" << "";
    QTest::newRow("lowest") << "1024" << "1024";
    QTest::newRow("highest, blanks around") << " 65535 " << "65535";
}

void TestSetup::serverPortCheckedBeforeAnyStore() {
    QFETCH(QString, port);
    QFETCH(QString, stored);
    m_dlg = dialog();
    m_dlg->show();
    // Valid coordinates make the port the only check that can fail.
    box("edtLatitude")->setText(QStringLiteral("10"));
    box("edtLongitude")->setText(QStringLiteral("20"));
    box("edtServerPort")->setText(port);
    child<QCheckBox>(*m_dlg, "chkServeLookups")->setChecked(true);
    ScopedDialogAnswers answers;
    child<QPushButton>(*m_dlg, "btnOK")->click();
    if (stored.isEmpty()) {
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages.first().text.startsWith(QLatin1String("Server Port")), qPrintable(answers.messages.first().text));
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(fileText(m_cfg), QByteArray("<no file>"));
        return;
    }
    QVERIFY(answers.messages.isEmpty());
    // The port is stored as trimmed text, and the check box is stored alongside it.
    QCOMPARE(m_settings->GetSetting(QStringLiteral("ServerPort"), QString()), stored);
    QCOMPARE(m_settings->GetSetting(QStringLiteral("ServeLookups"), false), true);
    // The next opening shows what was stored.
    m_dlg = dialog();
    QCOMPARE(box("edtServerPort")->text(), stored);
    QVERIFY(child<QCheckBox>(*m_dlg, "chkServeLookups")->isChecked());
}

// ---------------------------------------------------------------------------

class TestSetupFromMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sunPanelAndRecordFollowAfterOkOrCancel();
    void lookupServiceFollowsSetup();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// No extra postal rows and no removal of the settings file here. Each test builds its own main
// window over the fixture databases.
void TestSetupFromMenu::initTestCase() {
    m_home = std::make_unique<QTemporaryDir>();
    useTemporaryHome(*m_home);
    writeFixtureDatabases(programDataPath());
}

void TestSetupFromMenu::sunPanelAndRecordFollowAfterOkOrCancel() {
    TDM dm;
    TForm1 form(dm);
    // The import step fails the test if it is ever reached, and the download step always reports
    // failure. The window therefore works only from the fixture files.
    form.setImportStep([](const ImportJob& j) {
        QTest::qFail("the fixture databases are full", __FILE__, __LINE__);
        return importDone(j);
    });
    form.setDownloadStep([](const QString&, const QString&) { return false; });
    form.FormActivate();
    ScopedDialogAnswers answers;
    // DoLocalSolar fills the sunrise, solar noon and sunset labels from the stored station.
    form.DoLocalSolar();
    auto sun = [&] {
        return QStringList{child<QLabel>(form, "lblSunrise")->text(), child<QLabel>(form, "lblSolarNoon")->text(),
                           child<QLabel>(form, "lblSunset")->text()};
    };
    // Searches W1AW with Return and reads the distance unit label, the distance and the azimuth.
    auto showW1aw = [&] {
        auto* search = child<QLineEdit>(form, "edtSearch");
        search->setText(QStringLiteral("W1AW"));
        QTest::keyClick(search, Qt::Key_Return);
        return QStringList{child<QLabel>(form, "lblDistance")->text(), child<QLineEdit>(form, "edtDistance")->text(),
                           child<QLineEdit>(form, "edtAzimuth")->text()};
    };
    const QStringList tucsonSun = sun();
    // With no settings stored, distance is in statute miles from the default station.
    QCOMPARE(showW1aw(), (QStringList{"Distance (SM)", "2183", "61"}));

    // F3 with W1AW's own zip code, kilometres, OK: the panel moves at once, the next record follows.
    answers.inputAnswers << QStringLiteral("06111");
    // The callback runs on the next setup dialog shown, so it is registered before the menu action
    // that opens it.
    whenShown<TfrmSetup>([](TfrmSetup& dlg) {
        QTest::keyClick(child<QLineEdit>(dlg, "edtGridSquare"), Qt::Key_F3);
        child<QRadioButton>(dlg, "rbKM")->click();
        child<QPushButton>(dlg, "btnOK")->click();
    });
    form.findChild<QAction*>(QStringLiteral("mnuSetup"))->trigger();
    QVERIFY(answers.messages.isEmpty());
    // Latitude is stored as the postal row's text, 41.6869.
    QCOMPARE(form.settings().GetSetting(QStringLiteral("Latitude"), QString()), QStringLiteral("41.6869"));
    const QStringList newingtonSun = sun();
    QVERIFY(newingtonSun != tucsonSun);
    // The station is now at W1AW's own postal coordinates, so distance and azimuth are both 0 and
    // the unit label follows KM.
    QCOMPARE(showW1aw(), (QStringList{"Distance (KM)", "0", "0"}));

    // Cancel stores nothing, but the panel is refreshed from what the settings hold.
    form.settings().SaveSetting(QStringLiteral("Latitude"), 32.22917);
    form.settings().SaveSetting(QStringLiteral("Longitude"), -110.875);
    whenShown<TfrmSetup>([](TfrmSetup& dlg) { child<QPushButton>(dlg, "btnCancel")->click(); });
    form.findChild<QAction*>(QStringLiteral("mnuSetup"))->trigger();
    QCOMPARE(sun(), tucsonSun);
    QCOMPARE(form.settings().GetSetting(QStringLiteral("DisType"), 0), 1);
}

namespace {

// The status line of an answer from 127.0.0.1:port, or the socket's error when none came.
QByteArray healthAnswer(quint16 port) {
    // Each wait is capped at 3000 ms. Reading continues until no data arrives within that time,
    // such as after the server closes the connection.
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!s.waitForConnected(3000))
        return "no connection: " + s.errorString().toUtf8();
    s.write("GET /health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (s.waitForReadyRead(3000))
        answer += s.readAll();
    // Keeps the text before the first CRLF, which is the status line. If there is no CRLF, indexOf
    // gives -1 and left(-1) returns the whole answer.
    return answer.left(answer.indexOf("\r\n"));
}

// Listening on port 0 lets the system choose a free port. The probe closes when it goes out of
// scope, so only the number is returned.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

} // namespace

void TestSetupFromMenu::lookupServiceFollowsSetup() {
    TDM dm;
    // The window is held by a smart pointer so the test can destroy it and build a new one over
    // the same settings.
    auto form = activatedMainWindow(dm);
    ScopedDialogAnswers answers;
    QVERIFY(!form->lookupService());
    // Sets the port and the check box in the next dialog, presses OK, then opens that dialog
    // through the menu.
    auto setup = [&](bool serve, quint16 port) {
        whenShown<TfrmSetup>([=](TfrmSetup& dlg) {
            child<QLineEdit>(dlg, "edtServerPort")->setText(QString::number(port));
            child<QCheckBox>(dlg, "chkServeLookups")->setChecked(serve);
            child<QPushButton>(dlg, "btnOK")->click();
        });
        form->findChild<QAction*>(QStringLiteral("mnuSetup"))->trigger();
    };
    // The message and the service's own field, as a screen reader gives them.
    auto status = [&] { return child<QLabel>(*form, "txtMessage")->text() + u' ' + child<QLabel>(*form, "txtService")->accessibleDescription(); };

    // A port another program holds: told in the status bar, no box, the program goes on.
    QTcpServer other;
    // other keeps the port open for the rest of the test, so the service cannot bind it.
    QVERIFY(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    setup(true, other.serverPort());
    QVERIFY(answers.messages.isEmpty());
    QVERIFY2(status().contains(QStringLiteral("Look-up service: port %1 is in use").arg(other.serverPort())), qPrintable(status()));
    // The in-use case raises no message box and leaves no service object behind.
    QVERIFY(!form->lookupService());

    // A free port: served at once.
    const quint16 port = freePort();
    setup(true, port);
    QVERIFY(form->lookupService() && form->lookupService()->port() == port);
    QCOMPARE(healthAnswer(port), QByteArray("HTTP/1.1 200 OK"));
    // Once the service is running, the status bar no longer mentions it.
    QVERIFY(!status().contains(QStringLiteral("Look-up service")));

    // The next start serves from the stored settings before anything else is asked.
    form.reset();
    QVERIFY(healthAnswer(port).startsWith("no connection"));
    form = activatedMainWindow(dm);
    QCOMPARE(healthAnswer(port), QByteArray("HTTP/1.1 200 OK"));

    // Off: the port is let go.
    setup(false, port);
    QVERIFY(!form->lookupService());
    QVERIFY(healthAnswer(port).startsWith("no connection"));
}

int main(int argc, char** argv) {
    // The English (US) locale makes '.' the decimal point. The "32,5" row and the six-decimal
    // strings depend on this.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QmApplication app(argc, argv);
    // Results are ORed together, so a failure in either class gives a nonzero exit. Each block
    // destroys its test object before the next class runs.
    int status = 0;
    {
        TestSetup t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSetupFromMenu t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_setup.moc"
