// The daily licence changes: the counts file's date, the chain of days, and whole runs on a
// generated weekly set with its following days, compared row by row with a weekly load of the
// state the days lead to.
#include "SampleGenerator.h"
#include "DailyWriter.h"
#include "ArchiveWriter.h"
#include "core/Database.h"
#include "data/ArchiveExtract.h"
#include "data/DailyChanges.h"
#include "data/HeadlessImport.h"
#include "data/RecordParsers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <sys/stat.h>
#include <thread>

namespace {

// Reads every row of the table from a read-only connection, joins each row's column texts with '|'
// (a row of 1 and W1XYZ becomes "1|W1XYZ"), and sorts the list. Two databases holding the same
// rows in a different order therefore compare equal. The table name is pasted into the SQL, so
// callers pass only fixed names.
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
    // Sorting removes any dependence on insertion order, which differs between a weekly load and a
    // chain of applied days.
    rows.sort();
    return rows;
}

// The three tables the tests compare. The fixed-size arrays of three snapshots further down index
// this list, so their size must follow it.
const QStringList kTables{QStringLiteral("FCC_EN"), QStringLiteral("FCC_HD"), QStringLiteral("FCC_AM")};

// QFile::copy does not overwrite an existing target, so any old copy is removed first. A failed
// QVERIFY here returns only from this helper: the failure is recorded, but the calling test keeps
// running.
void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    QVERIFY2(QFile::copy(from, to), qPrintable(from));
}

// Status stays -1 until a run has filled it in. The tests expect 0 for a clean run, 1 when input
// was refused and 2 when the database is missing or failed.
struct RunOutput {
    int status = -1;
    QString out;
    QString err;
};

// Runs the daily import in process, with its two output streams writing into the strings. The
// streams are flushed before returning, because QTextStream buffers and the strings could
// otherwise still lack the last text.
RunOutput runDaily(const QString& data, const QStringList& inputs) {
    RunOutput r;
    QTextStream out(&r.out), err(&r.err);
    r.status = runHeadlessDailyImport(data, inputs, out, err);
    out.flush();
    err.flush();
    return r;
}

} // namespace

// The sample set is generated and loaded once. Each test then works on its own copy of that weekly
// load and compares the result with the separate weekly load of the end state.
class TestDaily : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void countsDate_data();
    void countsDate();
    void chainPlan_data();
    void chainPlan();
    void newerWeekly_data();
    void newerWeekly();
    void weekAndDaysEqualWeeklyLoadOfTheEnd();
    void dayNotWholeKeepsTheLastWholeDay_data();
    void dayNotWholeKeepsTheLastWholeDay();
    void cancelInsideADayRollsItBack();
    void unusableInputs();
    void folderOfArchives();
    void refusedRecords_data();
    void refusedRecords();
    void dayReadBeforeAnotherRunAppliedIt();
    void waitsForAnotherWriter();
    void databaseFailurePartWay();
    void sameDayFromTwoArchives();
    void rowsRewrittenAndRowsAdded();

private:
    // A fresh data folder holding the weekly load.
    QString weeklyCopy();
    // Path of a generated daily archive, or of a day folder, inside the samples' daily folder.
    QString archive(const char* name) const { return m_samples.filePath(QStringLiteral("daily/") + QLatin1String(name)); }

    // Generated sample files, plus the databases from their weekly load, which weeklyCopy
    // duplicates.
    QTemporaryDir m_samples;
    // Weekly load of the state the generated days lead to: the reference that applied days must
    // match.
    QTemporaryDir m_end;
    // Scratch space for database copies and for altered day folders.
    QTemporaryDir m_work;
    // Numbers the copies so each gets its own folder: the first call makes data-1, the next
    // data-2.
    int m_copies = 0;
};

void TestDaily::initTestCase() {
    // The schema scripts and the zip list are found where the program finds them: the current folder.
    QDir::setCurrent(qEnvironmentVariable("QM_DIST_DIR"));
    // A fixed seed keeps the generated records, and so every expected message, the same on each
    // run. Three daily days for two services give the six archives checked below.
    sampledata::SampleOptions options;
    options.outDir = m_samples.path();
    options.zipTable = qEnvironmentVariable("QM_DIST_DIR") + QStringLiteral("/postal_update.csv");
    options.seed = 23;
    options.archives = false;
    options.dailyDays = 3;
    const sampledata::SampleSummary s = sampledata::generateSampleData(options);
    // The archive named for Monday carries the changes dated April 14, as the expected messages
    // further down show.
    QCOMPARE(s.dailyArchives, (QStringList{"l_am_mon.zip", "l_gm_mon.zip", "l_am_tue.zip", "l_gm_tue.zip", "l_am_wed.zip", "l_gm_wed.zip"}));
    QString out, err;
    QTextStream o(&out), e(&err);
    // The weekly load of the samples themselves, which gives the FCCdata.db and postal.db that
    // weeklyCopy copies.
    QVERIFY2(runHeadlessImport(m_samples.path(), o, e) == 0, qPrintable(out + err));
    // The state the days lead to, loaded as a weekly set.
    for (const char* service : {"AMAT", "GMRS"}) {
        // Each service's end-state record files are copied into their own folder under m_end.
        QDir().mkpath(m_end.filePath(QLatin1String(service)));
        for (const QString& f : QDir(m_samples.filePath(QStringLiteral("daily/end/") + QLatin1String(service))).entryList(QDir::Files))
            copyFile(m_samples.filePath(QStringLiteral("daily/end/%1/%2").arg(QLatin1String(service), f)),
                     m_end.filePath(QStringLiteral("%1/%2").arg(QLatin1String(service), f)));
    }
    // The CADN file is copied unchanged from the samples, so both loads hold the same data for it
    // and only the daily services can differ.
    QDir().mkpath(m_end.filePath(QStringLiteral("CADN")));
    copyFile(m_samples.filePath(QStringLiteral("CADN/amateur.txt")), m_end.filePath(QStringLiteral("CADN/amateur.txt")));
    // Loads the end state exactly as a weekly set would be loaded. This is the database every full
    // chain of days is compared against.
    QVERIFY2(runHeadlessImport(m_end.path(), o, e) == 0, qPrintable(out + err));
}

// Copies both databases into a new folder, so no test sees another test's changes.
QString TestDaily::weeklyCopy() {
    const QString dir = m_work.filePath(QStringLiteral("data-%1").arg(++m_copies));
    QDir().mkpath(dir);
    for (const char* f : {"FCCdata.db", "postal.db"})
        copyFile(m_samples.filePath(QLatin1String(f)), dir + u'/' + QLatin1String(f));
    return dir;
}

// Only the first line of the counts text is searched for the creation date. Both the weekday-name
// form and the ISO form are accepted.
void TestDaily::countsDate_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("as the FCC writes it") << QByteArray("File Creation Date: Sun Apr 12 07:02:11 EDT 2026\r\n     405 AM.dat\r\n")
                                          << QDate(2026, 4, 12);
    // The day is padded with a space to two characters, so two spaces sit before the 1.
    QTest::newRow("one-digit day padded") << QByteArray("File Creation Date: Tue Dec  1 19:11:55 EST 2026\n") << QDate(2026, 12, 1);
    // A leading byte order mark and a lowercase label must both be passed over; February 29 is
    // valid in 2028.
    QTest::newRow("byte order mark, other case") << QByteArray("\xEF\xBB\xBF" "file creation date: Sat Feb 29 01:00:00 UTC 2028")
                                                 << QDate(2028, 2, 29);
    QTest::newRow("ISO date") << QByteArray("File Creation Date: 2026-04-14") << QDate(2026, 4, 14);
    QTest::newRow("no date") << QByteArray("File Creation Date: sample data\r\n") << QDate();
    // A syntactically complete date that names no real day gives an invalid QDate.
    QTest::newRow("no such day") << QByteArray("File Creation Date: Mon Feb 30 07:02:11 EST 2026") << QDate();
    QTest::newRow("no year") << QByteArray("File Creation Date: Sun Apr 12 07:02:11 EDT") << QDate();
    // Text on a later line is not searched, even when the line is well formed.
    QTest::newRow("date only on the second line") << QByteArray("counts\nFile Creation Date: Sun Apr 12 07:02:11 EDT 2026") << QDate();
    QTest::newRow("empty") << QByteArray() << QDate();
}

void TestDaily::countsDate() {
    QFETCH(QByteArray, text);
    QFETCH(QDate, date);
    QCOMPARE(countsCreationDate(text), date);
}

// The apply and older columns hold indices into the available list, and apply lists them in the
// order they go in. In the first row, available is thu, tue, wed, so apply is 1, 2, 0, which means
// tue, wed, thu.
void TestDaily::chainPlan_data() {
    QTest::addColumn<QDate>("standing");
    QTest::addColumn<QList<QDate>>("available");
    QTest::addColumn<QList<int>>("apply");
    QTest::addColumn<QList<int>>("older");
    QTest::addColumn<QDate>("gapAfter");
    const QDate sun(2026, 4, 12), tue(2026, 4, 14), wed(2026, 4, 15), thu(2026, 4, 16), sat(2026, 4, 18);
    const QDate prevSat(2026, 4, 11), nextTue(2026, 4, 21);
    QTest::newRow("a week's days in any order") << sun << QList<QDate>{thu, tue, wed} << QList<int>{1, 2, 0} << QList<int>{} << QDate();
    // A day equal to the standing date counts as older. Here prevSat, tue and wed are all at or
    // before wed, and only thu is applied.
    QTest::newRow("older than the weekly, and applied before") << wed << QList<QDate>{prevSat, tue, wed, thu}
                                                               << QList<int>{3} << QList<int>{0, 1, 2} << QDate();
    // Tuesday goes in, Wednesday is absent, so the chain stops with gapAfter tue. Thursday and
    // Saturday land in afterGap: 1 + 0 + 2 = 3 available.
    QTest::newRow("a missing Wednesday stops the chain") << sun << QList<QDate>{tue, thu, sat} << QList<int>{0} << QList<int>{} << tue;
    // Wednesday with no Tuesday before it leaves nothing to apply, and the gap opens right after
    // the standing Sunday.
    QTest::newRow("the first day missing") << sun << QList<QDate>{wed} << QList<int>{} << QList<int>{} << sun;
    // Sunday and Monday are no publishing days: Saturday to Tuesday is unbroken.
    QTest::newRow("over the weekend") << sat << QList<QDate>{nextTue} << QList<int>{0} << QList<int>{} << QDate();
    // A date given twice is applied once. Its second index lands in older.
    QTest::newRow("a day twice") << sun << QList<QDate>{tue, tue} << QList<int>{0} << QList<int>{1} << QDate();
    // Both days are at or before the standing Thursday, so the plan is empty apart from older.
    QTest::newRow("nothing new") << thu << QList<QDate>{tue, thu} << QList<int>{} << QList<int>{0, 1} << QDate();
}

void TestDaily::chainPlan() {
    QFETCH(QDate, standing);
    QFETCH(QList<QDate>, available);
    QFETCH(QList<int>, apply);
    QFETCH(QList<int>, older);
    QFETCH(QDate, gapAfter);
    const DailyPlan plan = planDailyChain(standing, available);
    QCOMPARE(plan.apply, apply);
    QCOMPARE(plan.older, older);
    QCOMPARE(plan.gapAfter, gapAfter);
    // The counts must add up, so every available date is placed somewhere and none is counted
    // twice.
    QCOMPARE(plan.apply.size() + plan.older.size() + plan.afterGap.size(), available.size());
}

// shown is the Sunday of a newer weekly set that the days prove exists. due is decided from the
// weekly date and today's date alone.
void TestDaily::newerWeekly_data() {
    QTest::addColumn<QDate>("weekly");
    QTest::addColumn<QList<QDate>>("available");
    QTest::addColumn<QDate>("shown");   // the newer weekly's day the days show; invalid: none
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("due");      // by the calendar alone
    const QDate sun(2026, 4, 12), sat(2026, 4, 18), nextSun(2026, 4, 19), nextMon(2026, 4, 20), nextTue(2026, 4, 21);
    // Days within the loaded week show no newer weekly, and on Saturday 18 none is due yet.
    QTest::newRow("the loaded week's days") << sun << QList<QDate>{QDate(2026, 4, 14), sat} << QDate() << sat << false;
    // A day dated the next Sunday shows that weekly. On that Sunday itself the calendar does not
    // yet call it due.
    QTest::newRow("a day of the next Sunday") << sun << QList<QDate>{sat, nextSun} << nextSun << nextSun << false;
    // A day dated Tuesday 21 still shows Sunday 19, whatever the list order. From Monday 20 the
    // calendar calls it due.
    QTest::newRow("a day after it, in any order") << sun << QList<QDate>{nextTue, sat} << nextSun << nextMon << true;
    // An invalid date in the list is ignored. On Tuesday 21 the calendar alone makes the weekly
    // due.
    QTest::newRow("an unreadable date is no sign") << sun << QList<QDate>{QDate()} << QDate() << nextTue << true;
    // With no weekly date known, neither a shown weekly nor a due one is reported.
    QTest::newRow("no weekly loaded") << QDate() << QList<QDate>{nextTue} << QDate() << nextTue << false;
}

void TestDaily::newerWeekly() {
    QFETCH(QDate, weekly);
    QFETCH(QList<QDate>, available);
    QFETCH(QDate, shown);
    QFETCH(QDate, today);
    QFETCH(bool, due);
    QCOMPARE(newerWeeklyShownBy(weekly, available), shown);
    QCOMPARE(newerWeeklyDue(weekly, today), due);
}

void TestDaily::weekAndDaysEqualWeeklyLoadOfTheEnd() {
    const QString data = weeklyCopy();
    const QString fcc = data + QStringLiteral("/FCCdata.db");
    {
        Database db;
        db.openReadOnly(fcc);
        // Before any day is applied, both services stand at the weekly date.
        QCOMPARE(licenceDataText(db), QStringLiteral("Licence data of April 12, 2026 (amateur), April 12, 2026 (GMRS)"));
    }
    // Given in no particular order; each service's days go in by date.
    const RunOutput r = runDaily(data, {archive("l_gm_wed.zip"), archive("l_am_tue.zip"), archive("l_am_wed.zip"),
                                        archive("l_am_mon.zip"), archive("l_gm_mon.zip"), archive("l_gm_tue.zip")});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Applied l_am_mon.zip: the amateur changes of April 14, 2026")), qPrintable(r.out));
    // The Monday archive was listed after the Tuesday one, yet must be reported first, because
    // days are applied by date and not by argument order.
    QVERIFY2(r.out.indexOf(QStringLiteral("Applied l_am_mon.zip")) < r.out.indexOf(QStringLiteral("Applied l_am_tue.zip")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Licence data of April 16, 2026 (amateur), April 16, 2026 (GMRS)")), qPrintable(r.out));
    // After all six days, every compared table must match the weekly load of the end state, row
    // for row.
    for (const QString& t : kTables)
        QCOMPARE(tableRows(fcc, t), tableRows(m_end.filePath(QStringLiteral("FCCdata.db")), t));

    // Again: nothing is newer, nothing changes.
    const RunOutput again = runDaily(data, {archive("l_am_mon.zip"), archive("l_am_wed.zip")});
    // Only amateur archives are given. Both are already applied, so the run succeeds and changes
    // nothing.
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.contains(QStringLiteral("Amateur licences: nothing new, current to April 16, 2026.")), qPrintable(again.out));
    for (const QString& t : kTables)
        QCOMPARE(tableRows(fcc, t), tableRows(m_end.filePath(QStringLiteral("FCCdata.db")), t));

    // A new weekly load starts the service afresh: the days applied before are forgotten.
    Database db;
    db.open(fcc);
    // Recording a weekly load resets only that service. GMRS keeps its three applied days, as the
    // last check shows.
    recordWeeklyLoad(db, DailyService::Amateur, QDate(2026, 4, 19));
    const ServiceStanding s = serviceStanding(db, DailyService::Amateur);
    QCOMPARE(s.weekly, QDate(2026, 4, 19));
    QVERIFY(s.days.isEmpty());
    QCOMPARE(serviceStanding(db, DailyService::Gmrs).days.size(), 3);
}

void TestDaily::dayNotWholeKeepsTheLastWholeDay_data() {
    // An empty value means no Tuesday input at all; every other value selects how Tuesday's input
    // is spoiled.
    QTest::addColumn<QString>("second");   // what stands in for Tuesday's amateur archive
    QTest::addColumn<QString>("says");
    // Without Tuesday, Wednesday cannot follow Monday's April 14, so a gap is reported after it.
    QTest::newRow("missing: a gap") << "" << "The amateur daily files have a gap after April 14, 2026: the complete weekly files are needed";
    QTest::newRow("a damaged record") << "damaged" << "Refused l_am_tue: line 1 of EN.dat is damaged";
    QTest::newRow("a record file missing") << "no-am" << "Refused l_am_tue: the record file AM.dat is missing";
    QTest::newRow("not an archive") << "not-zip" << "Refused l_am_tue.zip: it could not be read";
    // Where the service would stand after it, every real day and weekly file would be older.
    QTest::newRow("dated years ahead") << "ahead" << "Refused l_am_tue: it is dated April 15, 2099, which has not come yet";
}

// In every row, Monday applies, Tuesday is refused or missing, and Wednesday must then be
// withheld. The database must equal the Monday-only state.
void TestDaily::dayNotWholeKeepsTheLastWholeDay() {
    QFETCH(QString, second);
    QFETCH(QString, says);
    // The state after Monday alone, to compare with.
    const QString afterFirst = weeklyCopy();
    QCOMPARE(runDaily(afterFirst, {archive("l_am_mon.zip")}).status, 0);

    QStringList inputs{archive("l_am_mon.zip"), archive("l_am_wed.zip")};
    if (second == QLatin1String("not-zip")) {
        // A file named like the archive but holding HTML must be refused as unreadable.
        const QString fake = m_work.filePath(QStringLiteral("l_am_tue.zip"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html>maintenance</html>");
        f.close();
        inputs << fake;
    } else if (!second.isEmpty()) {
        // The folder is named l_am_tue, so refusals name it without .zip, as the expected messages
        // do. The variant name in the path keeps each row's folder apart.
        const QString folder = m_work.filePath(QStringLiteral("%1/l_am_tue").arg(second));
        QDir().mkpath(folder);
        extractArchive(archive("l_am_tue.zip"), folder);
        if (second == QLatin1String("no-am")) {
            QVERIFY(QFile::remove(folder + QStringLiteral("/AM.dat")));
        } else if (second == QLatin1String("ahead")) {
            QFile counts(folder + QStringLiteral("/counts"));
            QVERIFY(counts.open(QIODevice::ReadOnly));
            // Every occurrence of 2026 in counts becomes 2099, which moves the creation date to
            // April 15, 2099.
            const QByteArray text = counts.readAll().replace("2026", "2099");
            counts.close();
            QVERIFY(counts.open(QIODevice::WriteOnly | QIODevice::Truncate));
            counts.write(text);
        } else {
            QFile en(folder + QStringLiteral("/EN.dat"));
            QVERIFY(en.open(QIODevice::ReadOnly));
            QByteArray bytes = en.readAll();
            en.close();
            // Replaces the first record, up to its carriage return, with a three-field record the
            // reader must reject.
            bytes.replace(0, bytes.indexOf('\r'), "EN|1|damaged");
            QVERIFY(en.open(QIODevice::WriteOnly | QIODevice::Truncate));
            en.write(bytes);
        }
        inputs << folder;
    }
    const QString data = weeklyCopy();
    const RunOutput r = runDaily(data, inputs);
    // One refused input is enough to make the run's status 1.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.contains(says), qPrintable(r.out));
    // Checks for Applied only at the start of a line. The Not applied line must not count.
    QVERIFY2(!r.out.startsWith(QStringLiteral("Applied l_am_wed")) && !r.out.contains(QStringLiteral("\nApplied l_am_wed")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Not applied l_am_wed.zip")), qPrintable(r.out));
    for (const QString& t : kTables)
        QCOMPARE(tableRows(data + QStringLiteral("/FCCdata.db"), t), tableRows(afterFirst + QStringLiteral("/FCCdata.db"), t));
    Database db;
    db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
    // The standing must stop at Monday's date, not at any later day.
    QCOMPARE(serviceStanding(db, DailyService::Amateur).current(), QDate(2026, 4, 14));
}

void TestDaily::cancelInsideADayRollsItBack() {
    const QString data = weeklyCopy();
    const QString fcc = data + QStringLiteral("/FCCdata.db");
    // Snapshot of the three tables before the day, to prove that a cancelled day leaves no trace.
    QStringList before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = tableRows(fcc, kTables[i]);
    const QString folder = m_work.filePath(QStringLiteral("cancel/l_am_mon"));
    QDir().mkpath(folder);
    extractArchive(archive("l_am_mon.zip"), folder);
    // An empty county table is enough for reading the day, and the day's date comes from its
    // counts file.
    const DayChanges day = readDayFolder(folder, DailyService::Amateur, CountyTable());
    QCOMPARE(day.created, QDate(2026, 4, 14));
    QVERIFY(!day.licences.empty());
    Database db;
    db.open(fcc);
    JobControl control;
    // The job is cancelled before the day starts, so applyDay must throw during its work.
    control.cancel();
    QVERIFY_THROWS_EXCEPTION(JobCancelled, applyDay(db, day, &control));
    // Neither the licence rows nor the applied-day record may remain after the cancel.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tableRows(fcc, kTables[i]), before[i]);
    QVERIFY(serviceStanding(db, DailyService::Amateur).days.isEmpty());
}

void TestDaily::unusableInputs() {
    // No licence database: nothing to apply to.
    QTemporaryDir empty;
    // A folder without the licence database gives status 2, with the reason on the error stream.
    const RunOutput none = runDaily(empty.path(), {archive("l_am_mon.zip")});
    QCOMPARE(none.status, 2);
    QVERIFY2(none.err.contains(QStringLiteral("load the weekly data first")), qPrintable(none.err));
    // A database loaded before its weekly date was kept: the chain cannot start.
    const QString data = weeklyCopy();
    {
        Database db;
        db.open(data + QStringLiteral("/FCCdata.db"));
        // Without the table of licence dates, the weekly date is unknown and no chain can start.
        db.exec(QStringLiteral("DROP TABLE quillmarsh_licence_dates"));
    }
    const RunOutput unknown = runDaily(data, {archive("l_am_mon.zip"), m_work.filePath(QStringLiteral("no-such.zip"))});
    QCOMPARE(unknown.status, 1);
    QVERIFY2(unknown.out.contains(QStringLiteral("The date of the weekly amateur data is not known: a full update is needed")),
             qPrintable(unknown.out));
    // The missing path is still reported in the same run, beside the unknown weekly date.
    QVERIFY2(unknown.out.contains(QStringLiteral("Refused no-such.zip: there is no such file or folder")), qPrintable(unknown.out));
}

void TestDaily::folderOfArchives() {
    // The folder the archives were downloaded into stands for them (the state they lead to and
    // other files beside them are passed over).
    const QString data = weeklyCopy();
    // The daily folder also holds the end-state subfolder, which must not be taken for a day.
    const RunOutput r = runDaily(data, {m_samples.filePath(QStringLiteral("daily"))});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("Amateur licences: 3 days applied, now current to April 16, 2026.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("GMRS licences: 3 days applied, now current to April 16, 2026.")), qPrintable(r.out));
    for (const QString& t : kTables)
        QCOMPARE(tableRows(data + QStringLiteral("/FCCdata.db"), t), tableRows(m_end.filePath(QStringLiteral("FCCdata.db")), t));
    // A folder with neither archives nor a day's files is refused in a sentence that opens the output.
    QTemporaryDir nothing;
    // An empty folder yields status 1, and the output opens with the summary sentence.
    const RunOutput none = runDaily(weeklyCopy(), {nothing.path()});
    QCOMPARE(none.status, 1);
    QVERIFY2(none.out.startsWith(QStringLiteral("The archive given was refused; nothing was changed.\n")), qPrintable(none.out));
    // The refusal names the folder by its last path component.
    QVERIFY2(none.out.contains(QStringLiteral("Refused %1: ").arg(QFileInfo(nothing.path()).fileName())), qPrintable(none.out));
}

void TestDaily::refusedRecords_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("firstRecord");   // replaces the file's first record
    QTest::addColumn<QString>("says");
    // A full EN record with %1 in the licence-id field, filled in differently per row below.
    const QByteArray en = "EN|%1|||W1XYZ|L|L00000001|SMITH, JOHN|JOHN||SMITH|||||12 MAIN ST|NEWINGTON|CT|06111||||000|0001234567|I||||||";
    QTest::newRow("licence id of letters") << "l_am_mon.zip" << "EN.dat" << QByteArray(en).replace("%1", "abc") << "names no licence by number";
    QTest::newRow("licence id empty") << "l_am_mon.zip" << "EN.dat" << QByteArray(en).replace("%1", "") << "names no licence by number";
    // Letters, an empty field and 40 digits must all produce the same refusal.
    QTest::newRow("licence id of 40 digits") << "l_am_mon.zip" << "EN.dat" << QByteArray(en).replace("%1", QByteArray(40, '7'))
                                             << "names no licence by number";
    // A 59-field HD record with licence id 4000001 and dates in fields 7, 8, 42 and 43. The value
    // in field 6 is what the expected message rejects for an amateur day.
    QList<QByteArray> hd(59);
    hd[0] = "HD", hd[1] = "4000001", hd[4] = "W1XYZ", hd[5] = "A", hd[6] = "ZA", hd[7] = hd[8] = hd[42] = hd[43] = "04/13/2026";
    QTest::newRow("a GMRS licence in an amateur day") << "l_am_mon.zip" << "HD.dat" << hd.join('|') << "not of the amateur service";
    // A GMRS day takes no AM file, so an AM.dat in one is refused.
    QTest::newRow("AM records in a GMRS day") << "l_gm_mon.zip" << "AM.dat" << QByteArray("AM|4000001|||W1XYZ|E|D|||||||||||")
                                              << "no GMRS archive";
}

void TestDaily::refusedRecords() {
    QFETCH(QString, archive);
    QFETCH(QString, file);
    QFETCH(QByteArray, firstRecord);
    QFETCH(QString, says);
    // Each row gets its own folder, such as refused/licence-id-empty/l_am_mon: the data tag with
    // spaces turned into dashes, then the archive name without .zip.
    const QString folder = m_work.filePath(QStringLiteral("refused/%1/%2").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'), archive.chopped(4)));
    QDir().mkpath(folder);
    // The QString parameter named archive hides the member function, hence this->archive.
    extractArchive(this->archive(archive.toLatin1().constData()), folder);
    QFile f(folder + u'/' + file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) {
        bytes = f.readAll();
        f.close();
    }
    // When the file does not exist (AM.dat in a GMRS day), bytes stays empty and the file becomes
    // the one record with CRLF. Otherwise only the first record is replaced.
    const qsizetype end = bytes.indexOf('\r');
    bytes = end < 0 ? firstRecord + "\r\n" : bytes.replace(0, end, firstRecord);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    const QString data = weeklyCopy();
    const QString fcc = data + QStringLiteral("/FCCdata.db");
    // A refused day must leave FCC_EN exactly as it was.
    const QStringList before = tableRows(fcc, QStringLiteral("FCC_EN"));
    const RunOutput r = runDaily(data, {folder});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.contains(says), qPrintable(r.out));
    QCOMPARE(tableRows(fcc, QStringLiteral("FCC_EN")), before);
}

void TestDaily::dayReadBeforeAnotherRunAppliedIt() {
    // Run B read Monday, slowly; run A applied Monday and Tuesday meanwhile. B's Monday must not
    // go in over them.
    const QString data = weeklyCopy();
    const QString fcc = data + QStringLiteral("/FCCdata.db");
    const QString folder = m_work.filePath(QStringLiteral("race/l_am_mon"));
    QDir().mkpath(folder);
    extractArchive(archive("l_am_mon.zip"), folder);
    // Monday is read before another run applies it. The stale DayChanges is used only after that
    // run.
    const DayChanges monday = readDayFolder(folder, DailyService::Amateur, CountyTable());
    QCOMPARE(runDaily(data, {archive("l_am_mon.zip"), archive("l_am_tue.zip")}).status, 0);
    QStringList after[3];
    for (int i = 0; i < 3; ++i)
        after[i] = tableRows(fcc, kTables[i]);
    Database db;
    db.open(fcc);
    // Applying a day the database already holds must throw before anything is written. The tables
    // and the list of days stay as the other run left them.
    QVERIFY_THROWS_EXCEPTION(DayAlreadyApplied, applyDay(db, monday));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tableRows(fcc, kTables[i]), after[i]);
    QCOMPARE(serviceStanding(db, DailyService::Amateur).days, (QList<QDate>{QDate(2026, 4, 14), QDate(2026, 4, 15)}));
}

void TestDaily::waitsForAnotherWriter() {
    // Another connection holds the write lock for a moment: the day waits for it, as the busy
    // timeout says, instead of failing at once.
    const QString data = weeklyCopy();
    const QString fcc = data + QStringLiteral("/FCCdata.db");
    const QString folder = m_work.filePath(QStringLiteral("wait/l_am_mon"));
    QDir().mkpath(folder);
    extractArchive(archive("l_am_mon.zip"), folder);
    const DayChanges monday = readDayFolder(folder, DailyService::Amateur, CountyTable());
    Database other;
    other.open(fcc);
    // BEGIN IMMEDIATE takes the write lock at once, and the delete keeps the transaction open
    // while holding it.
    other.exec(QStringLiteral("BEGIN IMMEDIATE; delete from FCC_AM where unique_system_identifier = 'none'"));
    // The lock is released after 400 ms, which the day must wait out through the busy timeout.
    std::thread release([&] {
        QThread::msleep(400);
        other.exec(QStringLiteral("COMMIT"));
    });
    Database db;
    db.open(fcc);
    bool applied = false;
    try {
        applyDay(db, monday);
        applied = true;
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
    // Joined before any check, since a failed QVERIFY returns from the test, and destroying a
    // joinable std::thread ends the process.
    release.join();
    QVERIFY(applied);
    QCOMPARE(serviceStanding(db, DailyService::Amateur).current(), QDate(2026, 4, 14));
}

void TestDaily::databaseFailurePartWay() {
    // The database fails on Tuesday (as a full disk would): Monday stays, and both are told.
    const QString data = weeklyCopy();
    {
        Database db;
        db.open(data + QStringLiteral("/FCCdata.db"));
        // The trigger fails only when Tuesday's date of April 15 is recorded, so Monday commits
        // and Tuesday fails part way.
        db.exec(QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON quillmarsh_licence_dates WHEN new.created = '2026-04-15'"
                               " BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"));
    }
    const RunOutput r = runDaily(data, {archive("l_am_mon.zip"), archive("l_am_tue.zip"), archive("l_am_wed.zip")});
    // A database failure gives status 2, unlike a refusal's 1.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.out.contains(QStringLiteral("Amateur licences: 1 day applied before the database failed, now current to April 14, 2026.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Applied l_am_mon.zip")), qPrintable(r.out));
    QVERIFY2(r.err.contains(QStringLiteral("The licence database failed while the amateur changes of April 15, 2026 (l_am_tue.zip) were applied: "
                                           "database or disk is full")),
             qPrintable(r.err));
    // The error must not contain the failing SQL statement.
    QVERIFY2(!r.err.contains(QStringLiteral("insert into"), Qt::CaseInsensitive), qPrintable(r.err));
    Database db;
    db.openReadOnly(data + QStringLiteral("/FCCdata.db"));
    QCOMPARE(serviceStanding(db, DailyService::Amateur).current(), QDate(2026, 4, 14));
}

void TestDaily::sameDayFromTwoArchives() {
    const QString data = weeklyCopy();
    const QString copy = m_work.filePath(QStringLiteral("l_am_mon-again.zip"));
    // A byte-identical copy under another name carries the same day, so it must be skipped.
    copyFile(archive("l_am_mon.zip"), copy);
    const QString fifo = m_work.filePath(QStringLiteral("l_am_fifo.zip"));
    // A named pipe named like an archive must be refused as not a regular file, and not read.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const RunOutput r = runDaily(data, {archive("l_am_mon.zip"), copy, fifo});
    QVERIFY2(r.out.contains(QStringLiteral("Skipped l_am_mon-again.zip: the amateur changes of April 14, 2026 came from another archive already.")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Refused l_am_fifo.zip: it is not a regular file.")), qPrintable(r.out));
    // The duplicate is reported as coming from another archive, and not as not newer.
    QVERIFY2(!r.out.contains(QStringLiteral("not newer")), qPrintable(r.out));
    QFile::remove(fifo);
}

// A licence's one row changed by the day is rewritten in place, only its differing values; a
// licence whose day brings more rows than it holds gets them all. Both must leave what a delete
// and an insert of the day's rows would: every value of the day in its own column.
void TestDaily::rowsRewrittenAndRowsAdded() {
    // The altered day is built from Monday's archive in a folder of its own.
    const QString folder = m_work.filePath(QStringLiteral("rewrite/l_am_mon"));
    QDir().mkpath(folder);
    extractArchive(archive("l_am_mon.zip"), folder);
    auto lines = [&](const char* file) {
        QFile f(folder + u'/' + QLatin1String(file));
        // QVERIFY returns without a value, so it sits in an inner void lambda while the outer
        // lambda returns the lines. Each line keeps its trailing carriage return.
        [&] { QVERIFY(f.open(QIODevice::ReadOnly)); }();
        return f.readAll().split('\n');
    };
    auto write = [&](const char* file, const QList<QByteArray>& content) {
        QFile f(folder + u'/' + QLatin1String(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.join('\n'));
    };
    // The first entity record: a new street, the city emptied, the rest as the day has it.
    QList<QByteArray> en = lines("EN.dat");
    QList<QByteArray> fields = en[0].split('|');
    // Field 1 is the licence id, 4 the call sign, 15 the street, 16 the city, 17 the state and 18
    // the zip code.
    const QByteArray moved = fields[1], call = fields[4], state = fields[17], zip = fields[18];
    fields[15] = "1 REWRITTEN ST";
    fields[16] = "";
    en[0] = fields.join('|');
    write("EN.dat", en);
    // A second HD record for the licence of the first one, with another grant date.
    QList<QByteArray> hd = lines("HD.dat");
    QList<QByteArray> extra = hd[0].split('|');
    const QByteArray twice = extra[1];
    extra[7] = "01/02/2003";
    // The copied record's final field ended in a carriage return. It is stripped and one put back
    // at the end, so the inserted line ends with CRLF like the rest.
    hd.insert(1, extra.join('|').replace("\r", "") + '\r');
    write("HD.dat", hd);

    const QString data = weeklyCopy();
    const QString fcc = data + QStringLiteral("/FCCdata.db");
    const RunOutput r = runDaily(data, {folder});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    Database db;
    db.openReadOnly(fcc);
    // count(*) over () repeats the number of matching rows on each row, so one step proves the
    // licence has exactly one EN row.
    Statement row(db, QStringLiteral("select call_sign, street_address, city, state, zip_code, count(*) over () from FCC_EN"
                                     " where unique_system_identifier = ?1 and service = 'AMAT'"));
    row.bind(1, QString::fromLatin1(moved));
    QVERIFY(row.step());
    QCOMPARE(row.text(0), QString::fromLatin1(call));
    QCOMPARE(row.text(1).toUpper(), QStringLiteral("1 REWRITTEN ST"));   // the import cases names and streets
    // The emptied city must come out empty, not keep the weekly's value.
    QCOMPARE(row.text(2), QString());
    QCOMPARE(row.text(3), QString::fromLatin1(state));
    QCOMPARE(row.text(4), QString::fromLatin1(zip));
    QCOMPARE(row.value(5).toInt(), 1);
    Statement grants(db, QStringLiteral("select count(*), count(distinct grant_date) from FCC_HD where unique_system_identifier = ?1"));
    grants.bind(1, QString::fromLatin1(twice));
    QVERIFY(grants.step());
    // Both HD rows must exist, each with its own grant date.
    QCOMPARE(grants.value(0).toInt(), 2);
    QCOMPARE(grants.value(1).toInt(), 2);
}

// Creates a core application without a GUI and runs every private slot of TestDaily.
QTEST_GUILESS_MAIN(TestDaily)
#include "tst_daily.moc"
