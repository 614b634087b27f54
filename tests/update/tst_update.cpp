// The data workflow end to end: a first start that downloads, unpacks and imports generated
// archives from a server on 127.0.0.1 (or cannot reach it, or loses one file's import), then
// Update Data succeeding, keeping the user's own files, and failing at each stage, including a
// new source that falls far short of the data in use, with the old data still searchable.
#include "app/Main.h"
#include "ArchiveWriter.h"
#include "SampleGenerator.h"
#include "core/Paths.h"
#include "core/SourceRecord.h"
#include "core/DataFolder.h"
#include "data/ConditionalFetch.h"
#include "data/Downloader.h"
#include "data/UpdateLock.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestHttpServer.h"
#include "ui/ErrorApplication.h"
#include "ui/MessageDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing sample shows up as an empty
// route body or a failed comparison rather than as an error here.
QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Request paths the local server answers. The form appends these to the base URL set as its data
// servers, and there are three of them, so a full load makes three requests.
const QByteArray kAmat = "/download/pub/uls/complete/l_amat.zip";
const QByteArray kGmrs = "/download/pub/uls/complete/l_gmrs.zip";
const QByteArray kCadn = "/datafiles/amateur.zip";

// Milliseconds each QTRY and signal wait allows for work driven from the event loop: two minutes,
// to cover unpacking and importing the generated archives.
constexpr int kWait = 120000;

// Creates the parent folders first, so nested names such as "mine/deeper.txt" can be written. If
// the open fails, QVERIFY records the failure and returns from this helper only; the caller
// carries on.
void writeBytes(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds the row-count wording of the stop message: 1 gives "1 row", 3 gives "3 rows".
QString plural(qint64 n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

} // namespace

// Test slots run by QTest::qExec in declaration order. initTestCase runs once, and init and
// cleanup wrap every test, so each test starts with an empty home folder and a server that has
// counted no requests.
class TestUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartBuildsEverything();
    void offlineFirstStartSaysItOnce();
    void failedGmrsHeadersImportedAtNextStart();
    void cancelledDownload();
    void updateDataReplacesAndKeepsBackup();
    void updateDataFailureKeepsOldData_data();
    void updateDataFailureKeepsOldData();
    void updateDataBuildErrorKeepsOldData();
    void dailyChangesFromTheMenu_data();
    void dailyChangesFromTheMenu();
    void keptCurrentInTheBackground();
    void updaterReusesWhatTheWindowFetched();
    void updateDataWaitsForAnotherUpdate();

private:
    void serveGoodArchives();
    void startForm();
    void runUpdate();
    // An archive of the sample files, with some members given other content.
    QByteArray archiveWith(const char* folder, const QStringList& members, const QHash<QString, QByteArray>& replaced = {});
    QString lookUp(const QString& call);
    QString status() const;

    // Generated once and shared read-only by every test. It holds the archives the server sends
    // and the unpacked folders that archiveWith and the tests copy from.
    QTemporaryDir m_samples;
    // Callsigns from the generated calls.txt. Tests look up entries by index, which is why
    // initTestCase demands more than ten.
    QStringList m_calls;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TForm1> m_form;
};

// The fixed seed makes the generated data repeat from run to run. dailyDays of 3 yields the three
// daily archives per service (mon, tue, wed) that the daily-change tests serve. The zip-code table
// is read from the folder named by QM_DIST_DIR.
void TestUpdate::initTestCase() {
    sampledata::SampleOptions options;
    options.outDir = m_samples.path();
    options.zipTable = qEnvironmentVariable("QM_DIST_DIR") + QStringLiteral("/postal_update.csv");
    options.seed = 11;
    options.dailyDays = 3;
    sampledata::generateSampleData(options);
    // Empty lines are skipped here, and the loop below trims each entry, so a trailing carriage
    // return cannot end up inside a callsign.
    m_calls = readTextFile(m_samples.filePath(QStringLiteral("calls.txt"))).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    QVERIFY(m_calls.size() > 10);
    for (QString& c : m_calls)
        c = c.trimmed();
}

// Points the program's home at a fresh temporary folder before anything reads paths from it. Then
// it starts a new server serving good archives, which individual tests override by routing the
// same path again.
void TestUpdate::init() {
    m_home = std::make_unique<QTemporaryDir>();
    useTemporaryHome(*m_home);
    m_server = std::make_unique<TestHttpServer>();
    serveGoodArchives();
}

// The form is built on a reference to the data module, so it must go first. The server and the
// home folder go last, after nothing uses them.
void TestUpdate::cleanup() {
    m_form.reset();
    m_dm.reset();
    m_server.reset();
    m_home.reset();
}

void TestUpdate::serveGoodArchives() {
    m_server->route(kAmat, Route::answer(200, "OK", fileBytes(m_samples.filePath(QStringLiteral("l_amat.zip")))));
    m_server->route(kGmrs, Route::answer(200, "OK", fileBytes(m_samples.filePath(QStringLiteral("l_gmrs.zip")))));
    m_server->route(kCadn, Route::answer(200, "OK", fileBytes(m_samples.filePath(QStringLiteral("amateur.zip")))));
}

// Both data servers get the server's base URL without its trailing slash, so the request paths
// join onto it as they stand. FormActivate sets off the start-up check, and the wait ends only
// once any download, unpacking and import have finished.
void TestUpdate::startForm() {
    m_dm = std::make_unique<TDM>();
    m_form = std::make_unique<TForm1>(*m_dm);
    const QString base = m_server->url("/").toString(QUrl::StripTrailingSlash);
    m_form->services().FccDataServer = base;
    m_form->services().CanadaDataServer = base;
    m_form->show();
    m_form->FormActivate();
    // Unpacking goes on from the event loop; the start-up is through when it has imported.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->dataWorkRunning(), kWait);
}

// FetchFiles is Update Data. Every box it raises is answered by whatever ScopedDialogAnswers the
// caller holds.
void TestUpdate::runUpdate() {
    m_form->FetchFiles();
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->dataWorkRunning(), kWait);
}

// Each member is taken from the sample folder unless it is replaced; a replaced member is written
// under the home folder and zipped instead. For example, ("GMRS", {"EN.dat", "HD.dat", "counts"},
// {{"HD.dat", empty}}) zips the sample EN.dat and counts together with an empty HD.dat. Repeat
// calls for the same folder overwrite the same archive.zip.
QByteArray TestUpdate::archiveWith(const char* folder, const QStringList& members, const QHash<QString, QByteArray>& replaced) {
    const QString from = m_samples.filePath(QLatin1String(folder)) + QLatin1Char('/');
    const QString work = m_home->filePath(QStringLiteral("archive-") + QLatin1String(folder)) + QLatin1Char('/');
    std::vector<sampledata::ArchiveMember> list;
    for (const QString& name : members) {
        QString file = from + name;
        if (replaced.contains(name)) {
            file = work + name;
            writeBytes(file, replaced.value(name));
        }
        list.push_back({name, file});
    }
    const QString zip = work + QStringLiteral("archive.zip");
    sampledata::writeZipArchive(zip, list, 0);
    return fileBytes(zip);
}

// The status bar as a screen reader gives it: the message, then each data field's whole text.
QString TestUpdate::status() const {
    // The message label always comes first, even when empty. The removeAll below drops it, along
    // with any empty descriptions, before joining.
    QStringList parts{m_form->findChild<QLabel*>(QStringLiteral("txtMessage"))->text()};
    for (const char* name : {"txtDataDate", "txtDataOffer", "txtService"}) {
        const auto* field = m_form->findChild<QLabel*>(QLatin1String(name));
        // A field with no visible text is left out entirely. Otherwise its accessible description
        // is used, because that holds the field's whole text.
        if (!field->text().isEmpty())
            parts << field->accessibleDescription();
    }
    parts.removeAll(QString());
    return parts.join(QStringLiteral("; "));
}

// Types the call into the search box and runs the look-up. It returns what the callsign field then
// shows, so a result equal to the call means the licence was found.
QString TestUpdate::lookUp(const QString& call) {
    auto* edit = m_form->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    edit->setText(call);
    m_form->FetchCallsign(call, true);
    return m_form->findChild<QLineEdit*>(QStringLiteral("edtCallsign"))->text();
}

// A first start on an empty home: the marker files show each archive was unpacked, and three
// requests mean each archive was fetched once.
void TestUpdate::firstStartBuildsEverything() {
    ScopedDialogAnswers answers;
    startForm();
    const QString data = programDataPath();
    for (const char* marker : {"AMAT/counts", "GMRS/counts", "CADN/amateur.txt", "AMAT/EN.dat"})
        QVERIFY2(QFileInfo::exists(data + QLatin1String(marker)), marker);
    QCOMPARE(m_server->requests(), 3);
    Database& db = m_dm->condb;
    for (const char* table : {"canada", "FCC_AM", "FCC_HD", "FCC_EN"})
        QVERIFY2(db.scalar(QStringLiteral("select count(1) from %1").arg(QLatin1String(table))).toLongLong() > 0, table);
    QVERIFY(m_dm->Zipdb.scalar(QStringLiteral("select count(1) from zipcodes")).toLongLong() > 40000);
    QCOMPARE(lookUp(m_calls.first()), m_calls.first());
    // Nothing missing; the date of each service's weekly archive (its counts file), and as the
    // sample week lies months back, the full update offered: newer weekly files are surely out.
    QCOMPARE(status(), QStringLiteral("Licence data of April 12, 2026 (amateur), April 12, 2026 (GMRS); "
                                      "a newer weekly licence file is out: File > Update Data"));
    // Loaded three days ago, applied up to the day before yesterday: the daily changes offered.
    // Up to yesterday: nothing offered.
    const QDate today = QDate::currentDate();
    // Replaces both services' date rows with one weekly row and one daily row, then refreshes the
    // status bar. For example, weekly three days back with daily two days back should offer daily
    // changes; daily one day back should offer nothing.
    auto standAt = [&](const QDate& weekly, const QDate& day) {
        for (const char* service : {"AMAT", "GMRS"})
            db.exec(QStringLiteral("delete from quillmarsh_licence_dates where service = '%1';"
                                   "insert into quillmarsh_licence_dates values ('%1', 'weekly', '%2', '%2'), ('%1', 'daily', '%3', '%3')")
                        .arg(QLatin1String(service), weekly.toString(Qt::ISODate), day.toString(Qt::ISODate)));
        m_form->showDataStatus();
        return status();
    };
    QVERIFY2(standAt(today.addDays(-3), today.addDays(-2)).endsWith(QStringLiteral("; newer licences may be out: File > Apply Daily Changes")),
             qPrintable(status()));
    QVERIFY2(!standAt(today.addDays(-3), today.addDays(-1)).contains(QStringLiteral("File >")), qPrintable(status()));
    // The generated files hold a few deliberately broken lines; they are told once, in one box.
    QVERIFY(answers.messages.size() <= 1);
    // Each licence source must be recorded as fully imported, or the next start would import it
    // again.
    for (TDataType kind : sourcerecord::licenceSources())
        QVERIFY2(sourcerecord::isComplete(db, kind), qPrintable(dataTypeName(kind)));

    // A second start finds every marker and fetches nothing.
    m_form.reset();
    m_dm.reset();
    startForm();
    QCOMPARE(m_server->requests(), 3);
}

// The form is built by hand here, because startForm would point it at the working server.
void TestUpdate::offlineFirstStartSaysItOnce() {
    ScopedDialogAnswers answers;
    m_dm = std::make_unique<TDM>();
    m_form = std::make_unique<TForm1>(*m_dm);
    // The path is removed so that only scheme, host and port remain as the base, and the archive
    // paths join onto it as they do with the real server.
    const QString nowhere = TestHttpServer::refusedUrl().toString(QUrl::RemovePath);
    m_form->services().FccDataServer = nowhere;
    m_form->services().CanadaDataServer = nowhere;
    m_form->show();
    m_form->FormActivate();
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->dataWorkRunning(), kWait);

    // One box instead of one per archive and another for the missing files.
    QCOMPARE(answers.messages.size(), 1);
    // A single warning must name all three archives with their refusal. It must also say the
    // zip-code table still went in and point to Update Data for later, without also listing the
    // files as missing.
    const RecordedMessage& box = answers.messages.first();
    QCOMPARE(box.kind, MsgKind::Warning);
    for (const char* archive : {"amateur.zip: ", "l_amat.zip: ", "l_gmrs.zip: "})
        QVERIFY2(box.text.contains(QLatin1String(archive)), qPrintable(box.text));
    QVERIFY2(box.text.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(box.text));
    QVERIFY(box.text.contains(QLatin1String("The zip code table is installed.")));
    QVERIFY(box.text.contains(QLatin1String("File > Update Data fetches the licence files later.")));
    QVERIFY(!box.text.contains(QLatin1String("were not found")));
    // The zip-code table loads even with no server reachable.
    QVERIFY(m_dm->Zipdb.scalar(QStringLiteral("select count(1) from zipcodes")).toLongLong() > 40000);
    QCOMPARE(status(), QStringLiteral("No licence data yet: File > Update Data"));
}

// Only HD.dat in the GMRS archive is empty. Its failure message must name GMRS/HD.dat and promise
// a new import at the next start.
void TestUpdate::failedGmrsHeadersImportedAtNextStart() {
    // The GMRS header file gives nothing: its import fails after the amateur headers went in.
    m_server->route(kGmrs, Route::answer(200, "OK", archiveWith("GMRS", {"EN.dat", "HD.dat", "counts"}, {{"HD.dat", QByteArray()}})));
    {
        ScopedDialogAnswers answers;
        startForm();
        const QStringList texts = answers.texts();
        const auto failure = std::find_if(texts.cbegin(), texts.cend(), [](const QString& t) { return t.contains(QLatin1String("GMRS/HD.dat")); });
        QVERIFY2(failure != texts.cend(), qPrintable(texts.join(QLatin1String(" | "))));
        QVERIFY2(failure->contains(QLatin1String("it will be imported again at the next start")), qPrintable(*failure));
    }
    // Counts only headers whose entity belongs to GMRS, so the amateur headers that did go in are
    // not counted.
    const QString gmrsHeaders = QStringLiteral("select count(1) from FCC_HD h join FCC_EN e on e.unique_system_identifier = "
                                               "h.unique_system_identifier where e.service = 'GMRS'");
    QVERIFY(m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_HD")).toLongLong() > 0);
    QCOMPARE(m_dm->condb.scalar(gmrsHeaders).toLongLong(), 0);
    QVERIFY(!sourcerecord::isComplete(m_dm->condb, TDataType::GMRS_HD));

    // The file is whole again; the next start imports that source, and only that one.
    QVERIFY(QFile::remove(programDataPath() + QStringLiteral("GMRS/HD.dat")));
    QVERIFY(QFile::copy(m_samples.filePath(QStringLiteral("GMRS/HD.dat")), programDataPath() + QStringLiteral("GMRS/HD.dat")));
    // The entity count taken before the restart lets the test show afterwards that the other
    // sources were not imported a second time.
    const qint64 entities = m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong();
    m_form.reset();
    m_dm.reset();
    {
        ScopedDialogAnswers answers;
        startForm();
    }
    // Still three requests, so nothing was downloaded at the second start.
    QCOMPARE(m_server->requests(), 3);
    QVERIFY(m_dm->condb.scalar(gmrsHeaders).toLongLong() > 0);
    QVERIFY(sourcerecord::isComplete(m_dm->condb, TDataType::GMRS_HD));
    // An unchanged entity count shows that only the GMRS header source was re-imported.
    QCOMPARE(m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong(), entities);
}

void TestUpdate::cancelledDownload() {
    // The window's Cancel (tested against a trickling server with the window itself) as the
    // workflow sees it: at start-up the next archive comes, in Update Data the update stops.
    QString cancelled = QStringLiteral("amateur.zip");
    // The lambda captures cancelled by reference. Reassigning it below changes which archive is
    // cancelled during the later Update Data run without reinstalling the step. Any other file is
    // downloaded for real.
    auto download = [&](const QString& url, const QString& file) -> DownloadOutcome {
        if (QFileInfo(file).fileName() == cancelled)
            return DownloadOutcome::cancelledByUser();
        QString error;
        return downloadFile(QUrl(url), file, &error) ? DownloadOutcome(true) : DownloadOutcome::failed(error);
    };
    m_dm = std::make_unique<TDM>();
    m_form = std::make_unique<TForm1>(*m_dm);
    m_form->setDownloadStep(download);
    const QString base = m_server->url("/").toString(QUrl::StripTrailingSlash);
    m_form->services().FccDataServer = base;
    m_form->services().CanadaDataServer = base;
    {
        ScopedDialogAnswers answers;
        m_form->show();
        m_form->FormActivate();
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->dataWorkRunning(), kWait);
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages.first().text.contains(QLatin1String("amateur.zip: the download was cancelled")),
                 qPrintable(answers.messages.first().text));
    }
    // Two requests: the cancelled Canadian archive never reached the server, while both licence
    // archives were fetched.
    QCOMPARE(m_server->requests(), 2);
    QVERIFY(m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong() > 0);
    QCOMPARE(m_dm->condb.scalar(QStringLiteral("select count(1) from canada")).toLongLong(), 0);
    // The Canadian gap is reported first, while the amateur and GMRS data still show their dates.
    QVERIFY2(status().startsWith(QStringLiteral("No Canadian data yet: File > Update Data; Licence data of April 12, 2026")),
             qPrintable(status()));

    cancelled = QStringLiteral("l_amat.zip");
    const qint64 rowsBefore = m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong();
    // This ScopedDialogAnswers lives to the end of the test, so it records every box Update Data
    // raises.
    ScopedDialogAnswers answers;
    runUpdate();
    // A cancel during Update Data stops the whole update. Neither the entity count nor a look-up
    // may change.
    QCOMPARE(answers.messages.last().text, QStringLiteral("The update was stopped: The download of l_amat.zip was cancelled.\n"
                                                         "Your existing data is unchanged and still in use."));
    QCOMPARE(m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong(), rowsBefore);
    QCOMPARE(lookUp(m_calls.at(4)), m_calls.at(4));
}

void TestUpdate::updateDataReplacesAndKeepsBackup() {
    {
        ScopedDialogAnswers quiet;
        startForm();
    }
    const QString data = programDataPath();
    // The table exists only in the database in use before the update. After the update it must be
    // found in the backup and not in the new database.
    m_dm->condb.exec(QStringLiteral("create table marker_of_old(x)"));   // tells the old database from the new
    // The user's own files in each data folder stay; the archive's own files are replaced.
    for (const char* folder : {"AMAT", "GMRS", "CADN"}) {
        writeBytes(data + QLatin1String(folder) + QStringLiteral("/my notes.txt"), QByteArray("mine in ") + folder);
        writeBytes(data + QLatin1String(folder) + QStringLiteral("/mine/deeper.txt"), "mine too");
    }
    // Stale copies of files that belong to the archives. The update must overwrite them with the
    // sample content, while the user's own files beside them stay as they were.
    writeBytes(data + QStringLiteral("AMAT/counts"), "stale");
    writeBytes(data + QStringLiteral("CADN/amateur.txt"), fileBytes(data + QStringLiteral("CADN/amateur.txt")) + "stale tail\r\n");
    ScopedDialogAnswers answers;
    runUpdate();
    for (const char* folder : {"AMAT", "GMRS", "CADN"}) {
        QCOMPARE(fileBytes(data + QLatin1String(folder) + QStringLiteral("/my notes.txt")), QByteArray("mine in ") + folder);
        QCOMPARE(fileBytes(data + QLatin1String(folder) + QStringLiteral("/mine/deeper.txt")), QByteArray("mine too"));
        // No ".part" or ".old" folder may remain beside any data folder once the update has
        // finished.
        QVERIFY(!QFileInfo::exists(data + QLatin1String(folder) + QStringLiteral(".part")));
        QVERIFY(!QFileInfo::exists(data + QLatin1String(folder) + QStringLiteral(".old")));
    }
    QCOMPARE(fileBytes(data + QStringLiteral("AMAT/counts")), fileBytes(m_samples.filePath(QStringLiteral("AMAT/counts"))));
    QCOMPARE(fileBytes(data + QStringLiteral("CADN/amateur.txt")), fileBytes(m_samples.filePath(QStringLiteral("CADN/amateur.txt"))));
    // The first box is the opening notice and the last is the completion confirmation with its
    // start and finish times.
    QVERIFY(answers.messages.size() >= 2);
    QVERIFY(answers.messages.first().text.startsWith(QStringLiteral("This process will download  all the raw data files")));
    const QString last = answers.messages.last().text;
    QVERIFY2(last.startsWith(QStringLiteral("Update Process is complete\n Start Time: ")), qPrintable(last));
    QVERIFY(last.contains(QStringLiteral("\nFinish Time: ")));
    QCOMPARE(answers.messages.last().kind, MsgKind::Confirmation);
    QVERIFY(QFileInfo::exists(data + QStringLiteral("FCCdata.db.bak")));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("FCCdata.db.new")));
    QVERIFY(!m_dm->condb.tableExists(QStringLiteral("marker_of_old")));
    Database backup;
    backup.open(data + QStringLiteral("FCCdata.db.bak"));
    QVERIFY(backup.tableExists(QStringLiteral("marker_of_old")));
    // Six requests: three at start-up and three for the update.
    QCOMPARE(m_server->requests(), 6);
    QCOMPARE(lookUp(m_calls.at(1)), m_calls.at(1));
}

void TestUpdate::updateDataFailureKeepsOldData_data() {
    // Each row gives the path to re-route, the HTTP status, the body, and text the stop message
    // must contain. Some bodies are tokens that the test replaces with built archives, namely
    // no-en, canada-only, empty-en, one-canadian and step-fails. The rest are sent as they stand.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("download refused by the server") << kGmrs << 404 << QByteArray("gone") << "The download of l_gmrs.zip failed";
    QTest::newRow("archive is not a zip") << kAmat << 200 << QByteArray("<html>maintenance</html>") << "l_amat.zip";
    QTest::newRow("import finds no entity file") << kAmat << 200 << QByteArray("no-en") << "these files were not found";
    QTest::newRow("archive of the wrong content") << kAmat << 200 << QByteArray("canada-only") << "does not hold the expected file";
    // A whole source gone or cut down: the new database would hold far less than the one in use.
    QTest::newRow("entity file of 0 bytes") << kAmat << 200 << QByteArray("empty-en")
                                            << "AMAT/EN.dat (the file holds no records)";
    // The import window (here its stand-in) reports that it could not finish.
    QTest::newRow("import reports a failure") << kAmat << 200 << QByteArray("step-fails") << "amateur.txt (the disk is full)";
    // The expected text stops short here. The test appends the count of Canadian rows in use,
    // because that count is known only after start-up.
    QTest::newRow("Canadian list of one record") << kCadn << 200 << QByteArray("one-canadian")
                                                 << "the new CADN/amateur.txt (from amateur.zip) gave 1 row, far fewer than the ";
}

void TestUpdate::updateDataFailureKeepsOldData() {
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    {
        ScopedDialogAnswers quiet;
        startForm();
    }
    const QString data = programDataPath();
    const qint64 rowsBefore = m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong();
    // Any backup from start-up is removed, so its absence at the end shows that a failed update
    // left no backup.
    QFile::remove(data + QStringLiteral("FCCdata.db.bak"));

    // The archive holds AM.dat, HD.dat and counts but no EN.dat.
    if (body == "no-en") {   // a whole archive whose entity file is missing: that import cannot run
        const QString amat = m_samples.filePath(QStringLiteral("AMAT/"));
        const QString zip = m_home->filePath(QStringLiteral("no-en.zip"));
        sampledata::writeZipArchive(zip, {{QStringLiteral("AM.dat"), amat + QStringLiteral("AM.dat")},
                                          {QStringLiteral("HD.dat"), amat + QStringLiteral("HD.dat")},
                                          {QStringLiteral("counts"), amat + QStringLiteral("counts")}}, 0);
        body = fileBytes(zip);
    }
    if (body == "canada-only")
        body = fileBytes(m_samples.filePath(QStringLiteral("amateur.zip")));   // a real zip, but no ULS files in it
    // Read before the one-canadian row uses it. It is compared again at the end, since no row may
    // change the Canadian table.
    const qint64 canadianBefore = m_dm->condb.scalar(QStringLiteral("select count(1) from canada")).toLongLong();
    if (body == "empty-en")
        body = archiveWith("AMAT", {"AM.dat", "EN.dat", "HD.dat", "counts"}, {{"EN.dat", QByteArray()}});
    // Keeps the first five lines of the sample list. The expected text then gains the row count in
    // use; for example, 3 rows in use would make it end "far fewer than the 3 rows of the data in
    // use".
    if (body == "one-canadian") {
        const QList<QByteArray> lines = fileBytes(m_samples.filePath(QStringLiteral("CADN/amateur.txt"))).split('\n');
        body = archiveWith("CADN", {"amateur.txt"}, {{"amateur.txt", lines.mid(0, 5).join('\n') + '\n'}});
        expected += plural(canadianBefore) + QStringLiteral(" of the data in use");
    }
    // The real amateur archive downloads and unpacks normally. Every import job then comes back
    // with the same error text, so the failure arises at the import stage.
    if (body == "step-fails") {
        body = fileBytes(m_samples.filePath(QStringLiteral("l_amat.zip")));
        m_form->setImportStep([](const ImportJob& job) {
            ImportResult r;
            r.kind = job.kind;
            r.file = job.sourceFile;
            r.error = QStringLiteral("the disk is full");
            return r;
        });
    }
    // A non-200 row is given the reason phrase "Not Found".
    m_server->route(path, Route::answer(status, status == 200 ? "OK" : "Not Found", body));
    ScopedDialogAnswers answers;
    runUpdate();
    // An empty string when no box came. The QVERIFY2 below then fails and returns before the later
    // messages.last() is reached.
    const QString last = answers.messages.isEmpty() ? QString() : answers.messages.last().text;
    QVERIFY2(last.startsWith(QStringLiteral("The update was stopped")), qPrintable(last));
    QVERIFY2(last.contains(expected), qPrintable(last));
    QVERIFY(last.contains(QStringLiteral("Your existing data is unchanged and still in use.")));
    QCOMPARE(answers.messages.last().kind, MsgKind::Error);
    // No box may claim completion or promise a re-import at the next start, since the data in use
    // is left as it was.
    for (const auto& m : answers.messages) {
        QVERIFY2(!m.text.startsWith(QStringLiteral("Update Process is complete")), qPrintable(m.text));
        // Nothing is imported again at a next start here: the data in use stays as it is.
        QVERIFY2(!m.text.contains(QStringLiteral("next start")), qPrintable(m.text));
    }
    // For the empty entity file, the import window's own failure box is the second of three,
    // between the opening notice and the stop.
    if (QTest::currentDataTag() == QByteArray("entity file of 0 bytes")) {
        QCOMPARE(answers.messages.size(), 3);   // the opening notice, the import window's failure, the stop
        QVERIFY2(answers.messages.at(1).text.contains(QStringLiteral("The update stops; your data is unchanged.")),
                 qPrintable(answers.messages.at(1).text));
    }
    QCOMPARE(m_dm->condb.scalar(QStringLiteral("select count(1) from canada")).toLongLong(), canadianBefore);

    QCOMPARE(m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong(), rowsBefore);
    QCOMPARE(lookUp(m_calls.at(2)), m_calls.at(2));
    // Neither a half-built new database, a backup nor the amateur ".part" folder may remain after
    // a failure.
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("FCCdata.db.new")));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("FCCdata.db.bak")));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("AMAT.part")));
}

// A folder sits where the new database would be created, so building fails before any import. The
// old data must still answer look-ups.
void TestUpdate::updateDataBuildErrorKeepsOldData() {
    {
        ScopedDialogAnswers quiet;
        startForm();
    }
    const QString data = programDataPath();
    // The place of the new database is taken by a folder: building it fails outright.
    QVERIFY(QDir().mkpath(data + QStringLiteral("FCCdata.db.new")));
    ScopedDialogAnswers answers;
    runUpdate();
    const QString last = answers.messages.isEmpty() ? QString() : answers.messages.last().text;
    QVERIFY2(last.startsWith(QStringLiteral("The update was stopped")), qPrintable(last));
    QVERIFY(last.contains(QStringLiteral("Your existing data is unchanged and still in use.")));
    QCOMPARE(lookUp(m_calls.at(3)), m_calls.at(3));
}

// The application object exists before qExec runs any slot that builds the form's widgets.
int main(int argc, char** argv) {
    QmApplication app(argc, argv);
    TestUpdate t;
    return QTest::qExec(&t, argc, argv);
}

void TestUpdate::dailyChangesFromTheMenu_data() {
    // Each row gives the daily archives published, text expected in the single box, text expected
    // in the status bar afterwards, and whether the callsign N1DNAAE is found once the run is
    // over.
    QTest::addColumn<QStringList>("published");   // daily archives on the server; every other day: 404
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("standing");
    QTest::addColumn<bool>("newCallFound");
    QTest::newRow("three days of both services")
        << QStringList{"l_am_mon.zip", "l_am_tue.zip", "l_am_wed.zip", "l_gm_mon.zip", "l_gm_tue.zip", "l_gm_wed.zip"}
        << "Amateur licences: 3 days applied, now current to April 16, 2026."
        << "Licence data of April 16, 2026 (amateur), April 16, 2026 (GMRS)" << true;
    // With Tuesday's file missing, the amateur data stops at Monday's file. GMRS stays at its
    // weekly because none of its daily files is published.
    QTest::newRow("Tuesday missing: a gap, the full update offered")
        << QStringList{"l_am_mon.zip", "l_am_wed.zip"}
        << "a day after April 14, 2026 is not published"
        << "Licence data of April 14, 2026 (amateur), April 12, 2026 (GMRS)" << true;
    QTest::newRow("nothing published") << QStringList{} << "Amateur licences: nothing new, current to April 12, 2026."
                                       << "Licence data of April 12, 2026 (amateur), April 12, 2026 (GMRS)" << false;
    // The amateur data stands at Saturday April 11 on the weekly of April 5: the days of April 14
    // on go in, and they show that the weekly of April 12 is out.
    QTest::newRow("a newer weekly out: the days applied, the full update offered")
        << QStringList{"l_am_mon.zip", "l_am_tue.zip", "l_am_wed.zip"}
        << "a newer weekly file (of April 12, 2026) is out"
        << "Licence data of April 16, 2026 (amateur), April 12, 2026 (GMRS)" << true;
}

void TestUpdate::dailyChangesFromTheMenu() {
    QFETCH(QStringList, published);
    QFETCH(QString, says);
    QFETCH(QString, standing);
    QFETCH(bool, newCallFound);
    {
        ScopedDialogAnswers quiet;
        startForm();
    }
    // Rewrites the amateur date rows so the data stands on an older weekly file with daily rows
    // through the Saturday before. The Monday to Wednesday files then both apply and reveal the
    // newer weekly.
    if (QByteArray(QTest::currentDataTag()).startsWith("a newer weekly")) {
        m_dm->condb.exec(QStringLiteral(
            "delete from quillmarsh_licence_dates where service = 'AMAT';"
            "insert into quillmarsh_licence_dates (service, kind, created, applied) values ('AMAT', 'weekly', '2026-04-05', '2026-04-06'),"
            " ('AMAT', 'daily', '2026-04-07', '2026-04-07'), ('AMAT', 'daily', '2026-04-08', '2026-04-08'),"
            " ('AMAT', 'daily', '2026-04-09', '2026-04-09'), ('AMAT', 'daily', '2026-04-10', '2026-04-10'),"
            " ('AMAT', 'daily', '2026-04-11', '2026-04-11')"));
    }
    // Only the named daily files get routes, so every other daily request gets a 404 from the
    // server.
    for (const QString& name : published)
        m_server->route("/download/pub/uls/daily/" + name.toLatin1(),
                        Route::answer(200, "OK", fileBytes(m_samples.filePath(QStringLiteral("daily/") + name))));
    const qint64 before = m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong();
    // Answers No, so an offer to run Update Data now is declined and no full update follows.
    ScopedDialogAnswers answers(MsgButton::No);
    m_form->mnuApplyDailyChangesClick();
    QCOMPARE(answers.messages.size(), 1);
    const QString text = answers.messages.first().text;
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(status().contains(standing), qPrintable(status()));
    // The box offers to run Update Data exactly in the rows whose tag mentions the full update.
    QCOMPARE(text.contains(QStringLiteral("Run Update Data now")), QByteArray(QTest::currentDataTag()).contains("the full update offered"));
    // The status bar's offers follow what the server was found to hold, not the calendar (the
    // sample week lies months back, so the calendar alone would offer both).
    QVERIFY2(status().contains(QStringLiteral("a newer weekly licence file is out")) ==
                 QByteArray(QTest::currentDataTag()).contains("the full update offered"),
             qPrintable(status()));
    // After the run the status bar never offers daily changes again, whatever the server held.
    QVERIFY2(!status().contains(QStringLiteral("File > Apply Daily Changes")), qPrintable(status()));
    // The look-up sees the new licences at once; the window was not reopened.
    QCOMPARE(lookUp(QStringLiteral("N1DNAAE")) == QStringLiteral("N1DNAAE"), newCallFound);
    // With nothing applied, the entity count must not change either.
    if (!newCallFound)
        QCOMPARE(m_dm->condb.scalar(QStringLiteral("select count(1) from FCC_EN")).toLongLong(), before);
    // Temporary daily-* folders in the data folder must be removed after the run.
    QVERIFY(!QDir(programDataPath()).entryList({QStringLiteral("daily-*")}, QDir::Dirs).size());
}

void TestUpdate::keptCurrentInTheBackground() {
    // All six daily files are published: three per service.
    for (const char* name : {"l_am_mon.zip", "l_am_tue.zip", "l_am_wed.zip", "l_gm_mon.zip", "l_gm_tue.zip", "l_gm_wed.zip"})
        m_server->route("/download/pub/uls/daily/" + QByteArray(name),
                        Route::answer(200, "OK", fileBytes(m_samples.filePath(QStringLiteral("daily/") + QLatin1String(name)))));
    QDir().mkpath(programDataPath());
    // The setting is written before the first start, so the background keeping runs as soon as the
    // form starts.
    writeBytes(programDataPath() + QStringLiteral("Quillmarsh.cfg"), "[Settings]\r\nKeepDataCurrent=1\r\n");
    {
        ScopedDialogAnswers startUp;
        startForm();
    }
    // The first start's load, then the days in the background: no box, the outcome in the status bar.
    ScopedDialogAnswers answers;
    // Waiting only while a run is still going. A run that has already finished would never emit to
    // a spy created now.
    if (m_form->backgroundUpdateRunning()) {
        QSignalSpy ended(m_form.get(), &TForm1::backgroundUpdateFinished);
        QVERIFY(ended.wait(kWait));
    }
    QVERIFY(answers.messages.isEmpty());
    const auto* message = m_form->findChild<QLabel*>(QStringLiteral("txtMessage"));
    // Six days: the three amateur files plus the three GMRS files. The full wording is carried in
    // the label's accessible description.
    QCOMPARE(message->text(), QStringLiteral("Updated: 6 days"));
    QVERIFY2(message->accessibleDescription().contains(QStringLiteral("Amateur licences: 3 days applied, now current to April 16, 2026.")),
             qPrintable(message->accessibleDescription()));
    QVERIFY2(status().contains(QStringLiteral("Licence data of April 16, 2026 (amateur), April 16, 2026 (GMRS)")), qPrintable(status()));
    QCOMPARE(lookUp(QStringLiteral("N1DNAAE")), QStringLiteral("N1DNAAE"));
    // Turned off in Setup's settings: no more runs.
    m_form->settings().SaveSetting(QStringLiteral("KeepDataCurrent"), false);
    m_form->applyKeepDataCurrent();
    QVERIFY(!m_form->findChild<QTimer*>(QStringLiteral("tmrKeepCurrent"))->isActive());
}

void TestUpdate::updaterReusesWhatTheWindowFetched() {
    // A server that sends validators and honours them; its copies are newer than the sample's
    // week, so a request naming only that week's date would get them whole again.
    const QDateTime published = QDateTime::currentDateTimeUtc().addDays(-1);
    // Each archive carries an ETag and a Last-Modified a day old. The server answers a request
    // whose validators match without sending the body again.
    for (const auto& [path, file, etag] : {std::tuple{kAmat, "l_amat.zip", "\"am-1\""}, std::tuple{kGmrs, "l_gmrs.zip", "\"gm-1\""},
                                           std::tuple{kCadn, "amateur.zip", "\"ca-1\""}}) {
        Route r = Route::answer(200, "OK", fileBytes(m_samples.filePath(QLatin1String(file))));
        r.etag = etag;
        r.lastModified = published;
        m_server->route(path, r);
    }
    {
        ScopedDialogAnswers quiet;
        startForm();
    }
    // Waits for the index build, so its requests land before the counters below are taken.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->quickFindBuildRunning(), 20000);
    // The server's totals so far. Only requests made after this point are examined, and the body
    // count must not grow.
    const int bodies = m_server->bodiesSent();
    const int asked = m_server->paths().size();
    {
        ScopedDialogAnswers answers(MsgButton::No);
        m_form->mnuApplyDailyChangesClick();
    }
    // The weekly archive the window downloaded is asked for by its own ETag, and not sent again.
    QStringList weeklyAsks;
    // The conditions are recorded at the same index as the paths, so index i gives the headers
    // sent with the i-th request.
    for (int i = asked; i < m_server->paths().size(); ++i)
        if (m_server->paths().at(i) == kAmat)
            weeklyAsks << QString::fromLatin1(m_server->conditions().at(i));
    // Exactly one request for the amateur weekly archive, carrying the ETag stored when it was
    // first downloaded. An unchanged body count shows it was answered without a body.
    QCOMPARE(weeklyAsks.size(), 1);
    QVERIFY2(weeklyAsks.first().startsWith(QStringLiteral("If-None-Match: \"am-1\"")), qPrintable(weeklyAsks.first()));
    QCOMPARE(m_server->bodiesSent(), bodies);

    // A Canadian list the background updater fetched but could not load is no longer offered
    // once Update Data has loaded everything.
    const QString stateFile = DataFolder(programDataPath()).fetchState();
    {
        // Marks the Canadian archive as fetched but not loaded and saves that to the state file,
        // before Update Data runs.
        FetchState state(stateFile);
        state.setPending(m_form->services().canadianArchiveUrl(), true);
        QVERIFY(state.save());
    }
    {
        ScopedDialogAnswers answers;
        runUpdate();
    }
    // Update Data loaded the Canadian list, so the pending mark must be gone from the saved state.
    QVERIFY(!FetchState(stateFile).isPending(m_form->services().canadianArchiveUrl()));
}

void TestUpdate::updateDataWaitsForAnotherUpdate() {
    {
        ScopedDialogAnswers quiet;
        startForm();
    }
    // The form builds Quick Find's index after its start, under the same lock: that ends first.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->quickFindBuildRunning(), 20000);
    const int asked = m_server->requests();
    // Holding the lock on the data folder stands for another update in progress. It stays held
    // until the end of the test.
    UpdateLock other;
    QVERIFY(other.tryLock(programDataPath()));
    ScopedDialogAnswers answers;
    // Update Data returns at once without starting work. It raises one box saying another update
    // is running.
    m_form->FetchFiles();
    QVERIFY(!m_form->dataWorkRunning());
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY2(answers.messages.first().text.startsWith(QLatin1String(kAnotherUpdateRunning)), qPrintable(answers.messages.first().text));
    // Applying daily changes is refused the same way, with a second box.
    m_form->mnuApplyDailyChangesClick();
    QCOMPARE(answers.messages.size(), 2);
    QVERIFY2(answers.messages.last().text.startsWith(QLatin1String(kAnotherUpdateRunning)), qPrintable(answers.messages.last().text));
    // Neither refusal made a request to the server.
    QCOMPARE(m_server->requests(), asked);
}
#include "tst_update.moc"
