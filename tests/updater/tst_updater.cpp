// The licence updater against a local server: a table of what the server publishes and where the
// data stands → what an update does (days applied, the complete weekly update, refusals), the
// conditional requests that keep a second run from downloading anything (and validators a server
// should not have sent, which must never hide a new archive), a day the server would not give
// (told in one sentence naming the server and why), a kept day or weekly archive that cannot be
// read (fetched whole again), a fetch state that is damaged or no file at all, a kept copy dated
// in the future, an unreachable server, two updates at once, and quillmarsh-import --update
// killed at any moment.
#include "SampleGenerator.h"
#include "ArchiveWriter.h"
#include "DailyWriter.h"
#include "core/Database.h"
#include "data/ArchiveExtract.h"
#include "data/ConditionalFetch.h"
#include "data/DailyChanges.h"
#include "data/HeadlessImport.h"
#include "data/LicenceUpdater.h"
#include "data/UpdateLock.h"
#include "tests/support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimeZone>

#include <QThread>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kWait = 120000;

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The archive under a length that falls short of it, with validators all the same: the client
// sees a whole answer and keeps a cut archive.
Route cutShort(const QString& archive, const QDate& modified, const QByteArray& etag) {
    Route cut = Route::answer(200, "OK", bytesOf(archive));
    cut.lastModified = QDateTime(modified, QTime(10, 0), QTimeZone::utc());
    cut.etag = etag;
    cut.declaredLength = cut.body.size() - 200;
    return cut;
}

void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    QVERIFY2(QFile::copy(from, to), qPrintable(from));
}

QStringList tableRows(const QString& dbFile, const QString& table) {
    Database db;
    db.openReadOnly(dbFile);
    Statement st(db, QStringLiteral("select * from %1").arg(table));
    QStringList rows;
    while (st.step()) {
        QStringList values;
        for (int c = 0; c < st.columnCount(); ++c)
            values << st.text(c);
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

const QStringList kTables{QStringLiteral("FCC_EN"), QStringLiteral("FCC_HD"), QStringLiteral("FCC_AM"), QStringLiteral("canada")};

QDate standing(const QString& data, DailyService service) {
    Database db;
    db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
    return serviceStanding(db, service).current();
}

const char* const kDays[] = {"mon", "tue", "wed"};

// The data as the weekly load of April 5 and its days leave it (with its Thursday to Saturday
// missing: a gap).
void standAtWeekBefore(const QString& data, bool gap) {
    Database db;
    db.open(data + QStringLiteral("/FCCdata.db"));
    const QString days = gap ? QStringLiteral("('%1', 'daily', '2026-04-07', 'x'), ('%1', 'daily', '2026-04-08', 'x')")
                             : QStringLiteral("('%1', 'daily', '2026-04-07', 'x'), ('%1', 'daily', '2026-04-08', 'x'),"
                                              " ('%1', 'daily', '2026-04-09', 'x'), ('%1', 'daily', '2026-04-10', 'x'),"
                                              " ('%1', 'daily', '2026-04-11', 'x')");
    for (const char* service : {"AMAT", "GMRS"})
        db.exec(QStringLiteral("delete from quillmarsh_licence_dates where service = '%1';"
                               "insert into quillmarsh_licence_dates values ('%1', 'weekly', '2026-04-05', 'x'), ")
                    .arg(QLatin1String(service)) +
                days.arg(QLatin1String(service)));
}

} // namespace

Q_DECLARE_METATYPE(Route)

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serverStates_data();
    void serverStates();
    void secondRunDownloadsNothing();
    void serverIgnoringConditionsStillSkipsOldDays();
    void hostileValidatorsNeverHideANewArchive_data();
    void hostileValidatorsNeverHideANewArchive();
    void failedDayNamesServerAndReason_data();
    void failedDayNamesServerAndReason();
    void damagedCopyIsFetchedAgain();
    void unreadableDayKeepsTheChainBeforeIt();
    void dayThatCannotBeUnpackedHoldsItsServiceBack();
    void leftoversAreOnlyTheUpdatersOwn();
    void archivesDatedAheadAreRefused_data();
    void archivesDatedAheadAreRefused();
    void fetchStateIsOnlyACache_data();
    void fetchStateIsOnlyACache();
    void damagedWeeklyIsFetchedAgain_data();
    void damagedWeeklyIsFetchedAgain();
    void keptCopyDatedInTheFutureStillAsks();
    void canadianListNotYetLoadedSurvivesALostState();
    void unreachableServerChangesNothing_data();
    void unreachableServerChangesNothing();
    void oneUpdateAtATime();
    void dataFolderThatCannotBeUsed_data();
    void dataFolderThatCannotBeUsed();
    void dailyFolderThatCannotBeWritten();
    void killedAnywhereLeavesAWholeState();

private:
    // A data folder holding the weekly load of April 12 (and its archives as downloaded).
    QString weeklyCopy();
    // quillmarsh-import's environment: a services.ini naming the test server and no other.
    QProcessEnvironment toolEnvironment();
    void publishDay(const char* service, const char* day, const QByteArray& bytes = {});
    void publishWeekly();
    // The Canadian list without its last licence, as published on April 16.
    Route newerCanadianList();
    // On the Friday of the sample week unless told: the next weekly file is not due by the calendar.
    UpdaterReport update(const QString& data, const QDate& today = QDate(2026, 4, 17));

    QTemporaryDir m_samples;
    QTemporaryDir m_end;     // the weekly load of the state the three days lead to
    QTemporaryDir m_work;
    std::unique_ptr<TestHttpServer> m_server;
    int m_copies = 0;
};

void TestUpdater::initTestCase() {
    QDir::setCurrent(qEnvironmentVariable("QM_DIST_DIR"));
    sampledata::SampleOptions options;
    options.outDir = m_samples.path();
    options.zipTable = qEnvironmentVariable("QM_DIST_DIR") + QStringLiteral("/postal_update.csv");
    options.seed = 31;
    options.dailyDays = 3;
    sampledata::generateSampleData(options);
    QString out;
    QTextStream o(&out);
    QVERIFY2(runHeadlessImport(m_samples.path(), o, o) == 0, qPrintable(out));
    for (const char* service : {"AMAT", "GMRS"}) {
        QDir().mkpath(m_end.filePath(QLatin1String(service)));
        const QString from = m_samples.filePath(QStringLiteral("daily/end/") + QLatin1String(service));
        for (const QString& f : QDir(from).entryList(QDir::Files))
            copyFile(from + u'/' + f, m_end.filePath(QStringLiteral("%1/%2").arg(QLatin1String(service), f)));
    }
    QDir().mkpath(m_end.filePath(QStringLiteral("CADN")));
    copyFile(m_samples.filePath(QStringLiteral("CADN/amateur.txt")), m_end.filePath(QStringLiteral("CADN/amateur.txt")));
    QVERIFY2(runHeadlessImport(m_end.path(), o, o) == 0, qPrintable(out));
}

void TestUpdater::init() {
    m_server = std::make_unique<TestHttpServer>();
    publishWeekly();
}

void TestUpdater::cleanup() { m_server.reset(); }

void TestUpdater::publishWeekly() {
    const QDateTime published(QDate(2026, 4, 12), QTime(9, 0), QTimeZone::utc());
    auto serve = [&](const QByteArray& path, const QString& file) {
        Route r = Route::answer(200, "OK", bytesOf(file));
        r.lastModified = published;
        r.etag = '"' + QByteArray::number(qHash(r.body), 16) + '"';
        m_server->route(path, r);
    };
    serve("/download/pub/uls/complete/l_amat.zip", m_samples.filePath(QStringLiteral("l_amat.zip")));
    serve("/download/pub/uls/complete/l_gmrs.zip", m_samples.filePath(QStringLiteral("l_gmrs.zip")));
    serve("/datafiles/amateur.zip", m_samples.filePath(QStringLiteral("amateur.zip")));
}

void TestUpdater::publishDay(const char* service, const char* day, const QByteArray& bytes) {
    const QString name = QStringLiteral("l_%1_%2.zip").arg(QLatin1String(service), QLatin1String(day));
    Route r = Route::answer(200, "OK", bytes.isEmpty() ? bytesOf(m_samples.filePath(QStringLiteral("daily/") + name)) : bytes);
    r.lastModified = QDateTime(QDate(2026, 4, 14), QTime(11, 0), QTimeZone::utc());
    r.etag = '"' + QByteArray::number(qHash(r.body), 16) + '"';
    m_server->route("/download/pub/uls/daily/" + name.toLatin1(), r);
}

Route TestUpdater::newerCanadianList() {
    QTemporaryDir list;
    extractArchive(m_samples.filePath(QStringLiteral("amateur.zip")), list.path());
    const QString txt = list.filePath(QStringLiteral("amateur.txt"));
    QByteArray lines = bytesOf(txt);
    lines.chop(1);
    lines.truncate(lines.lastIndexOf('\n') + 1);   // the list without its last licence
    QFile f(txt);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(lines) != lines.size())
        qFatal("cannot write %s", qPrintable(txt));
    f.close();
    sampledata::writeZipArchive(list.filePath(QStringLiteral("amateur.zip")), {{QStringLiteral("amateur.txt"), txt}}, 0);
    Route newer = Route::answer(200, "OK", bytesOf(list.filePath(QStringLiteral("amateur.zip"))));
    newer.lastModified = QDateTime(QDate(2026, 4, 16), QTime(9, 0), QTimeZone::utc());
    newer.etag = "\"newer-list\"";
    return newer;
}

QProcessEnvironment TestUpdater::toolEnvironment() {
    const QString config = m_work.filePath(QStringLiteral("tool-config"));
    QDir().mkpath(config + QStringLiteral("/quillmarsh"));
    QFile ini(config + QStringLiteral("/quillmarsh/services.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(ini.fileName()));
    ini.write("[Services]\nFccDataServer=" + m_server->base().toLatin1() + "\nCanadaDataServer=" + m_server->base().toLatin1() + "\n");
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    return env;
}

QString TestUpdater::weeklyCopy() {
    const QString dir = m_work.filePath(QStringLiteral("data-%1").arg(++m_copies));
    QDir().mkpath(dir);
    // The archives stay in the data folder as the window's downloads leave them.
    for (const char* f : {"FCCdata.db", "postal.db", "l_amat.zip", "l_gmrs.zip", "amateur.zip"})
        copyFile(m_samples.filePath(QLatin1String(f)), dir + u'/' + QLatin1String(f));
    return dir;
}

UpdaterReport TestUpdater::update(const QString& data, const QDate& today) {
    UpdaterOptions options;
    options.dataFolder = data;
    options.services.FccDataServer = m_server->base();
    options.services.CanadaDataServer = m_server->base();
    options.today = today;
    JobControl control;
    return runLicenceUpdate(options, control);
}

void TestUpdater::serverStates_data() {
    QTest::addColumn<QString>("stands");      // where the data stands before
    QTest::addColumn<QStringList>("published");
    QTest::addColumn<QString>("damaged");     // a published day served damaged
    QTest::addColumn<int>("exit");
    QTest::addColumn<QDate>("amateur");       // where each service stands after
    QTest::addColumn<QDate>("gmrs");
    QTest::addColumn<bool>("weekly");         // the complete weekly update ran
    QTest::addColumn<QString>("says");
    const QDate sun(2026, 4, 12), tue(2026, 4, 14), wed(2026, 4, 16);
    const QStringList all{"am_mon", "am_tue", "am_wed", "gm_mon", "gm_tue", "gm_wed"};
    QTest::newRow("three new days") << "weekly" << all << "" << 0 << wed << wed << false
                                    << "Amateur licences: 3 days applied, now current to April 16, 2026.";
    QTest::newRow("nothing published") << "weekly" << QStringList{} << "" << 0 << sun << sun << false
                                       << "Amateur licences: nothing new, current to April 12, 2026.";
    // Stands at the week before, whole: the days show that the weekly of April 12 is out.
    QTest::newRow("a newer weekly published") << "week before" << all << "" << 0 << wed << wed << true
                                              << "a newer weekly file (of April 12, 2026) is out";
    // Stands at the week before with its Thursday to Saturday missing: a gap.
    QTest::newRow("a gap, mended by the weekly") << "week before, gap" << all << "" << 0 << wed << wed << true
                                                 << "a day after April 8, 2026 is not published";
    // Within the week the server's weekly is the one loaded: nothing mends the gap yet.
    QTest::newRow("a gap in the week") << "weekly" << QStringList{"am_mon", "am_wed"} << "" << 1 << QDate(2026, 4, 14) << sun
                                       << false << "a day after April 14, 2026 is not published";
    // The timer's first run on a new machine: everything is fetched once, and told so.
    QTest::newRow("no data yet") << "nothing" << all << "" << 0 << wed << wed << true << "Fetched amateur.zip.";
    QTest::newRow("a damaged day") << "weekly" << all << "am_tue" << 1 << tue << wed << false
                                   << "the archive of April 15, 2026 (l_am_tue.zip) was refused";
    // The day before the page follows on from the weekly data and goes in; the days after it may
    // lack the day the page stands for, so they wait, and no gap is claimed.
    QTest::newRow("a web page for a day") << "weekly" << all << "am_tue page" << 1 << tue << wed << false
                                          << "Amateur licences: 1 day applied, now current to April 14, 2026; l_am_tue.zip from 127.0.0.1 "
                                             "could not be read: it is not a zip archive.";
    QTest::newRow("a web page for the first day") << "weekly" << all << "am_mon page" << 1 << sun << wed << false
                                                  << "Amateur licences: l_am_mon.zip from 127.0.0.1 could not be read: it is not a zip archive, "
                                                     "so nothing was changed.";
    QTest::newRow("amateur rows in a GMRS archive") << "weekly" << all << "gm_mon as amateur" << 1 << wed << sun << false
                                                    << "not of the GMRS service";
}

void TestUpdater::serverStates() {
    QFETCH(QString, stands);
    QFETCH(QStringList, published);
    QFETCH(QString, damaged);
    QFETCH(int, exit);
    QFETCH(QDate, amateur);
    QFETCH(QDate, gmrs);
    QFETCH(bool, weekly);
    QFETCH(QString, says);
    QString data = weeklyCopy();
    if (stands == QLatin1String("nothing")) {
        data += QStringLiteral("-empty");
        QVERIFY(QDir().mkpath(data));
    }
    if (stands.startsWith(QLatin1String("week before")))
        standAtWeekBefore(data, stands.endsWith(QLatin1String("gap")));
    for (const QString& p : published) {
        const QByteArray service = p.left(2).toLatin1(), day = p.mid(3).toLatin1();
        QByteArray bytes;
        const QString folder = m_work.filePath(QStringLiteral("%1-%2").arg(QTest::currentDataTag(), p).replace(u' ', u'-'));
        if (damaged == p) {
            // Tuesday's amateur archive with its first EN line broken.
            QDir().mkpath(folder);
            extractArchive(m_samples.filePath(QStringLiteral("daily/l_%1.zip").arg(p)), folder);
            QByteArray en = bytesOf(folder + QStringLiteral("/EN.dat"));
            en.replace(0, en.indexOf('\r'), "EN|1|damaged");
            QFile f(folder + QStringLiteral("/EN.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(en);
            f.close();
        } else if (damaged == p + QStringLiteral(" page")) {
            bytes = "<html><body>Scheduled maintenance</body></html>";
        } else if (damaged == p + QStringLiteral(" as amateur")) {
            // The amateur records of the day (without AM.dat) served under the GMRS name.
            QDir().mkpath(folder);
            extractArchive(m_samples.filePath(QStringLiteral("daily/l_am_%1.zip").arg(QLatin1String(day))), folder);
            QVERIFY(QFile::remove(folder + QStringLiteral("/AM.dat")));
        }
        if (QFileInfo(folder + QStringLiteral("/EN.dat")).isFile()) {
            std::vector<sampledata::ArchiveMember> members;
            for (const QString& f : QDir(folder).entryList(QDir::Files))
                members.push_back({f, folder + u'/' + f});
            sampledata::writeZipArchive(folder + QStringLiteral(".zip"), members, 0);
            bytes = bytesOf(folder + QStringLiteral(".zip"));
        }
        publishDay(service.constData(), day.constData(), bytes);
    }
    const UpdaterReport report = update(data);
    const QString text = report.text();
    QVERIFY2(report.exitStatus() == exit, qPrintable(text));
    QVERIFY2(text.contains(says), qPrintable(text));
    QCOMPARE(report.weeklyLoaded, weekly);
    QCOMPARE(standing(data, DailyService::Amateur), amateur);
    QCOMPARE(standing(data, DailyService::Gmrs), gmrs);
    // No message names a temporary folder.
    QVERIFY2(!text.contains(m_work.path()) && !text.contains(QStringLiteral("update-")), qPrintable(text));
    if (amateur == QDate(2026, 4, 16) && gmrs == amateur) {
        // Whole runs end where a weekly load of the days' end state stands, row by row.
        for (const QString& t : kTables)
            QCOMPARE(tableRows(data + QStringLiteral("/FCCdata.db"), t), tableRows(m_end.filePath(QStringLiteral("FCCdata.db")), t));
    }
    Database db;
    db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
    QCOMPARE(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    if (damaged.endsWith(QLatin1String("as amateur"))) {
        // No amateur licence gained a GMRS entity row or lost its operator class.
        QCOMPARE(db.scalar(QStringLiteral("select count(1) from FCC_EN a join FCC_EN g on a.unique_system_identifier = "
                                          "g.unique_system_identifier where a.service = 'AMAT' and g.service = 'GMRS'")).toInt(), 0);
    }
}

void TestUpdater::secondRunDownloadsNothing() {
    for (const char* service : {"am", "gm"})
        for (const char* day : kDays)
            publishDay(service, day);
    const QString data = weeklyCopy();
    const UpdaterReport first = update(data);
    QVERIFY2(first.exitStatus() == 0 && first.daysApplied == 6, qPrintable(first.text()));
    const int bodies = m_server->bodiesSent();
    const int asked = m_server->requests();
    const UpdaterReport second = update(data);
    QVERIFY2(second.exitStatus() == 0, qPrintable(second.text()));
    QCOMPARE(second.result, UpdaterReport::Result::Current);
    QVERIFY2(second.summary.contains(QStringLiteral("Amateur licences: nothing new, current to April 16, 2026.")), qPrintable(second.text()));
    // Every archive asked again was asked conditionally (by its ETag where one came with its body,
    // else by the kept copy's date) and answered 304; no body came.
    QCOMPARE(m_server->bodiesSent(), bodies);
    QVERIFY(m_server->requests() > asked);
    const QList<QByteArray> conditions = m_server->conditions().mid(asked);
    const QList<QByteArray> paths = m_server->paths().mid(asked);
    for (int i = 0; i < paths.size(); ++i)
        if (!paths[i].contains("_thu") && !paths[i].contains("_fri") && !paths[i].contains("_sat") && !paths[i].contains("_sun"))
            QVERIFY2(!conditions[i].isEmpty() && (paths[i].contains("amateur.zip") || conditions[i].startsWith("If-None-Match: \"")),
                     paths[i].constData());
    QVERIFY(m_server->notModifiedSent() >= 7);

    // A lost or damaged state costs downloads, never a skipped change.
    QFile state(data + QStringLiteral("/fetch-state.json"));
    QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
    state.write("{ not json");
    state.close();
    const UpdaterReport third = update(data);
    QVERIFY2(third.exitStatus() == 0 && third.daysApplied == 0, qPrintable(third.text()));
    QVERIFY(m_server->bodiesSent() > bodies);
}

void TestUpdater::serverIgnoringConditionsStillSkipsOldDays() {
    for (const char* day : kDays)
        publishDay("am", day);
    Route r = Route::answer(200, "OK", bytesOf(m_samples.filePath(QStringLiteral("daily/l_am_mon.zip"))));
    r.conditional = false;
    m_server->route("/download/pub/uls/daily/l_am_mon.zip", r);
    const QString data = weeklyCopy();
    QCOMPARE(update(data).daysApplied, 3);
    // Monday comes whole again; its date says it is in already.
    const UpdaterReport again = update(data);
    QVERIFY2(again.exitStatus() == 0 && again.daysApplied == 0, qPrintable(again.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 16));
}

void TestUpdater::hostileValidatorsNeverHideANewArchive_data() {
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QDateTime>("modified");
    const QDateTime monday(QDate(2026, 4, 14), QTime(11, 0), QTimeZone::utc());
    // If-None-Match: * matches whatever the server has, so each later answer would be 304.
    QTest::newRow("ETag *") << QByteArray("*") << monday;
    QTest::newRow("ETag list holding *") << QByteArray("\"a1\", *") << monday;
    // Sent back as If-Modified-Since, a date after every later copy's.
    QTest::newRow("Last-Modified in the far future, no ETag") << QByteArray() << QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc());
    QTest::newRow("an enormous ETag") << '"' + QByteArray(20000, 'e') + '"' << monday;
}

void TestUpdater::hostileValidatorsNeverHideANewArchive() {
    // The server's validators come back to it on the next run; whatever they hold, an archive that
    // changed under the same address must come whole.
    QFETCH(QByteArray, etag);
    QFETCH(QDateTime, modified);
    const QByteArray path = "/download/pub/uls/daily/l_am_mon.zip";
    Route first = Route::answer(200, "OK", bytesOf(m_samples.filePath(QStringLiteral("daily/l_am_mon.zip"))));
    first.etag = etag;
    first.lastModified = modified;
    m_server->route(path, first);
    const QString data = weeklyCopy();
    const UpdaterReport one = update(data);
    QVERIFY2(one.exitStatus() == 0 && one.daysApplied == 1, qPrintable(one.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 14));

    // The address now holds the next day's archive, with ordinary validators.
    Route next = Route::answer(200, "OK", bytesOf(m_samples.filePath(QStringLiteral("daily/l_am_tue.zip"))));
    next.lastModified = QDateTime(QDate(2026, 4, 15), QTime(11, 0), QTimeZone::utc());
    if (!etag.isEmpty())
        next.etag = "\"tue\"";
    m_server->route(path, next);
    const int bodies = m_server->bodiesSent();
    const UpdaterReport two = update(data);
    QVERIFY2(two.exitStatus() == 0 && two.daysApplied == 1, qPrintable(two.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 15));
    QCOMPARE(m_server->bodiesSent(), bodies + 1);
}

void TestUpdater::failedDayNamesServerAndReason_data() {
    QTest::addColumn<Route>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("500") << Route::answer(500, "Internal Server Error", "<html>oops</html>")
                         << QStringLiteral("the server answered 500 Internal Server Error");
    // Only part of the file, though no part was asked for.
    Route partial = Route::answer(206, "Partial Content", "PK");
    partial.headers = {{"Content-Range", "bytes 0-1/90000"}};
    QTest::newRow("206 to a whole request") << partial << QStringLiteral("the server answered 206 Partial Content instead of the file");
    QTest::newRow("204, no content") << Route::answer(204, "No Content", {}) << QStringLiteral("the server answered 204 No Content instead of the file");
    // "Not modified" since a copy it was never asked about: there is no copy to keep.
    QTest::newRow("304 to a request without validators") << Route::answer(304, "Not Modified", {})
                                                         << QStringLiteral("the server answered 304 Not Modified instead of the file");
    // Far more than any day: not taken in (nor left to fill the disk), whatever it holds.
    Route huge = Route::answer(200, "OK", "PK\x03\x04");
    huge.declaredLength = qint64(300) * 1024 * 1024;
    QTest::newRow("larger than a day can be") << huge << QStringLiteral("it is larger than the 268435456 bytes allowed");
}

void TestUpdater::failedDayNamesServerAndReason() {
    QFETCH(Route, answer);
    QFETCH(QString, reason);
    for (const char* day : kDays)
        publishDay("gm", day);
    m_server->route("/download/pub/uls/daily/l_am_mon.zip", answer);
    const QString data = weeklyCopy();
    const UpdaterReport report = update(data);
    QCOMPARE(report.exitStatus(), 1);
    // One sentence for the service: which file, from which server, why; nothing of the service changed.
    const QString sentence = QStringLiteral("Amateur licences: l_am_mon.zip could not be fetched from 127.0.0.1 (%1), so nothing was changed.").arg(reason);
    QVERIFY2(report.summary.contains(sentence), qPrintable(report.text()));
    QVERIFY2(!report.text().contains(m_work.path()) && !report.text().contains(QStringLiteral("http:")), qPrintable(report.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 12));
    QCOMPARE(standing(data, DailyService::Gmrs), QDate(2026, 4, 16));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/daily/l_am_mon.zip")));
}

void TestUpdater::unreadableDayKeepsTheChainBeforeIt() {
    // Tuesday's address still serves Monday's archive and Wednesday's serves a web page: Monday
    // goes in once, the second copy of it is told as such, and the page is named.
    const QByteArray monday = bytesOf(m_samples.filePath(QStringLiteral("daily/l_am_mon.zip")));
    publishDay("am", "mon");
    publishDay("am", "tue", monday);
    publishDay("am", "wed", "<html><body>Scheduled maintenance</body></html>");
    const QString data = weeklyCopy();
    const UpdaterReport report = update(data);
    const QString text = report.text();
    QCOMPARE(report.exitStatus(), 1);
    QCOMPARE(report.daysApplied, 1);
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 14));
    QVERIFY2(report.summary.contains(QStringLiteral("Amateur licences: 1 day applied, now current to April 14, 2026; l_am_wed.zip from "
                                                    "127.0.0.1 could not be read: it is not a zip archive.")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Skipped l_am_tue.zip: the amateur changes of April 14, 2026 came from another archive already.")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("not published")) && !text.contains(QStringLiteral("gap")), qPrintable(text));
    // The page is not kept as the day's copy: nothing would read it again.
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/daily/l_am_wed.zip")));
    QVERIFY(QFileInfo(data + QStringLiteral("/daily/l_am_mon.zip")).isFile());
}

void TestUpdater::dayThatCannotBeUnpackedHoldsItsServiceBack() {
    // Tuesday's archive has a readable "counts" (its date is known) and a damaged EN.dat: it
    // holds amateur back from Tuesday on, is not called a gap, names no work folder, and its
    // copy is fetched whole next time, though the server still tells the same validators.
    QByteArray tuesday = bytesOf(m_samples.filePath(QStringLiteral("daily/l_am_tue.zip")));
    // The first member's data (EN.dat), from its local header: sizes at 18, name and extra lengths at 26.
    auto le = [&](int at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(tuesday[at + i]);
        return int(v);
    };
    QVERIFY(tuesday.startsWith("PK\x03\x04"));
    QCOMPARE(tuesday.mid(30, le(26, 2)), QByteArray("EN.dat"));
    const int data0 = 30 + le(26, 2) + le(28, 2), packed = le(18, 4);
    QVERIFY(packed >= 16);
    for (int i = data0 + packed / 2; i < data0 + packed / 2 + 8; ++i)
        tuesday[i] = char(tuesday[i] ^ 0x5A);
    publishDay("am", "mon");
    publishDay("am", "tue", tuesday);
    publishDay("am", "wed");
    const QString data = weeklyCopy();
    const UpdaterReport one = update(data);
    const QString text = one.text();
    QCOMPARE(one.exitStatus(), 1);
    QCOMPARE(one.daysApplied, 1);
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 14));
    QVERIFY2(std::any_of(one.summary.begin(), one.summary.end(), [](const QString& line) {
                 return line.startsWith(QStringLiteral("Amateur licences: 1 day applied, now current to April 14, 2026; "
                                                       "l_am_tue.zip from 127.0.0.1 was refused: it could not be read: the archive "
                                                       "l_am_tue.zip is damaged"));
             }),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Not applied l_am_wed.zip: the day before it may be the one that could not be fetched or read.")),
             qPrintable(text));
    for (const char* never : {"gap", "not published", "update-", "day-"})
        QVERIFY2(!text.contains(QLatin1String(never)), never);

    Route whole = Route::answer(200, "OK", bytesOf(m_samples.filePath(QStringLiteral("daily/l_am_tue.zip"))));
    whole.lastModified = QDateTime(QDate(2026, 4, 14), QTime(11, 0), QTimeZone::utc());
    whole.etag = '"' + QByteArray::number(qHash(tuesday), 16) + '"';
    m_server->route("/download/pub/uls/daily/l_am_tue.zip", whole);
    const UpdaterReport two = update(data);
    QVERIFY2(two.exitStatus() == 0 && two.daysApplied == 2, qPrintable(two.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 16));
}

void TestUpdater::leftoversAreOnlyTheUpdatersOwn() {
    const QString data = weeklyCopy();
    QTemporaryDir outside;
    auto write = [](const QString& file) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
    };
    // What a killed run left: a marked work folder, and one from before the mark holding only
    // unpacked days.
    write(data + QStringLiteral("/update-k3Pq9a/.quillmarsh-work"));
    write(data + QStringLiteral("/update-k3Pq9a/day-1/EN.dat"));
    write(data + QStringLiteral("/daily-Ab12Cd/day-2/HD.dat"));
    // What the person keeps there under names of the same shape, and a link to a folder elsewhere.
    write(data + QStringLiteral("/daily-backup/l_am_mon.zip"));
    write(data + QStringLiteral("/update-backup/notes.txt"));
    write(outside.filePath(QStringLiteral("day-1/EN.dat")));
    QVERIFY(QFile::link(outside.path(), data + QStringLiteral("/update-linked")));
    removeUpdateLeftovers(data);
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/update-k3Pq9a")));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/daily-Ab12Cd")));
    QVERIFY(QFileInfo(data + QStringLiteral("/daily-backup/l_am_mon.zip")).isFile());
    QVERIFY(QFileInfo(data + QStringLiteral("/update-backup/notes.txt")).isFile());
    QVERIFY(QFileInfo(data + QStringLiteral("/update-linked")).isSymLink());
    QVERIFY(QFileInfo(outside.filePath(QStringLiteral("day-1/EN.dat"))).isFile());
    // A run's own work folder carries the mark, so a run killed with it in place is cleaned next time.
    QString problem;
    const std::unique_ptr<QTemporaryDir> work = makeUpdateWorkFolder(data, &problem);
    QVERIFY2(work, qPrintable(problem));
    work->setAutoRemove(false);
    write(work->filePath(QStringLiteral("day-1/EN.dat")));
    write(work->filePath(QStringLiteral("l_am_mon.zip")));
    removeUpdateLeftovers(data);
    QVERIFY(!QFileInfo::exists(work->path()));
}

void TestUpdater::archivesDatedAheadAreRefused_data() {
    QTest::addColumn<QString>("archive");   // the one served with its counts dated in 2099
    QTest::addColumn<bool>("loaded");       // the data folder holds the weekly load before the run
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("amateur");     // where the amateur licences stand after
    QTest::addColumn<QString>("says");
    QTest::newRow("a day") << "daily/l_am_wed.zip" << true << QDate(2026, 4, 17) << QDate(2026, 4, 15)
                           << "Amateur licences: 2 days applied, now current to April 15, 2026; l_am_wed.zip from 127.0.0.1 was refused: "
                              "it is dated April 16, 2099, which has not come yet.";
    // The calendar says a newer weekly file may be out; the one served is not believed.
    QTest::newRow("the weekly file, asked for by the calendar")
        << "l_amat.zip" << true << QDate(2026, 4, 20) << QDate(2026, 4, 16)
        << "Amateur licences: 3 days applied, now current to April 16, 2026; the weekly file l_amat.zip from 127.0.0.1 was refused: "
           "it is dated April 12, 2099, which has not come yet.";
    QTest::newRow("the weekly file of a first load") << "l_amat.zip" << false << QDate(2026, 4, 17) << QDate()
                                                    << "its archive's \"counts\" file is dated April 12, 2099, which has not come yet";
}

void TestUpdater::archivesDatedAheadAreRefused() {
    // Loaded, such an archive would have the service stand in 2099: every real day and weekly file
    // after it would be older, and the data would never be brought up to date again.
    QFETCH(QString, archive);
    QFETCH(bool, loaded);
    QFETCH(QDate, today);
    QFETCH(QDate, amateur);
    QFETCH(QString, says);
    for (const char* service : {"am", "gm"})
        for (const char* day : kDays)
            publishDay(service, day);
    const QString folder = m_work.filePath(QStringLiteral("ahead-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
    QVERIFY(QDir().mkpath(folder));
    extractArchive(m_samples.filePath(archive), folder);
    {
        QByteArray text = bytesOf(folder + QStringLiteral("/counts"));
        QVERIFY(text.contains("2026"));
        QFile counts(folder + QStringLiteral("/counts"));
        QVERIFY(counts.open(QIODevice::WriteOnly | QIODevice::Truncate));
        counts.write(text.replace("2026", "2099"));
    }
    std::vector<sampledata::ArchiveMember> members;
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        members.push_back({f, folder + u'/' + f});
    sampledata::writeZipArchive(folder + QStringLiteral(".zip"), members, 0);
    Route r = Route::answer(200, "OK", bytesOf(folder + QStringLiteral(".zip")));
    r.lastModified = QDateTime(QDate(2026, 4, 14), QTime(12, 0), QTimeZone::utc());
    m_server->route(archive.startsWith(QLatin1String("daily/")) ? "/download/pub/uls/" + archive.toLatin1()
                                                                : "/download/pub/uls/complete/" + archive.toLatin1(),
                    r);
    QString data = weeklyCopy();
    if (loaded) {
        const UpdaterReport report = update(data, today);
        QCOMPARE(report.exitStatus(), 1);
        QVERIFY2(report.text().contains(says), qPrintable(report.text()));
        QVERIFY(!report.weeklyLoaded);
        QCOMPARE(standing(data, DailyService::Amateur), amateur);
        QCOMPARE(standing(data, DailyService::Gmrs), QDate(2026, 4, 16));
        return;
    }
    // The timer's first run: the tool says why nothing was loaded, and nothing else (no index
    // built over tables that are not there).
    data += QStringLiteral("-empty");
    QVERIFY(QDir().mkpath(data));
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(QStringLiteral(QM_IMPORT_TOOL), {QStringLiteral("--update"), data});
    QVERIFY(tool.waitForStarted());
    // The server answers from this thread: keep it going while the tool runs.
    QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, kWait);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == 1, qPrintable(out + err));
    QVERIFY2(out.contains(says), qPrintable(out));
    QVERIFY2(err.isEmpty(), qPrintable(err));
    Database db;
    db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
    QVERIFY(!db.tableExists(QStringLiteral("FCC_EN")));
}

void TestUpdater::damagedCopyIsFetchedAgain() {
    // A length that falls short of the body cuts the archive with no error; the validators came
    // with it all the same. The next run must not keep that copy as "not modified" for good.
    const QByteArray path = "/download/pub/uls/daily/l_am_mon.zip";
    const Route cut = cutShort(m_samples.filePath(QStringLiteral("daily/l_am_mon.zip")), QDate(2026, 4, 14), "\"mon\"");
    m_server->route(path, cut);
    const QString data = weeklyCopy();
    const UpdaterReport one = update(data);
    QVERIFY2(one.exitStatus() == 1 && one.text().contains(QStringLiteral("l_am_mon.zip from 127.0.0.1 could not be read")), qPrintable(one.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 12));

    Route whole = cut;
    whole.declaredLength = -1;
    m_server->route(path, whole);
    const UpdaterReport two = update(data);
    QVERIFY2(two.exitStatus() == 0 && two.daysApplied == 1, qPrintable(two.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 14));
}

void TestUpdater::fetchStateIsOnlyACache_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong JSON types") << "types";
    QTest::newRow("larger than any state") << "huge";
    QTest::newRow("a folder") << "folder";
    // Opening a FIFO for reading waits for a writer that never comes.
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO") << "link";
}

void TestUpdater::fetchStateIsOnlyACache() {
    QFETCH(QString, kind);
    for (const char* day : kDays)
        publishDay("am", day);
    const QString data = weeklyCopy();
    const QString file = data + QStringLiteral("/fetch-state.json");
    const QByteArray url = m_server->url("/download/pub/uls/daily/l_am_mon.zip").toEncoded();
    if (kind == QLatin1String("types") || kind == QLatin1String("huge")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("types"))
            f.write("{\"urls\": {\"" + url + "\": {\"etag\": 7, \"lastModified\": [\"x\"], \"size\": \"1\", \"modified\": {}},"
                    " \"x\": [1, 2]}, \"pending\": {\"a\": 1}}");
        else
            f.write("{\"urls\": {\"" + url + "\": {\"etag\": \"" + QByteArray(4 * 1024 * 1024, 'x') + "\", \"size\": 0}}}");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    } else {
        const QString fifo = kind == QLatin1String("link") ? m_work.filePath(QStringLiteral("state-fifo")) : file;
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(fifo, file));
        // Reading the state on another thread, so a read that waits for ever fails the test
        // instead of holding it; a writer opened here then lets that thread go.
        std::atomic<bool> read = false;
        std::thread reader([&] {
            FetchState state(file);
            read = true;
        });
        for (int i = 0; i < 100 && !read; ++i)
            QThread::msleep(50);
        const bool readAtOnce = read;
        if (!readAtOnce) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        reader.join();
        QVERIFY2(readAtOnce, "reading a FIFO as the fetch state waited for a writer");
    }
    const UpdaterReport report = update(data);
    QVERIFY2(report.exitStatus() == 0 && report.daysApplied == 3, qPrintable(report.text()));
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 16));
    if (kind != QLatin1String("folder")) {
        // Replaced by a state the next run can use: it asks conditionally and gets nothing whole.
        QVERIFY(QFileInfo(file).isFile());
        const int bodies = m_server->bodiesSent();
        const UpdaterReport again = update(data);
        QVERIFY2(again.result == UpdaterReport::Result::Current, qPrintable(again.text()));
        QCOMPARE(m_server->bodiesSent(), bodies);
    }
}

void TestUpdater::damagedWeeklyIsFetchedAgain_data() {
    QTest::addColumn<bool>("daysCallForIt");   // else the calendar says a newer one may be out
    QTest::addColumn<QString>("says");
    QTest::newRow("asked for by the calendar") << false << "Refused l_amat.zip from 127.0.0.1: it is not a zip archive.";
    QTest::newRow("called for by the days") << true << "The complete weekly update was stopped";
}

void TestUpdater::damagedWeeklyIsFetchedAgain() {
    // The weekly archive cut short under a length that fell short of it, with validators all the
    // same: the run that got it says so, and the next one fetches it whole.
    QFETCH(bool, daysCallForIt);
    QFETCH(QString, says);
    const QByteArray path = "/download/pub/uls/complete/l_amat.zip";
    const Route cut = cutShort(m_samples.filePath(QStringLiteral("l_amat.zip")), QDate(2026, 4, 19), "\"weekly\"");
    m_server->route(path, cut);
    const QString data = weeklyCopy();
    QDate today(2026, 4, 20);
    if (daysCallForIt) {
        standAtWeekBefore(data, false);
        // The kept archive is the one of that week, as downloaded then.
        QFile kept(data + QStringLiteral("/l_amat.zip"));
        QVERIFY(kept.open(QIODevice::ReadWrite));
        QVERIFY(kept.setFileTime(QDateTime(QDate(2026, 4, 6), QTime(9, 0), QTimeZone::utc()), QFileDevice::FileModificationTime));
        for (const char* service : {"am", "gm"})
            for (const char* day : kDays)
                publishDay(service, day);
        today = QDate(2026, 4, 17);
    }
    const UpdaterReport one = update(data, today);
    QVERIFY2(one.exitStatus() == 1 && one.text().contains(says), qPrintable(one.text()));
    QVERIFY(!one.weeklyLoaded);

    Route whole = cut;
    whole.declaredLength = -1;
    m_server->route(path, whole);
    const int bodies = m_server->bodiesSent();
    const UpdaterReport two = update(data, today);
    QVERIFY2(two.exitStatus() == 0, qPrintable(two.text()));
    QCOMPARE(two.weeklyLoaded, daysCallForIt);
    QVERIFY(m_server->bodiesSent() > bodies);
    QCOMPARE(bytesOf(data + QStringLiteral("/l_amat.zip")), whole.body);
}

void TestUpdater::keptCopyDatedInTheFutureStillAsks() {
    // Without validators the Canadian list is asked about by the kept copy's time; a copy written
    // while the clock was set years ahead must not make the server answer 304 to the lists after it.
    const Route newer = newerCanadianList();
    m_server->route("/datafiles/amateur.zip", newer);

    const QString data = weeklyCopy();
    QFile kept(data + QStringLiteral("/amateur.zip"));
    QVERIFY(kept.open(QIODevice::ReadWrite));
    QVERIFY(kept.setFileTime(QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()), QFileDevice::FileModificationTime));
    kept.close();
    const int before = tableRows(data + QStringLiteral("/FCCdata.db"), QStringLiteral("canada")).size();
    const UpdaterReport report = update(data);
    QVERIFY2(report.exitStatus() == 0 && report.weeklyLoaded, qPrintable(report.text()));
    QCOMPARE(tableRows(data + QStringLiteral("/FCCdata.db"), QStringLiteral("canada")).size(), before - 1);
}

void TestUpdater::canadianListNotYetLoadedSurvivesALostState() {
    // A weekly load from the updater, so the data knows the copy of each archive it came from.
    const QString data = weeklyCopy();
    QVERIFY(QFile::remove(data + QStringLiteral("/amateur.zip")));
    const UpdaterReport first = update(data);
    QVERIFY2(first.exitStatus() == 0 && first.weeklyLoaded, qPrintable(first.text()));
    const int before = tableRows(data + QStringLiteral("/FCCdata.db"), QStringLiteral("canada")).size();

    // A newer list is fetched, but the weekly update it calls for stops at the GMRS file.
    const Route newer = newerCanadianList();
    m_server->route("/datafiles/amateur.zip", newer);
    m_server->route("/download/pub/uls/complete/l_gmrs.zip", Route::answer(500, "Internal Server Error", "try later"));
    const UpdaterReport stopped = update(data);
    QVERIFY2(stopped.exitStatus() == 1 && !stopped.weeklyLoaded, qPrintable(stopped.text()));
    QCOMPARE(tableRows(data + QStringLiteral("/FCCdata.db"), QStringLiteral("canada")).size(), before);

    // The fetch state is lost: asked by the kept copy's time, the server says "not modified",
    // and the list that was never loaded still is.
    QVERIFY(QFile::remove(data + QStringLiteral("/fetch-state.json")));
    publishWeekly();
    m_server->route("/datafiles/amateur.zip", newer);
    const UpdaterReport next = update(data);
    QVERIFY2(next.exitStatus() == 0 && next.weeklyLoaded, qPrintable(next.text()));
    QCOMPARE(tableRows(data + QStringLiteral("/FCCdata.db"), QStringLiteral("canada")).size(), before - 1);
    // Loaded, it is not loaded again.
    const UpdaterReport after = update(data);
    QVERIFY2(after.exitStatus() == 0 && !after.weeklyLoaded, qPrintable(after.text()));
}

void TestUpdater::unreachableServerChangesNothing_data() {
    QTest::addColumn<bool>("takesConnections");
    QTest::newRow("refuses connections") << false;
    // Every address is on the same server: one that takes a connection and hangs up (or says
    // nothing for a minute) is asked once, not fourteen times over.
    QTest::newRow("hangs up without a word") << true;
}

void TestUpdater::unreachableServerChangesNothing() {
    QFETCH(bool, takesConnections);
    const QString data = weeklyCopy();
    QStringList before;
    for (const QString& t : kTables)
        before << tableRows(data + QStringLiteral("/FCCdata.db"), t);
    QTcpServer mute;
    int connections = 0;
    QObject::connect(&mute, &QTcpServer::newConnection, &mute, [&] {
        while (QTcpSocket* s = mute.nextPendingConnection()) {
            ++connections;
            s->abort();
            s->deleteLater();
        }
    });
    UpdaterOptions options;
    options.dataFolder = data;
    if (takesConnections) {
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        options.services.FccDataServer = QStringLiteral("http://127.0.0.1:%1").arg(mute.serverPort());
    } else {
        options.services.FccDataServer = TestHttpServer::refusedUrl().toString(QUrl::StripTrailingSlash);
    }
    options.services.CanadaDataServer = options.services.FccDataServer;
    JobControl control;
    const UpdaterReport report = runLicenceUpdate(options, control);
    QCOMPARE(report.exitStatus(), 2);
    QCOMPARE(report.summary.size(), 1);
    QVERIFY2(report.summary.first().startsWith(QStringLiteral("The FCC's server 127.0.0.1 could not be reached")), qPrintable(report.text()));
    QVERIFY2(!report.text().contains(QStringLiteral("up to date")) && !report.text().contains(QStringLiteral("current to")), qPrintable(report.text()));
    // Qt asks again once on a connection closed before any answer.
    QVERIFY2(connections <= 2, qPrintable(QString::number(connections)));
    QStringList after;
    for (const QString& t : kTables)
        after << tableRows(data + QStringLiteral("/FCCdata.db"), t);
    QCOMPARE(after, before);
}

void TestUpdater::dataFolderThatCannotBeUsed_data() {
    QTest::addColumn<QString>("folder");   // under the work folder, where a file "plain" exists
    QTest::addColumn<QString>("said");
    QTest::newRow("a file") << "plain" << "\"%1\" is not a folder";
    QTest::newRow("a folder under a file") << "plain/data" << "the data folder \"%1\" cannot be created";
}

void TestUpdater::dataFolderThatCannotBeUsed() {
    QFETCH(QString, folder);
    QFETCH(QString, said);
    for (const char* day : kDays)
        publishDay("am", day);
    const QString file = m_work.filePath(QStringLiteral("plain"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a folder\n");
    }
    const QString path = m_work.filePath(folder);
    // Were the folder taken, the tool would ask the test server and no other.
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(QStringLiteral(QM_IMPORT_TOOL), {QStringLiteral("--update"), path});
    QVERIFY(tool.waitForFinished(kWait));
    QCOMPARE(tool.exitCode(), 2);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(err.contains(said.arg(path)), qPrintable(err));
    QCOMPARE(m_server->requests(), 0);
    QCOMPARE(bytesOf(file), QByteArray("not a folder\n"));
}

void TestUpdater::dailyFolderThatCannotBeWritten() {
    // A file where the kept daily archives go: the fault is here, not the server's.
    for (const char* day : kDays)
        publishDay("am", day);
    const QString data = weeklyCopy();
    {
        QFile blocker(data + QStringLiteral("/daily"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder\n");
    }
    const UpdaterReport report = update(data);
    QCOMPARE(report.exitStatus(), 2);
    QCOMPARE(report.summary.size(), 1);
    QVERIFY2(report.summary.first().startsWith(QStringLiteral("The daily files cannot be saved in %1 (").arg(QDir::toNativeSeparators(data + QStringLiteral("/daily")))),
             qPrintable(report.text()));
    QVERIFY2(!report.text().contains(QStringLiteral("could not be reached")), qPrintable(report.text()));
    QCOMPARE(m_server->requests(), 0);
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 12));
}

void TestUpdater::oneUpdateAtATime() {
    for (const char* day : kDays)
        publishDay("am", day);
    const QString data = weeklyCopy();
    UpdateLock other;
    QVERIFY(other.tryLock(data));
    const UpdaterReport refused = update(data);
    QCOMPARE(refused.exitStatus(), 2);
    QVERIFY2(refused.text().startsWith(QLatin1String(kAnotherUpdateRunning)), qPrintable(refused.text()));
    QCOMPARE(m_server->requests(), 0);
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 12));
    // quillmarsh-import on the same folder is refused the same way, whatever it was asked to do.
    for (const QStringList& args : {QStringList{QStringLiteral("--update"), data}, QStringList{data},
                                    QStringList{data, QStringLiteral("--daily"), m_samples.filePath(QStringLiteral("daily/l_am_mon.zip"))}}) {
        QProcess tool;
        tool.start(QStringLiteral(QM_IMPORT_TOOL), args);
        QVERIFY(tool.waitForFinished(kWait));
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY2(tool.readAllStandardError().contains(kAnotherUpdateRunning), qPrintable(args.join(u' ')));
    }
    QCOMPARE(standing(data, DailyService::Amateur), QDate(2026, 4, 12));
    other.unlock();
    QCOMPARE(update(data).daysApplied, 3);
}

void TestUpdater::killedAnywhereLeavesAWholeState() {
    for (const char* service : {"am", "gm"})
        for (const char* day : kDays)
            publishDay(service, day);
    // The rows of each whole state: the weekly and each day after it, amateur and GMRS together.
    QHash<QString, qint64> rowsAt;
    auto key = [](const QString& data) {
        return standing(data, DailyService::Amateur).toString(Qt::ISODate) + u'/' + standing(data, DailyService::Gmrs).toString(Qt::ISODate);
    };
    auto rows = [](const QString& data) {
        Database db;
        db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
        return db.scalar(QStringLiteral("select (select count(1) from FCC_EN) * 1000003 + (select count(1) from FCC_HD) * 1009 +"
                                        " (select count(1) from FCC_AM)")).toLongLong();
    };
    {
        const QString data = weeklyCopy();
        rowsAt.insert(key(data), rows(data));
        QString out;
        QTextStream o(&out);
        for (const char* service : {"am", "gm"})
            for (const char* day : kDays) {
                QVERIFY(runHeadlessDailyImport(data, {m_samples.filePath(QStringLiteral("daily/l_%1_%2.zip").arg(QLatin1String(service), QLatin1String(day)))}, o, o) == 0);
                rowsAt.insert(key(data), rows(data));
            }
    }
    // The services.ini the tool reads over the shipped one: the user's, in its configuration folder.
    QTemporaryDir cwd;
    QVERIFY(QDir().mkpath(cwd.filePath(QStringLiteral("config/quillmarsh"))));
    QFile ini(cwd.filePath(QStringLiteral("config/quillmarsh/services.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Services]\nFccDataServer=" + m_server->base().toLatin1() + "\nCanadaDataServer=" + m_server->base().toLatin1() + "\n");
    ini.close();
    int killedInside = 0;
    for (int delayMs : {5, 20, 40, 60, 80, 100, 130, 160, 200, 260}) {
        const QString data = weeklyCopy();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), cwd.filePath(QStringLiteral("config")));
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(cwd.path());
        tool.start(QStringLiteral(QM_IMPORT_TOOL), {QStringLiteral("--update"), data});
        QVERIFY(tool.waitForStarted());
        // The server answers from this thread: keep it going while the tool runs.
        QTest::qWait(delayMs);
        if (tool.state() == QProcess::Running) {
            ::kill(pid_t(tool.processId()), SIGKILL);
            ++killedInside;
        }
        QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, kWait);
        Database db;
        db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
        QCOMPARE(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        db.close();
        QVERIFY2(rowsAt.contains(key(data)), qPrintable(key(data)));
        QCOMPARE(rows(data), rowsAt.value(key(data)));
        // The next run finishes the job from there and cleans what the killed one left.
        const UpdaterReport next = update(data);
        QVERIFY2(next.exitStatus() == 0, qPrintable(next.text()));
        QCOMPARE(key(data), QStringLiteral("2026-04-16/2026-04-16"));
        QVERIFY(QDir(data).entryList({QStringLiteral("update-*")}, QDir::Dirs).isEmpty());
    }
    QVERIFY(killedInside > 0);
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
