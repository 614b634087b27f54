// The import engine on a temporary database: what each kind stores, progress, rollback of a
// failed, cancelled or empty file, the note of a completed load, the table's indexes, and the
// worker thread.

#include "core/Job.h"
#include "core/SourceRecord.h"
#include "data/ImportEngine.h"
#include "data/TableIndexes.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Line i carries i in field 2 and E in field 6, except line badAt, which gets X there. Numbering
// starts at 1, so the default badAt of 0 marks no line. Each line ends in CR LF, so the result
// holds exactly n lines.
QByteArray amLines(int n, int badAt = 0) {
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += ulsLine("AM", {{2, QByteArray::number(i)}, {6, i == badAt ? "X" : "E"}, {16, "N1OLD"}}, 18) + "\r\n";
    return out;
}

// Four header lines (title, blank, count, blank) go before every Canadian body. They count in
// r.lines, so canadianImport's four body lines give 8.
const QByteArray kCdnHeader = "2026-04-17  Canadian Amateur Call Sign List\r\n \r\nThere are 3 call signs in this report.\r\n \r\n";

} // namespace

// Every slot builds its own ImportFixture, so no slot relies on rows, indexes or pending
// definitions that another slot left behind.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void amImport();
    void enImport();
    void hdImportsAppend();
    void oneIndexBuildForAmateurAndGmrs();
    void failedGmrsLoadStillIndexesAmateurRows();
    void pendingIndexesSettled();
    void cancelledIndexBuildStaysPending();
    void entityIndexesLeaveRoomForNewLicences();
    void canadianImport();
    void zipImport();
    void emptyFiles_data();
    void emptyFiles();
    void progressEveryStep_data();
    void progressEveryStep();
    void rejectedRowRollsBack();
    void importsThatWriteNothing_data();
    void importsThatWriteNothing();
    void cancelRollsBack();
    void threadedImport();
};

void TestEngine::amImport() {
    ImportFixture fx;
    const QByteArray file = ulsLine("AM", {{2, "1"}, {6, "E"}, {16, "KF6QZN"}}, 18) + "\r\n" +
                            ulsLine("AM", {{2, "2"}, {6, "T"}}, 15) + "\r\n" +   // too short
                            ulsLine("AM", {{2, "3"}, {6, "G"}, {18, "TRUSTEE|NAME"}}, 18) + "\r\n";
    const ImportResult r = fx.import(TDataType::AMT_AM, file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.lines, 3);
    QCOMPARE(r.rows, 2);
    QCOMPARE(r.skipped, 1);
    QCOMPARE(r.skipReasons.value(QString::fromLatin1("AM record with fewer than 16 fields")), 1);
    QCOMPARE(r.skipExamples, QStringList{"line 2: AM record with fewer than 16 fields"});
    // The expected rows show FCC_AM keeping the values of fields 2, 6 and 16. The third line sets
    // nothing at 16, so its last column holds the empty string.
    QCOMPARE(fx.rows(QStringLiteral("select * from FCC_AM order by 1")),
             (QList<QStringList>{{"1", "E", "KF6QZN"}, {"3", "G", ""}}));
    // The load is noted with its rows, in its own transaction.
    QCOMPARE(fx.rows(QStringLiteral("select kind, tbl, service, rows from quillmarsh_source")),
             (QList<QStringList>{{"AMT_AM", "FCC_AM", "AMAT", "2"}}));
}

void TestEngine::enImport() {
    ImportFixture fx;
    // Two zip rows share 06111. Every EN record with that zip expects the first name added as its
    // county, so the second row never wins.
    fx.addZip(QStringLiteral("06111"), QStringLiteral("Hartford"));
    fx.addZip(QStringLiteral("06111"), QStringLiteral("second row"));
    auto en = [](const QByteArray& usi, const QByteArray& call, const QByteArray& last, const QByteArray& street, const QByteArray& zip) {
        // The expected columns show where the fields land: 2 is the identifier, 5 the call sign,
        // 11 the last name, 16 the street and 19 the zip. The name at 8 and the city at 17 are not
        // read back here.
        return ulsLine("EN", {{2, usi}, {5, call}, {8, last + ", ANN"}, {9, "ANN"}, {11, last}, {16, street}, {17, "NEWINGTON"},
                              {18, "CT"}, {19, zip}, {22, "000"}, {23, "0000000001"}},
                       30);
    };
    QByteArray file = en("1", "W1AW", "O'BRIEN", "12 MAIN ST", "061111234") + "\r\n";
    // A record broken over two lines, as the real files have a few.
    QByteArray broken = en("2", "K1ABC", "SMITH", "12 ELM ST", "06111");
    // A CR LF inside field 16 splits record 2 over two physical lines. The engine joins them with
    // a space, so r.lines is 6 for five records and r.joined is 1.
    broken.replace("12 ELM ST", "12 ELM\r\nST");
    file += broken + "\r\n";
    // The \xDC byte is not valid UTF-8, and the stored name shows it read as a Latin-1 letter. It
    // stays upper case, because proper case treats only ASCII letters as letters, which gives
    // MÜLler.
    file += en("3", "N1X", "M\xDCLLER", "1 RUE", "99999") + "\r\n";
    // A name written like SQL must come back as plain text, proper-cased like any other, and
    // FCC_EN must still be there to be read.
    file += en("4", "W1Q", "'); drop table FCC_EN; --", "x", "") + "\r\n";
    // Only field 2 is set, over 22 fields. This is too short for EN, so this is the single skipped
    // record.
    file += ulsLine("EN", {{2, "5"}}, 22) + "\r\n";

    const ImportResult r = fx.import(TDataType::AMT_EN, file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.lines, 6);
    QCOMPARE(r.rows, 4);
    QCOMPARE(r.joined, 1);
    QCOMPARE(r.skipped, 1);
    const auto rows = fx.rows(QStringLiteral("select unique_system_identifier, call_sign, last_name, street_address, zip_code, county, "
                                             "service from FCC_EN order by 1"));
    QCOMPARE(rows.size(), 4);
    // The nine-digit zip keeps its first five digits (061111234 becomes 06111), which also lets
    // the county lookup match.
    QCOMPARE(rows[0], (QStringList{"1", "W1AW", "O'Brien", "12 Main St", "06111", "Hartford", "AMAT"}));
    QCOMPARE(rows[1], (QStringList{"2", "K1ABC", "Smith", "12 Elm St", "06111", "Hartford", "AMAT"}));
    // Zip 99999 has no zipcodes row, so the county is the empty string rather than NULL. The same
    // holds for record 4's empty zip.
    QCOMPARE(rows[2], (QStringList{"3", "N1X", QString::fromUtf8("MÜLler"), "1 Rue", "99999", "", "AMAT"}));
    QCOMPARE(rows[3], (QStringList{"4", "W1Q", "'); Drop Table Fcc_En; --", "X", "", "", "AMAT"}));
    // No value is stored as NULL.
    QCOMPARE(fx.rows(QStringLiteral("select count(1) from FCC_EN where county is null or po_box is null")).at(0).at(0), "0");
}

// Amateur and GMRS HD go into the one FCC_HD table. The second load must append rather than
// replace, giving 3 rows, and the table's indexes must end up exactly as they were before both
// loads.
void TestEngine::hdImportsAppend() {
    ImportFixture fx;
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_HD"));
    QVERIFY(!indexes.isEmpty());
    auto hd = [](const QByteArray& usi, const QByteArray& status) {
        return ulsLine("HD", {{2, usi}, {6, status}, {8, "01/31/2023"}, {9, "04/27/2033"}, {43, "05/09/2025"}, {44, "05/10/2025"}}, 59) + "\r\n";
    };
    QVERIFY(fx.import(TDataType::AMT_HD, hd("1", "A") + hd("2", "E")).ok);
    const ImportResult gmrs = fx.import(TDataType::GMRS_HD, hd("3", "A"));
    QVERIFY(gmrs.ok);
    QCOMPARE(fx.count(QStringLiteral("FCC_HD")), 3);
    // Dates turn from MM/DD/YYYY into YYYY-MM-DD. The fifth column's field is left unset in hd(),
    // so it holds 1900-01-01, which ParseDate gives for empty input.
    QCOMPARE(fx.rows(QStringLiteral("select * from FCC_HD where unique_system_identifier='3'")).at(0),
             (QStringList{"3", "A", "2023-01-31", "2033-04-27", "1900-01-01", "2025-05-09", "2025-05-10"}));
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_HD")), indexes);
}

namespace {
// Builds n EN lines with identifiers from `from` to from + n - 1, each with a distinct call sign,
// zip 06111 and field 23 set. Distinct ranges let two loads add up without clashing.
QByteArray enLines(int from, int n) {
    QByteArray out;
    for (int i = from; i < from + n; ++i)
        out += ulsLine("EN", {{2, QByteArray::number(i)}, {5, "W1A" + QByteArray::number(i)}, {19, "06111"}, {23, "0000000001"}}, 30) + "\r\n";
    return out;
}
} // namespace

// The amateur load drops FCC_EN's indexes and parks their seven definitions in a pending table
// instead of rebuilding them. The GMRS load that follows builds them once and removes that table,
// so the indexes are built one time for both sources.
void TestEngine::oneIndexBuildForAmateurAndGmrs() {
    ImportFixture fx;
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_EN"));
    QCOMPARE(indexes.size(), 7);
    QVERIFY(fx.import(TDataType::AMT_EN, enLines(1, 10)).ok);
    // Between the two loads the definitions wait in the database, not in memory.
    QVERIFY(fx.indexSql(QStringLiteral("FCC_EN")).isEmpty());
    QCOMPARE(fx.rows(QStringLiteral("select sql from quillmarsh_pending_index where tbl='FCC_EN' order by name")).size(), 7);
    QVERIFY(fx.import(TDataType::GMRS_EN, enLines(100, 5)).ok);
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_EN")), indexes);
    // The pending table is dropped outright once it is empty, not just cleared.
    QCOMPARE(fx.rows(QStringLiteral("select count(1) from sqlite_master where name='quillmarsh_pending_index'")).at(0).at(0), "0");
    QCOMPARE(fx.count(QStringLiteral("FCC_EN")), 15);
}

// The amateur load leaves the FCC_HD indexes pending. A GMRS run that fails on a missing file must
// still build them, and must keep the amateur's two rows.
void TestEngine::failedGmrsLoadStillIndexesAmateurRows() {
    ImportFixture fx;
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_HD"));
    auto hd = [](int usi) { return ulsLine("HD", {{2, QByteArray::number(usi)}, {6, "A"}}, 59) + "\r\n"; };
    QVERIFY(fx.import(TDataType::AMT_HD, hd(1) + hd(2)).ok);
    QVERIFY(fx.indexSql(QStringLiteral("FCC_HD")).isEmpty());
    ImportEngine gmrs(fx.job(TDataType::GMRS_HD, fx.path(QStringLiteral("GMRS/HD.dat"))));   // no such file
    const ImportResult r = gmrs.run();
    QVERIFY(!r.ok);
    QCOMPARE(fx.count(QStringLiteral("FCC_HD")), 2);
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_HD")), indexes);
}

void TestEngine::pendingIndexesSettled() {
    ImportFixture fx;
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_EN"));
    QVERIFY(fx.import(TDataType::AMT_EN, enLines(1, 3)).ok);
    // As after a crash before the GMRS load: the database check settles what is pending.
    Database db;
    db.open(fx.fccDb());
    settlePendingIndexes(db);
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_EN")), indexes);
    QVERIFY(!db.tableExists(QStringLiteral("quillmarsh_pending_index")));
    settlePendingIndexes(db);   // nothing pending: nothing happens
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_EN")), indexes);
}

void TestEngine::cancelledIndexBuildStaysPending() {
    ImportFixture fx;
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_EN"));
    QVERIFY(indexes.size() >= 2);
    QVERIFY(fx.import(TDataType::AMT_EN, enLines(1, 3)).ok);
    Database db;
    db.open(fx.fccDb());
    // Right after the amateur load, every FCC_EN index definition is pending, so pendingIndexCount
    // equals the number of indexes recorded at the start.
    const int pending = pendingIndexCount(db);
    QCOMPARE(pending, int(indexes.size()));
    // Cancelled before the second index: the first is rolled back too, and all stay pending.
    int asked = 0;
    // The callback runs before each index is built, so asked reaches 2 only before the second one.
    // Throwing there undoes the first index as well, leaving the table without indexes and every
    // definition still pending.
    QVERIFY_THROWS_EXCEPTION(JobCancelled, settlePendingIndexes(db, QString(), [&] {
        if (++asked == 2)
            throw JobCancelled();
    }));
    QCOMPARE(pendingIndexCount(db), pending);
    QVERIFY(fx.indexSql(QStringLiteral("FCC_EN")).isEmpty());
    // A GMRS load cancelled after it leaves them pending as well, for the database check.
    const QString gmrsFile = fx.path(QStringLiteral("gmrs-en.dat"));
    writeBytes(gmrsFile, enLines(10, 3));
    ImportEngine gmrs(fx.job(TDataType::GMRS_EN, gmrsFile));
    // Cancelled before run() begins, the GMRS load writes nothing and must not clear the pending
    // definitions either.
    JobControl stopped;
    stopped.cancel();
    QVERIFY(gmrs.run(stopped).cancelled);
    QCOMPARE(pendingIndexCount(db), pending);
    // With nothing cancelling it, the settle builds every pending index and empties the count.
    settlePendingIndexes(db);   // the next start
    QCOMPARE(pendingIndexCount(db), 0);
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_EN")), indexes);
}

// A day's new licences land between the weekly rows in every index of the entity table. Built by
// one sort, an index has no room on any page, and each of them split a page (three or four pages
// rewritten instead of one).
void TestEngine::entityIndexesLeaveRoomForNewLicences() {
    ImportFixture fx;
    // Even numbers in the weekly file, odd ones for the day's licences: each new entry sorts
    // between two weekly ones, spread over the whole index.
    auto en = [](int usi, int n) {
        // The key is zero-padded to six digits and feeds the call sign, name, city, frn, and (its
        // last five digits) the zip. This places a record in the same spot of every index.
        const QByteArray k = QByteArray::number(n).rightJustified(6, '0');
        return ulsLine("EN", {{2, QByteArray::number(usi)}, {5, "W" + k}, {11, "Name" + k}, {17, "City" + k}, {19, k.right(5)}, {23, "00" + k}},
                       30) +
               "\r\n";
    };
    constexpr int kWeekly = 20000;
    QByteArray amateur;
    for (int i = 1; i <= kWeekly; ++i)
        amateur += en(i, int((qint64(i) * 7919) % kWeekly) * 2);
    QVERIFY(fx.import(TDataType::AMT_EN, amateur).ok);
    // The one-row GMRS load is what triggers the single index build over all 20001 rows.
    QVERIFY(fx.import(TDataType::GMRS_EN, en(kWeekly + 1, 1)).ok);
    // The rows are the file's, under the rowids they were loaded with.
    QCOMPARE(fx.count(QStringLiteral("FCC_EN")), kWeekly + 1);
    QCOMPARE(fx.rows(QStringLiteral("select max(rowid), count(distinct unique_system_identifier) from FCC_EN")).at(0),
             (QStringList{QString::number(kWeekly + 1), QString::number(kWeekly + 1)}));
    QCOMPARE(fx.rows(QStringLiteral("pragma integrity_check")).at(0).at(0), QStringLiteral("ok"));

    const QStringList indexes{QStringLiteral("idx_en_call"), QStringLiteral("idx_en_last"), QStringLiteral("idx_en_city"), QStringLiteral("idx_en_zip"),
                              QStringLiteral("idx_en_frn")};
    // Counts the leaf pages of one index through SQLite's dbstat virtual table.
    auto leaves = [&](const QString& index) {
        return fx.rows(QStringLiteral("select count(1) from dbstat where name = ?1 and pagetype = 'leaf'"), {index}).at(0).at(0).toInt();
    };
    QMap<QString, int> before;
    for (const QString& index : indexes) {
        before[index] = leaves(index);
        // At least 40 leaves makes added at least 20 and added / 10 at least 2, so the bound
        // checked below has room for a split or two.
        QVERIFY2(before[index] >= 40, qPrintable(index));
    }
    // A day's worth: one new licence for every second page of the smallest index.
    const int added = std::ranges::min(before) / 2;
    {
        Database db;
        db.open(fx.fccDb());
        Statement insert(db, QStringLiteral("insert into FCC_EN (unique_system_identifier, call_sign, last_name, city, zip_code, frn, service)"
                                            " values (?1, ?2, ?3, ?4, ?5, ?6, 'AMAT')"));
        for (int i = 0; i < added; ++i) {
            // The odd keys are spaced 2 * kWeekly / added apart. With added = 20 the step is 2000,
            // giving 1, 2001, 4001 and so on, each falling between two weekly even keys across the
            // whole range.
            const QByteArray k = QByteArray::number(i * (2 * kWeekly / added) + 1).rightJustified(6, '0');
            // The identifiers continue after the 20001 loaded rows, so none repeats.
            insert.bind(1, QString::number(kWeekly + 2 + i));
            insert.bind(2, QString::fromLatin1("W" + k));
            insert.bind(3, QString::fromLatin1("Name" + k));
            insert.bind(4, QString::fromLatin1("City" + k));
            insert.bind(5, QString::fromLatin1(k.right(5)));
            insert.bind(6, QString::fromLatin1("00" + k));
            insert.execute();
        }
    }
    // An index may gain at most one leaf per ten new rows. With 20 rows that is 2 leaves, where
    // one split per insert would add about 20.
    for (const QString& index : indexes)
        QVERIFY2(leaves(index) - before[index] <= added / 10,
                 qPrintable(QStringLiteral("%1: %2 leaves became %3 for %4 new rows").arg(index).arg(before[index]).arg(leaves(index)).arg(added)));
}

void TestEngine::canadianImport() {
    ImportFixture fx;
    QByteArray file = kCdnHeader;
    // The fields sit at fixed columns in a 469-character line: the call sign at 0, the first name
    // at 7 and the club postal code at 462. The blanks in between come back as single-space qual_a
    // and qual_e.
    QByteArray full(469, ' ');
    full.replace(0, 6, "VE3XYZ");
    full.replace(7, 5, "Marie");
    full.replace(462, 7, "K1A 0A6");
    file += full + "\r\n";
    // A line shorter than the full width still makes a row. Every field past its end is stored as
    // the empty string.
    file += "VA3ABC Al\r\n";   // much shorter than 469 characters
    file += "\r\n";           // a blank line is no licence
    // The \xE9 byte is read as Latin-1, giving André.
    file += "VE2AAA Andr\xE9\r\n";
    const ImportResult r = fx.import(TDataType::CDN, file);
    QVERIFY2(r.ok, qPrintable(r.error));
    // 4 header lines plus 4 body lines give 8. The blank body line is the one skip.
    QCOMPARE(r.lines, 8);
    QCOMPARE(r.rows, 3);
    QCOMPARE(r.skipped, 1);
    const auto rows = fx.rows(QStringLiteral("select callsign, first_name, qual_a, qual_e, club_postal from canada order by rowid"));
    QCOMPARE(rows, (QList<QStringList>{{"VE3XYZ", "Marie", " ", " ", "K1A 0A6"}, {"VA3ABC", "Al", "", "", ""},
                                       {"VE2AAA", QString::fromUtf8("André"), "", "", ""}}));
}

void TestEngine::zipImport() {
    ImportFixture fx;
    const QByteArray file = "12345,Springfield,IL,39.8,-89.6,x,US,Sangamon\n"
                            "12346,\"Town, The\",IL,,,,USA,Cook\n"
                            "12347,Bad,IL,north,1,,US,Cook\n"
                            "\n"
                            "A0A,Ferryland,NL,47.0073,-52.9589,,Southeastern Avalon Peninsula (Ferryland)\n";
    const ImportResult r = fx.import(TDataType::ZIP, file);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 3);
    QCOMPARE(r.skipped, 2);
    QCOMPARE(r.skipExamples,
             (QStringList{"line 3: zip line whose latitude or longitude is not a number", "line 4: empty line"}));
    QCOMPARE(fx.rows(QStringLiteral("select zip, city, state, latitude, longitude, county, typeof(latitude), key from zipcodes order by key")),
             (QList<QStringList>{{"12345", "Springfield", "IL", "39.8", "-89.6", "Sangamon", "real", "1"},
                                 {"12346", "Town, The", "IL", "0.0", "0.0", "Cook", "real", "2"},
                                 {"A0A", "Ferryland", "NL", "47.0073", "-52.9589", "Southeastern Avalon Peninsula (Ferryland)", "real", "3"}}));
}

// Every kind fails on content with no records. For Canadian, a header alone, or just a title and a
// blank line, counts as empty. When every record is skipped, the message gives the record count
// instead.
void TestEngine::emptyFiles_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("says");
    const QString none = QStringLiteral("the file holds no records");
    QTest::newRow("AM") << int(TDataType::AMT_AM) << QByteArray() << none;
    QTest::newRow("EN") << int(TDataType::GMRS_EN) << QByteArray() << none;
    QTest::newRow("HD") << int(TDataType::AMT_HD) << QByteArray() << none;
    QTest::newRow("zip") << int(TDataType::ZIP) << QByteArray() << none;
    QTest::newRow("Canadian, header only") << int(TDataType::CDN) << kCdnHeader << none;
    QTest::newRow("Canadian, two lines") << int(TDataType::CDN) << QByteArray("title\r\n\r\n") << none;
    QTest::newRow("every record skipped") << int(TDataType::AMT_AM) << ulsLine("AM", {{2, "9"}}, 10) + "\r\n"
                                          << QStringLiteral("none of its 1 records could be imported");
}

void TestEngine::emptyFiles() {
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    ImportFixture fx;
    const ImportResult r = fx.import(TDataType(kind), content);
    // A source that gives nothing is a failed load: noted as complete, it would never come again.
    QVERIFY(!r.ok);
    QCOMPARE(r.error, says);
    QVERIFY2(r.failureText().contains(says), qPrintable(r.failureText()));
    QCOMPARE(r.rows, 0);
    QCOMPARE(fx.count(importTable(TDataType(kind))), 0);
    Database db;
    // Zip loads are noted in the zip database, and every other kind in the FCC one.
    db.open(TDataType(kind) == TDataType::ZIP ? fx.zipDb() : fx.fccDb());
    QVERIFY(!sourcerecord::isComplete(db, TDataType(kind)));
}

void TestEngine::progressEveryStep_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<qint64>>("reports");
    // 5000 lines give reports at 2000 and 4000 only. The final count is not reported, because it
    // is not a whole step.
    QTest::newRow("ULS every 2000 lines") << int(TDataType::AMT_AM) << amLines(5000) << QList<qint64>{2000, 4000};
    QByteArray zip;
    for (int i = 0; i < 2500; ++i)
        zip += QByteArray::number(10000 + i) + ",Town,ST,1,2,,US,County\r\n";
    QTest::newRow("zip every 1000 lines") << int(TDataType::ZIP) << zip << QList<qint64>{1000, 2000};
    QByteArray cdn = kCdnHeader;
    for (int i = 0; i < 1996; ++i)
        cdn += "VA3A" + QByteArray::number(i) + "\r\n";
    // The 4 header lines plus 1996 licences make 2000 lines, so the 2000 step is reached only
    // because the header is counted.
    QTest::newRow("Canadian lines count the header") << int(TDataType::CDN) << cdn << QList<qint64>{1000, 2000};
}

void TestEngine::progressEveryStep() {
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QList<qint64>, reports);
    ImportFixture fx;
    const QString file = fx.path(QStringLiteral("source.txt"));
    writeBytes(file, content);
    ImportEngine engine(fx.job(TDataType(kind), file));
    // The job control a window reads: lines in whole steps of the estimated total, stage 1 once it
    // commits. A watcher reads it as the window would.
    JobControl control;
    std::atomic_bool running{true};
    QList<qint64> seen;
    // The watcher keeps each new value of done() it sees. Any value other than 0 or a listed step
    // would mean a partial step was shown to the window.
    std::thread watcher([&] {
        while (running)
            if (const qint64 d = control.done(); seen.isEmpty() || seen.last() != d)
                seen << d;
    });
    const ImportResult r = engine.run(control);
    running = false;
    watcher.join();
    for (const qint64 d : seen)
        QVERIFY2(d == 0 || reports.contains(d), qPrintable(QString::number(d)));
    QVERIFY2(r.ok, qPrintable(r.error));
    // The total must equal the file's newline count, and done() must stop at the last whole step,
    // not at the line count.
    const qint64 lines = content.count('\n');
    QCOMPARE(r.lines, lines);
    QCOMPARE(control.total(), lines);
    QCOMPARE(control.done(), reports.last());
    QCOMPARE(control.stage(), 1);
}

void TestEngine::rejectedRowRollsBack() {
    ImportFixture fx;
    {
        Database db;
        db.open(fx.fccDb());
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON FCC_AM WHEN NEW.operator_class = 'X' "
                               "BEGIN SELECT RAISE(ABORT, 'operator class X refused'); END;"));
    }
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_AM"));
    const ImportResult r = fx.import(TDataType::AMT_AM, amLines(3000, 2500));
    QVERIFY(!r.ok);
    QVERIFY(!r.cancelled);
    QCOMPARE(r.errorLine, 2500);
    QVERIFY2(r.error.contains(QLatin1String("operator class X refused")), qPrintable(r.error));
    // Told to a person: SQLite's words and the file, never the statement.
    QVERIFY2(!r.failureText().contains(QLatin1String("insert"), Qt::CaseInsensitive), qPrintable(r.failureText()));
    // The 2499 rows before the failure are undone with it. No rows remain, the indexes are
    // restored, and the load is not noted as complete.
    QCOMPARE(r.rows, 0);
    QVERIFY(r.failureText().contains(r.file));
    QVERIFY(r.failureText().contains(QLatin1String("line 2500")));
    QCOMPARE(fx.count(QStringLiteral("FCC_AM")), 0);
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_AM")), indexes);
    Database db;
    db.open(fx.fccDb());
    QVERIFY(!sourcerecord::isComplete(db, TDataType::AMT_AM));
}

void TestEngine::importsThatWriteNothing_data() {
    QTest::addColumn<int>("kindValue");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("cancelFirst");
    QTest::addColumn<bool>("namesFile");
    // Columns: the kind, whether the file is written, whether control is cancelled before run(),
    // and whether the error must name the file.
    QTest::newRow("missing file") << int(TDataType::AMT_EN) << false << false << true;
    QTest::newRow("cancelled before it starts") << int(TDataType::AMT_AM) << true << true << false;
    QTest::newRow("no import for GMRS amateur records") << int(TDataType::GMRS_AM) << true << false << false;
}

void TestEngine::importsThatWriteNothing() {
    QFETCH(int, kindValue);
    const auto kind = TDataType(kindValue);
    QFETCH(bool, fileThere);
    QFETCH(bool, cancelFirst);
    QFETCH(bool, namesFile);
    ImportFixture fx;
    // The missing-file case reads AMAT/EN.dat, which is never written. The others read AM.dat,
    // filled with ten AM lines.
    const QString file = fx.path(kind == TDataType::AMT_EN ? QStringLiteral("AMAT/EN.dat") : QStringLiteral("AM.dat"));
    if (fileThere)
        writeBytes(file, amLines(10));
    ImportEngine engine(fx.job(kind, file));
    JobControl control;
    if (cancelFirst)
        control.cancel();
    const ImportResult r = engine.run(control);
    QVERIFY(!r.ok);
    QCOMPARE(r.cancelled, cancelFirst);
    // None of these fail on a line, so errorLine stays 0.
    QCOMPARE(r.errorLine, 0);
    QVERIFY(!r.failureText().isEmpty());
    if (namesFile) {
        QVERIFY2(r.error.contains(file), qPrintable(r.error));
        QVERIFY(r.failureText().contains(file));
    }
    QCOMPARE(fx.count(kind == TDataType::AMT_EN ? QStringLiteral("FCC_EN") : QStringLiteral("FCC_AM")), 0);
}

void TestEngine::cancelRollsBack() {
    ImportFixture fx;
    const QStringList indexes = fx.indexSql(QStringLiteral("FCC_AM"));
    const QString file = fx.path(QStringLiteral("AM.dat"));
    // 200000 lines make sure the cancel lands while rows are still being read.
    writeBytes(file, amLines(200000));
    ImportEngine engine(fx.job(TDataType::AMT_AM, file));
    // Cancelled from another thread once the import is under way, as the window's Cancel does.
    JobControl control;
    std::thread canceller([&] {
        // The canceller waits until the first progress step of 2000 has been published, so the
        // cancel falls mid-load.
        while (control.done() < 2000)
            std::this_thread::yield();
        control.cancel();
    });
    const ImportResult r = engine.run(control);
    canceller.join();
    QVERIFY(!r.ok);
    QVERIFY(r.cancelled);
    // The error line is where reading stopped: after the cancel, and before the end of the file.
    QVERIFY2(r.errorLine >= 2000 && r.errorLine < 200000, qPrintable(QString::number(r.errorLine)));
    QVERIFY(r.failureText().contains(QLatin1String("cancelled")));
    QCOMPARE(fx.count(QStringLiteral("FCC_AM")), 0);
    QCOMPARE(fx.indexSql(QStringLiteral("FCC_AM")), indexes);
}

void TestEngine::threadedImport() {
    ImportFixture fx;
    const QString file = fx.path(QStringLiteral("AM.dat"));
    writeBytes(file, amLines(5000));
    ImportThread worker(fx.job(TDataType::AMT_AM, file));
    QList<QThread*> endThreads;
    // The lambda's context is this, so it runs on the test thread. It records the thread it ran
    // on, to check where the end of the import is heard.
    connect(&worker, &ImportThread::finished, this, [&] { endThreads << QThread::currentThread(); });
    QSignalSpy finished(&worker, &ImportThread::finished);
    worker.start();
    QVERIFY(worker.isRunning());
    // Waiting on the spy runs the event loop, which is what lets the finished signal reach the
    // test thread at all.
    QVERIFY(finished.wait(30000));
    QVERIFY(!worker.isRunning());
    // The end is heard on the starting thread; the figures stay readable from the job control.
    QCOMPARE(endThreads, QList<QThread*>{QThread::currentThread()});
    // 5000 lines in steps of 2000 leave done() at 4000.
    QCOMPARE(worker.control().done(), 4000);   // the last whole step
    QCOMPARE(worker.control().stage(), 1);
    // The signal's first argument carries the ImportResult, which must match worker.result().
    const auto r = finished.at(0).at(0).value<ImportResult>();
    QVERIFY(r.ok);
    QCOMPARE(r.rows, 5000);
    QCOMPARE(worker.result().rows, 5000);
    QCOMPARE(fx.count(QStringLiteral("FCC_AM")), 5000);
}

#include "tst_engine.moc"
// Returns a TestEngine with no parent, so the caller owns it and must delete it.
QObject* makeTestEngine() { return new TestEngine; }
