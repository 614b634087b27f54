// Quick Find: what typed texts find and in which order, hostile texts, the index kept equal to the
// tables by a weekly load and by daily changes, a newer text dropping an older query, and the
// window as a user and a screen reader meet it.
#include "core/Database.h"
#include "core/QuickFindText.h"
#include "core/SchemaCheck.h"
#include "data/DailyChanges.h"
#include "data/HeadlessImport.h"
#include "data/QuickFindIndex.h"
#include "search/QuickFindQuery.h"
#include "search/QuickFindRunner.h"
#include "search/TQuickFind.h"
#include "tests/support/Fixtures.h"
#include "ui/ErrorApplication.h"
#include "ui/ResultModel.h"

#include "SampleGenerator.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One US licence as the text of its columns. The fields from usi to service are bound, in
// declaration order, to the ten placeholders of the FCC_EN insert, and status goes to FCC_HD, so
// reordering the fields changes what lands where.
struct UsRow {
    const char* usi;
    const char* call;
    const char* entity;
    const char* first;
    const char* last;
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
    // Rows whose service is AMAT also get an FCC_AM row; WRXY123, the GMRS row, does not.
    const char* service;
    const char* status;
};

// Calls, names, streets and places chosen so that each case below has one right answer.
const UsRow kUsRows[] = {
    {"1", "K7JS", "", "John", "Smith", "12 Maple Dr", "Tucson", "AZ", "85719", "AMAT", "A"},
    {"2", "K7JS", "", "Jane", "Smith", "40 Old Rd", "Tucson", "AZ", "85719", "AMAT", "C"},
    {"3", "K7JT", "", "Jo", "Smithers", "8 Oak Ave", "Tucson", "AZ", "85719", "AMAT", "E"},
    {"4", "KD7OB", "", "Pat", "O'Brien", "3 Elm St", "Phoenix", "AZ", "85001", "AMAT", "A"},
    {"5", "W1MZ", "", "José", "MUÑOZ", "5 Main St", "Española", "NM", "87532", "AMAT", "A"},
    {"6", "KE7AA", "Tucson Smith Radio Club", "", "", "1 Club Rd", "Tucson", "AZ", "85719", "AMAT", "A"},
    {"7", "WRXY123", "", "Mary", "Smith", "77 Pine St", "Tucson", "AZ", "85719", "GMRS", "A"},
    {"8", "N7A", "", "Ann", "Exact", "1 First St", "Mesa", "AZ", "85201", "AMAT", "E"},
    {"9", "N7AB", "", "Bob", "Prefix", "2 Second St", "Mesa", "AZ", "85201", "AMAT", "A"},
    {"10", "AA0XX", "N7A Contest Group", "", "", "3 Third St", "Mesa", "AZ", "85201", "AMAT", "A"},
};

// One Canadian row. A non-empty club turns it into a club row, which insertRows fills with a fixed
// club address.
struct CaRow {
    const char* call;
    const char* first;
    const char* surname;
    const char* address;
    const char* city;
    const char* prov;
    const char* postal;
    const char* club;
};

// VE3CTE carries accents in its surname and city for the accent cases. VA3XYZ has no personal
// fields at all, so the postal code K1A 0B1 that the postal-code cases find comes only from its
// club columns.
const CaRow kCaRows[] = {
    {"VE3CTE", "Marie", "Côté", "1 Rue Principale", "Montréal", "QC", "H2X 1Y4", ""},
    {"VA3XYZ", "", "", "", "", "", "", "Ottawa Valley Radio Club"},
};

// Inserts every US and Canadian fixture row inside one transaction, committed only after the last
// row. Each statement is prepared once and rebound for every row.
void insertRows(Database& db) {
    TransactionGuard tx(db);
    Statement en(db, QStringLiteral("insert into FCC_EN (unique_system_identifier, call_sign, entity_name, first_name, last_name,"
                                    " street_address, city, state, zip_code, service) values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)"));
    // Every licence gets the same grant date, so none of the cases below can tell rows apart by
    // it.
    Statement hd(db, QStringLiteral("insert into FCC_HD (unique_system_identifier, license_status, grant_date) values (?1, ?2, '01/02/2020')"));
    // Only the first column varies; the other two are the same for every amateur row.
    Statement am(db, QStringLiteral("insert into FCC_AM values (?1, 'E', '')"));
    for (const UsRow& r : kUsRows) {
        // The order of this array must match the ?1 to ?10 order of the FCC_EN insert.
        const char* values[] = {r.usi, r.call, r.entity, r.first, r.last, r.street, r.city, r.state, r.zip, r.service};
        // Placeholders are numbered from 1, hence i + 1.
        for (int i = 0; i < 10; ++i)
            en.bind(i + 1, QString::fromUtf8(values[i]));
        en.execute();
        hd.bind(1, QString::fromUtf8(r.usi));
        hd.bind(2, QString::fromUtf8(r.status));
        hd.execute();
        // Compares the service text itself, not the pointer, so only AMAT rows get an FCC_AM row.
        if (QByteArrayView(r.service) == "AMAT") {
            am.bind(1, QString::fromUtf8(r.usi));
            am.execute();
        }
    }
    // The five qualification columns are the same for every row. ?8 to ?12 take the club name and
    // the club address.
    Statement ca(db, QStringLiteral("insert into canada (callsign, first_name, surname, address_line, city, prov, postal_code,"
                                    " qual_a, qual_b, qual_c, qual_d, qual_e, club_name1, club_address, club_city, club_prov, club_postal)"
                                    " values (?1,?2,?3,?4,?5,?6,?7,'A',' ',' ','D',' ',?8,?9,?10,?11,?12)"));
    for (const CaRow& r : kCaRows) {
        // True when the club string is non-empty, that is, when its first character is not the
        // terminator.
        const bool club = *r.club != 0;
        // Person rows get empty club columns. The club row gets 9 Club St, Ottawa, ON, K1A 0B1,
        // which is why "k1a 0b1" finds VA3XYZ and not VE3CTE, whose own postal code is H2X 1Y4.
        const char* values[] = {r.call, r.first, r.surname, r.address, r.city, r.prov, r.postal, r.club,
                                club ? "9 Club St" : "", club ? "Ottawa" : "", club ? "ON" : "", club ? "K1A 0B1" : ""};
        // Twelve values for placeholders ?1 to ?12; the qualification columns are literals in the
        // statement.
        for (int i = 0; i < 12; ++i)
            ca.bind(i + 1, QString::fromUtf8(values[i]));
        ca.execute();
    }
    // Commits all rows together; the index is built over them afterwards.
    tx.commit();
}

// "CALL status" of each row, in the answer's order (Canadian rows have no status).
QStringList answer(Database& db, const QString& typed, int limit = kQuickFindShownRows) {
    // Passes no job control, so the query cannot be cancelled, and passes limit as the number of
    // rows to return.
    const ResultTable rows = quickFindRows(db, typed, nullptr, limit);
    // Looks columns up by name, so the helper does not depend on the column order of the result.
    const int call = rows.fieldIndex(QStringLiteral("call_sign"));
    const int status = rows.fieldIndex(QStringLiteral("license_status"));
    QStringList out;
    for (qsizetype i = 0; i < rows.rowCount(); ++i)
        out << (rows.text(i, call) + QLatin1Char(' ') + rows.text(i, status)).trimmed();
    return out;
}

// Calls issued in sequence after K7JS (K7JSAAA, K7JSAAB, ...), as a new series fills one gap.
QStringList callsInSequence(int n) {
    // Three letters count in base 26 after K7JS: i = 0 gives K7JSAAA, i = 1 gives K7JSAAB, i = 26
    // gives K7JSABA, and i = 699 gives K7JSBAX. Every one starts with K7JS and is longer, so every
    // one sorts after K7JS and before K7JT.
    QStringList calls;
    for (int i = 0; i < n; ++i)
        calls << QStringLiteral("K7JS%1%2%3").arg(QChar(u'A' + i / 26 / 26 % 26)).arg(QChar(u'A' + i / 26 % 26)).arg(QChar(u'A' + i % 26));
    return calls;
}

// New active licences of those calls, numbered from firstUsi, each added to the index as a day would.
void addLicences(Database& db, quickfind::QuickFindWriter& writer, const QStringList& calls, int firstUsi) {
    // Every added licence has last name Seq and city Yuma, so "seq yuma" counts exactly these.
    Statement en(db, QStringLiteral("insert into FCC_EN (unique_system_identifier, call_sign, last_name, city, service) values (?1, ?2, 'Seq', 'Yuma', 'AMAT')"));
    // Every added licence is active.
    Statement hd(db, QStringLiteral("insert into FCC_HD (unique_system_identifier, license_status) values (?1, 'A')"));
    for (int i = 0; i < calls.size(); ++i) {
        // The usi is the decimal text of firstUsi + i; callers start above the fixture's 1 to 12
        // so that none collide.
        const QByteArray usi = QByteArray::number(firstUsi + i);
        en.bind(1, QString::fromLatin1(usi));
        en.bind(2, calls[i]);
        en.execute();
        hd.bind(1, QString::fromLatin1(usi));
        hd.execute();
        // Called after both rows are inserted, so the writer sees the new licence's words and
        // status.
        writer.add(std::string_view(usi.constData(), size_t(usi.size())));
    }
}

// Each term of the US part with the number of rows it is in.
QStringList indexTerms(Database& db) {
    // An fts5vocab table of kind 'row' lists each term with the number of index rows holding it.
    // It lives in the temp schema, so it is not written to the database file, and "if not exists"
    // lets a second call on the same connection reuse it.
    db.exec(QStringLiteral("create virtual table if not exists temp.v using fts5vocab(main, %1, 'row')").arg(quickfind::ftsTable(quickfind::Part::Us)));
    QStringList terms;
    Statement st(db, QStringLiteral("select term, doc from temp.v"));
    while (st.step())
        terms << st.text(0) + u' ' + st.text(1);
    return terms;
}

// Waits up to 10 seconds by default and returns false on timeout, so a QVERIFY around it fails
// instead of hanging.
template <typename F>
bool waitFor(F done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
}

} // namespace

// Most cases use one fixture database, m_file, through m_db. Cases that change rows either work on
// a copy of the file or put the fixture back before they end, so the expected answers of later
// cases still hold.
class TestQuickFind : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void typedTextFindsRows_data();
    void typedTextFindsRows();
    void hostileTextIsOnlyWords_data();
    void hostileTextIsOnlyWords();
    void countIsExactBeyondTheShownRows();
    void rowsReadBeforeServeUntilTheDataChanges();
    void changedRowsAreFoundByTheirNewWords();
    void sequentialCallsFillAGap();
    void changedRowKeepsItsPlaceInTheAnswerOrder();
    void newLicencesFindRoomInTheKeyTable();
    void indexOutOfStepIsBuiltAgain();
    void loadDropsThePartItReplaces();
    void weeklyLoadAndDaysKeepTheIndexEqualToTheTables();
    void newerTextDropsTheOlderQuery();
    void cancelledQueryStops();
    void windowAnswersAsTheUserTypes();
    void windowSaysWhileTheIndexIsPrepared();

private:
    // The directory named by QM_DIST_DIR. It is made the current directory, so the schema script
    // and the postal table are found by relative name.
    QString m_dist;
    // Holds the shared fixture database.
    QTemporaryDir m_dir;
    QString m_file;
    // A read-write connection, open for the whole run and used by most cases.
    Database m_db;
};

// Creates the schema, inserts the fixture rows, and builds both index parts. isReady must hold
// before any case runs.
void TestQuickFind::initTestCase() {
    m_dist = qEnvironmentVariable("QM_DIST_DIR");
    QDir::setCurrent(m_dist);
    m_file = m_dir.filePath(QStringLiteral("FCCdata.db"));
    m_db.open(m_file);
    runSchemaScript(m_db, QStringLiteral("fcc.sql"));
    insertRows(m_db);
    JobControl control;
    // On a new file no part exists yet, so this builds them all.
    quickfind::buildMissing(m_db, control);
    QVERIFY(quickfind::isReady(m_db));
}

// Each row pairs a typed text with the expected "CALL status" lines, in answer order.
void TestQuickFind::typedTextFindsRows_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    // Prefixes of words in any order; within a group active licences first, then by call sign.
    QTest::newRow("first, last and city prefixes") << "jo smi tuc" << QStringList{"K7JS A", "K7JT E"};
    QTest::newRow("any order") << "tuc smi jo" << QStringList{"K7JS A", "K7JT E"};
    // The three active rows come first, in call order, then K7JS C and K7JT E. The club matches
    // through its entity name, and K7JT matches because "smith" is a prefix of Smithers.
    QTest::newRow("name and city, club and GMRS") << "smith tucson"
                                                  << QStringList{"K7JS A", "KE7AA A", "WRXY123 A", "K7JS C", "K7JT E"};
    QTest::newRow("zip") << "85719" << QStringList{"K7JS A", "KE7AA A", "WRXY123 A", "K7JS C", "K7JT E"};
    QTest::newRow("upper case") << "SMITHERS" << QStringList{"K7JT E"};
    // Accents are folded on both sides: "munoz espanola" matches MUÑOZ of Española.
    QTest::newRow("accents typed away") << "munoz espanola" << QStringList{"W1MZ A"};
    QTest::newRow("accents typed") << "Muñoz" << QStringList{"W1MZ A"};
    QTest::newRow("Canadian name without accents") << "cote" << QStringList{"VE3CTE"};
    QTest::newRow("Canadian city with accents") << "montréal" << QStringList{"VE3CTE"};
    QTest::newRow("Canadian call prefix") << "ve3" << QStringList{"VE3CTE"};
    // The club postal code K1A 0B1 is found both as typed with its blank and, in the next case,
    // without it.
    QTest::newRow("postal code as typed") << "k1a 0b1" << QStringList{"VA3XYZ"};
    QTest::newRow("postal code without its blank") << "k1a0b1" << QStringList{"VA3XYZ"};
    // "radio club" matches the US club's entity name and the Canadian club's name.
    QTest::newRow("club names of both countries") << "radio club" << QStringList{"KE7AA A", "VA3XYZ"};
    QTest::newRow("apostrophe") << "kd7 o'brien" << QStringList{"KD7OB A"};
    QTest::newRow("street") << "maple dr" << QStringList{"K7JS A"};
    // Only W1MZ is in NM.
    QTest::newRow("state") << "nm" << QStringList{"W1MZ A"};
    // The exact call first (even inactive), then calls beginning with it, then the other matches.
    QTest::newRow("exact call first") << "n7a" << QStringList{"N7A E", "N7AB A", "AA0XX A"};
    QTest::newRow("active holder before the cancelled one") << "k7js" << QStringList{"K7JS A", "K7JS C"};
    // KE7AA is absent because its call begins with KE7, not with K7.
    QTest::newRow("call prefix") << "k7" << QStringList{"K7JS A", "K7JS C", "K7JT E"};
    QTest::newRow("GMRS call") << "wrxy" << QStringList{"WRXY123 A"};
    // No row holds both Smith and Phoenix.
    QTest::newRow("every word must match") << "smith phoenix" << QStringList{};
    QTest::newRow("nothing typed") << "   " << QStringList{};
}

// The count must equal the number of listed rows, since every expected list here is shorter than
// the shown-row limit.
void TestQuickFind::typedTextFindsRows() {
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    QCOMPARE(answer(m_db, typed), rows);
    QCOMPARE(quickFindCount(m_db, typed), qint64(rows.size()));
}

// Each row pairs a hostile text with the plain words it must behave like. An empty words value
// means the words that quickfind::typedWords takes from the text itself.
void TestQuickFind::hostileTextIsOnlyWords_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("words");
    QTest::newRow("quote") << "\"smith" << "smith";
    QTest::newRow("lone quote") << "\"" << "";
    QTest::newRow("star") << "smi* tuc*" << "smi tuc";
    QTest::newRow("minus") << "-smith" << "smith";
    // The colon does not act as a column filter; the text splits into the words last, name and
    // smith.
    QTest::newRow("column filter") << "last_name:smith" << "last name smith";
    QTest::newRow("caret") << "^smith" << "smith";
    QTest::newRow("parenthesis") << "(smith" << "smith";
    // NEAR and its parentheses are read as the ordinary words near, smith, tucson and 2.
    QTest::newRow("NEAR group") << "NEAR(smith tucson, 2)" << "near smith tucson 2";
    QTest::newRow("operators") << "smith AND tucson OR NOT jo" << "smith and tucson or not jo";
    QTest::newRow("lone operator") << "OR" << "or";
    QTest::newRow("control characters") << QStringLiteral("smi\x01th\ttuc\nson\x7f") << "smi th tuc son";
    QTest::newRow("1000 characters") << QString(1000, QLatin1Char('k')) << QString(1000, QLatin1Char('k'));
    // Builds 1000 characters by cycling through the characters of a short pattern: quote, star,
    // minus, colon, caret, parentheses, letters, a blank, a digit and control characters.
    QString mixed;
    for (int i = 0; i < 1000; ++i)
        mixed += QChar(u"\"*-:^()ab 7\x02\x1b"[i % 14]);
    QTest::newRow("1000 characters of syntax") << mixed << QString();
    // The emoji and the CJK characters drop out, leaving smith and tuc.
    QTest::newRow("letters the tokenizer may not know") << QStringLiteral("smith \U0001F600 \u4E2D\u6587 tuc") << "smith tuc";
}

// Checks that a hostile text gives the same rows and count as its plain words. Any exception is
// turned into a failure carrying its message.
void TestQuickFind::hostileTextIsOnlyWords() {
    QFETCH(QString, typed);
    QFETCH(QString, words);
    QStringList rows, expected;
    // A value of -1 stays only if the count query never returned.
    qint64 count = -1;
    try {
        rows = answer(m_db, typed);
        count = quickFindCount(m_db, typed);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // Falls back to the text's own words as typedWords reads them, joined by blanks.
    if (words.isEmpty())
        words = quickfind::typedWords(typed).join(QLatin1Char(' '));
    expected = answer(m_db, words);
    QCOMPARE(rows, expected);
    QCOMPARE(count, qint64(expected.size()));
}

// Uses 1200 licences of one name in a separate database, more than the shown-row limit, to check
// that the count is exact while the rows stop at the limit.
void TestQuickFind::countIsExactBeyondTheShownRows() {
    QTemporaryDir dir;
    Database db;
    db.open(dir.filePath(QStringLiteral("big.db")));
    runSchemaScript(db, QStringLiteral("fcc.sql"));
    // Calls are built as K, i mod 10, Q and two letters: i = 1 gives K1QBA, and i = 27 gives
    // K7QBB. The digit and the letter pair repeat together only every 3380 values, so the 1200
    // calls are unique.
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1200)"
                           " insert into FCC_EN (unique_system_identifier, call_sign, last_name, city, service)"
                           " select i, 'K' || (i % 10) || 'Q' || char(65 + i % 26) || char(65 + (i / 26) % 26), 'Quinn', 'Yuma', 'AMAT' from n;"
                           "insert into FCC_HD (unique_system_identifier, license_status) select unique_system_identifier,"
                           " case when rowid % 3 = 0 then 'E' else 'A' end from FCC_EN"));
    JobControl control;
    quickfind::buildMissing(db, control);
    const ResultTable rows = quickFindRows(db, QStringLiteral("quinn"));
    // Only the limit's worth of rows comes back, not all 1200.
    QCOMPARE(rows.rowCount(), qsizetype(kQuickFindShownRows));
    QCOMPARE(quickFindCount(db, QStringLiteral("quinn yum")), qint64(1200));
    // The 500 shown are the first 500 of the order: 800 active ones come before any other.
    const int call = rows.fieldIndex(QStringLiteral("call_sign"));
    const int status = rows.fieldIndex(QStringLiteral("license_status"));
    QStringList calls;
    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        // With 800 active rows ahead of any others, every shown row must be active.
        QCOMPARE(rows.text(i, status), QStringLiteral("A"));
        calls << rows.text(i, call);
    }
    // The shown calls must already be in call order.
    QStringList sorted = calls;
    sorted.sort();
    QCOMPARE(calls, sorted);
    // The first shown row must be the smallest active call.
    QCOMPARE(calls.first(), db.scalar(QStringLiteral("select min(call_sign) from FCC_EN e join FCC_HD h using (unique_system_identifier)"
                                                     " where license_status = 'A'")).toString());
}

// A second, read-only connection reads through a row cache, the way the search window keeps rows
// between keystrokes, while m_db writes.
void TestQuickFind::rowsReadBeforeServeUntilTheDataChanges() {
    Database reader;
    reader.openReadOnly(m_file);
    QuickFindRowCache cache;
    // Joins every cell of each row with '|', so the whole row is compared, not just its call and
    // status.
    auto cells = [&](const QString& typed, QuickFindRowCache* with) {
        const ResultTable t = quickFindRows(reader, typed, nullptr, kQuickFindShownRows, with);
        QStringList out;
        for (qsizetype r = 0; r < t.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < t.columnCount(); ++c)
                row << t.text(r, c);
            out << row.join(QLatin1Char('|'));
        }
        return out;
    };
    // Texts typed one after another: the same answers as without the kept rows, in the same order.
    for (const char* typed : {"s", "sm", "smith", "smith t", "smith tucson", "85719", "cote", "smith"})
        QCOMPARE(cells(QString::fromLatin1(typed), &cache), cells(QString::fromLatin1(typed), nullptr));
    QVERIFY(!cache.rows.isEmpty());
    // A change committed by another connection (a day applied) is shown at the next text, not the
    // value kept from before it.
    const QString street = m_db.scalar(QStringLiteral("select street_address from FCC_EN where unique_system_identifier = '1'")).toString();
    // Written through the other connection, m_db, while the reader's cache still holds the row
    // from the earlier "smith tucson".
    m_db.exec(QStringLiteral("update FCC_EN set street_address = '99 New St' where unique_system_identifier = '1'"));
    const QStringList after = cells(QStringLiteral("smith tucson"), &cache);
    // The row is put back before the check, so a failing check does not leave the fixture changed
    // for later cases.
    Statement restore(m_db, QStringLiteral("update FCC_EN set street_address = ?1 where unique_system_identifier = '1'"));
    restore.bind(1, street);
    restore.execute();
    const QString shown = after.join(QLatin1Char('\n'));
    // The answer must show the new street and not the old one, 12 Maple Dr.
    QVERIFY2(shown.contains(QStringLiteral("99 New St")) && !shown.contains(street), qPrintable(shown));
}

// Each change is bracketed: forget runs while the row still holds its old words, then the update,
// then add with the new ones. All of it runs inside one transaction.
void TestQuickFind::changedRowsAreFoundByTheirNewWords() {
    // What a day's changes do to a licence: its words and its status change inside one transaction.
    TransactionGuard tx(m_db);
    quickfind::QuickFindWriter writer(m_db);
    writer.forget("4");
    m_db.exec(QStringLiteral("update FCC_EN set street_address = '99 Saguaro Blvd', city = 'Flagstaff' where unique_system_identifier = '4'"));
    // KD7OB moves to Flagstaff and must be found only by its new words.
    writer.add("4");
    writer.forget("1");
    m_db.exec(QStringLiteral("update FCC_HD set license_status = 'E' where unique_system_identifier = '1'"));
    // John Smith's K7JS becomes expired.
    writer.add("1");
    // A new licence of an existing call, and a new call.
    m_db.exec(QStringLiteral("insert into FCC_EN (unique_system_identifier, call_sign, first_name, last_name, city, service)"
                             " values ('11', 'K7JS', 'Jim', 'Smith', 'Tucson', 'AMAT'), ('12', 'K7JR', 'Jan', 'Roe', 'Tucson', 'AMAT');"
                             "insert into FCC_HD (unique_system_identifier, license_status) values ('11', 'A'), ('12', 'A')"));
    // Both new licences only need add, since they have no old words to forget.
    writer.add("11");
    writer.add("12");
    writer.finish();
    // Not being marked for rebuild shows the changes went in one by one, without dropping the
    // index.
    QVERIFY(!writer.markedForRebuild());
    QCOMPARE(answer(m_db, QStringLiteral("saguaro flag")), QStringList{"KD7OB A"});
    QCOMPARE(answer(m_db, QStringLiteral("elm phoenix")), QStringList{});
    // K7JS now appears three times: Jim's new active licence, Jane's cancelled one and John's now
    // expired one.
    QCOMPARE(answer(m_db, QStringLiteral("k7j")), (QStringList{"K7JR A", "K7JS A", "K7JS C", "K7JS E", "K7JT E"}));
    QCOMPARE(answer(m_db, QStringLiteral("k7js jim")), QStringList{"K7JS A"});
    // The checks above ran before the commit, on the same connection, so they saw the uncommitted
    // changes.
    tx.commit();
    // Undo, so the other cases see the fixture as it was.
    TransactionGuard undo(m_db);
    quickfind::QuickFindWriter back(m_db);
    // All four are forgotten while they still hold their changed words; 11 and 12 are then
    // deleted, and only 1 and 4 are added back.
    for (const char* usi : {"1", "4", "11", "12"})
        back.forget(usi);
    m_db.exec(QStringLiteral("update FCC_EN set street_address = '3 Elm St', city = 'Phoenix' where unique_system_identifier = '4';"
                             "update FCC_HD set license_status = 'A' where unique_system_identifier = '1';"
                             "delete from FCC_EN where unique_system_identifier in ('11', '12');"
                             "delete from FCC_HD where unique_system_identifier in ('11', '12')"));
    for (const char* usi : {"1", "4"})
        back.add(usi);
    back.finish();
    undo.commit();
    // The fixture answers are back as they were.
    QCOMPARE(answer(m_db, QStringLiteral("k7j")), (QStringList{"K7JS A", "K7JS C", "K7JT E"}));
    QCOMPARE(answer(m_db, QStringLiteral("elm phoenix")), QStringList{"KD7OB A"});
}

void TestQuickFind::sequentialCallsFillAGap() {
    // Calls issued in sequence all fall between the same two neighbours (K7JS and K7JT here):
    // far more than one gap holds, added in order, then one before them all.
    QTemporaryDir dir;
    // Works on a copy, so the shared fixture stays as it is.
    QVERIFY(QFile::copy(m_file, dir.filePath(QStringLiteral("copy.db"))));
    Database db;
    db.open(dir.filePath(QStringLiteral("copy.db")));
    QStringList calls = callsInSequence(700);
    // K7JRZ sorts before K7JS and is added last, so it must go in front of entries already placed.
    calls << QStringLiteral("K7JRZ");
    {
        TransactionGuard tx(db);
        quickfind::QuickFindWriter writer(db);
        addLicences(db, writer, calls, 1000);
        writer.finish();
        QVERIFY(!writer.markedForRebuild());
        tx.commit();
    }
    QVERIFY(quickfind::isReady(db));
    // 700 sequential calls plus K7JRZ, 701 in all.
    QCOMPARE(quickFindCount(db, QStringLiteral("seq yuma")), qint64(calls.size()));
    // Every one in its place: the answer is in call order, the neighbours around them.
    QStringList expected = calls;
    // John's active K7JS sorts after K7JRZ and before K7JSAAA.
    expected << QStringLiteral("K7JS");   // the active holder that was there
    expected.sort();
    for (QString& c : expected)
        c += QStringLiteral(" A");
    // A limit of 1000 lets all 704 matches come back. The first 702 are the active ones in call
    // order; the cancelled K7JS and the expired K7JT follow.
    QCOMPARE(answer(db, QStringLiteral("k7j"), 1000).mid(0, expected.size()), expected);
    // The index holds exactly what a fresh build makes of the same rows.
    const QStringList kept = indexTerms(db);
    quickfind::dropPart(db, quickfind::Part::Us);
    JobControl control;
    quickfind::buildMissing(db, control);
    QCOMPARE(kept, indexTerms(db));
}

// Checks that a changed licence keeps its key and place, even while sequential calls are being
// numbered around it.
void TestQuickFind::changedRowKeepsItsPlaceInTheAnswerOrder() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_file, dir.filePath(QStringLiteral("copy.db"))));
    Database db;
    db.open(dir.filePath(QStringLiteral("copy.db")));
    const QString keys = quickfind::keyTable(quickfind::Part::Us);
    // The key of the entry whose source row is the FCC_EN row of that usi.
    auto keyOf = [&](const char* usi) {
        return db.scalar(QStringLiteral("select k.key from %1 k join FCC_EN e on e.rowid = k.source_row where e.unique_system_identifier = ?1").arg(keys),
                         {QString::fromLatin1(usi)});
    };
    // The index must read as a fresh build of the same rows: every key in answer order, the same
    // words under each, and FTS's own check content.
    auto checkIndexMatchesTheTables = [&] {
        // Counts the places where a code is lower than the code before it in key order; zero means
        // the keys follow the answer order.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from (select code, lag(code) over (order by key) as before from %1)"
                                          " where code < before").arg(keys)).toLongLong(),
                 qint64(0));
        // Runs FTS5's own consistency check on the US index table.
        db.exec(QStringLiteral("insert into %1(%1, rank) values ('integrity-check', 0)").arg(quickfind::ftsTable(quickfind::Part::Us)));
        const QString copy = dir.filePath(QStringLiteral("fresh.db"));
        // QFile::copy does not overwrite, so the copy made by an earlier call is removed first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("copy.db")), copy));
        Database fresh;
        fresh.open(copy);
        quickfind::dropPart(fresh, quickfind::Part::Us);
        JobControl control;
        quickfind::buildMissing(fresh, control);
        QCOMPARE(indexTerms(db), indexTerms(fresh));
    };

    // A move: the same call and status, so the same place; the entry keeps its number and is found
    // by its new street only.
    const QVariant before = keyOf("4");
    {
        TransactionGuard tx(db);
        quickfind::QuickFindWriter writer(db);
        writer.forget("4");
        db.exec(QStringLiteral("update FCC_EN set street_address = '9 Cactus Wren Ln' where unique_system_identifier = '4'"));
        writer.add("4");
        writer.finish();
        tx.commit();
    }
    // The same call and status keep the same key.
    QCOMPARE(keyOf("4"), before);
    QCOMPARE(answer(db, QStringLiteral("cactus wren")), QStringList{"KD7OB A"});
    QCOMPARE(answer(db, QStringLiteral("elm phoenix")), QStringList{});
    checkIndexMatchesTheTables();

    // While a licence is taken out, calls issued in sequence fill its neighbourhood and number it
    // afresh: its old number may now lie among them, and it must still come where its call does.
    QStringList calls = callsInSequence(700);
    calls << QStringLiteral("AA0A") << QStringLiteral("K7JR");
    {
        TransactionGuard tx(db);
        quickfind::QuickFindWriter writer(db);
        writer.forget("1");
        addLicences(db, writer, calls, 2000);
        // Usi 1 also changes street while it is out, so it must come back under its new words.
        db.exec(QStringLiteral("update FCC_EN set street_address = '4 Ocotillo Way' where unique_system_identifier = '1'"));
        writer.add("1");
        writer.finish();
        QVERIFY(!writer.markedForRebuild());
        tx.commit();
    }
    QStringList expected = calls;
    expected << QStringLiteral("K7JS");
    expected.sort();
    // AA0A does not match "k7j", so it is taken out of the expected list.
    expected.removeOne(QStringLiteral("AA0A"));
    for (QString& c : expected)
        c += QStringLiteral(" A");
    QCOMPARE(answer(db, QStringLiteral("k7j"), 1000).mid(0, expected.size()), expected);
    QCOMPARE(answer(db, QStringLiteral("ocotillo")), QStringList{"K7JS A"});
    // The old street of usi 1 finds nothing.
    QCOMPARE(answer(db, QStringLiteral("maple")), QStringList{});
    checkIndexMatchesTheTables();
}

// The entries of a day's new licences land between those a build wrote in answer order. Written
// in key order, the key table had no room on any page and each of them split one.
void TestQuickFind::newLicencesFindRoomInTheKeyTable() {
    QTemporaryDir dir;
    Database db;
    db.open(dir.filePath(QStringLiteral("keys.db")));
    runSchemaScript(db, QStringLiteral("fcc.sql"));
    // Calls W1AA, W1AB, ... : the build gets every second one, the day the others.
    auto call = [](int n) { return QStringLiteral("W%1%2%3%4").arg(n / 17576 % 10).arg(QChar(u'A' + n / 676 % 26)).arg(QChar(u'A' + n / 26 % 26)).arg(QChar(u'A' + n % 26)); };
    constexpr int kBuilt = 30000;
    QStringList built;
    for (int i = 0; i < kBuilt; ++i)
        built << call(2 * i);
    {
        TransactionGuard tx(db);
        quickfind::QuickFindWriter none(db);   // no index yet: only the rows go in
        addLicences(db, none, built, 1);
        tx.commit();
    }
    JobControl control;
    quickfind::buildMissing(db, control);
    QVERIFY(quickfind::isReady(db));
    const QString keys = quickfind::keyTable(quickfind::Part::Us);
    // One key per built licence.
    QCOMPARE(db.scalar(QStringLiteral("select count(1) from %1").arg(keys)).toLongLong(), qint64(kBuilt));
    // Counts the key table's leaf pages through SQLite's dbstat table.
    auto leaves = [&] { return db.scalar(QStringLiteral("select count(1) from dbstat where name = ?1 and pagetype = 'leaf'"), {keys}).toInt(); };
    const int before = leaves();
    // At least 40 leaves, so that spreading the new entries over every second page means
    // something.
    QVERIFY(before >= 40);
    // One new licence for every second page.
    const int added = before / 2;
    QStringList day;
    for (int i = 0; i < added; ++i)
        day << call(2 * (i * (kBuilt / added)) + 1);
    {
        TransactionGuard tx(db);
        quickfind::QuickFindWriter writer(db);
        addLicences(db, writer, day, kBuilt + 1);
        writer.finish();
        QVERIFY(!writer.markedForRebuild());
        tx.commit();
    }
    // With 50 added, at most 5 new leaf pages are allowed.
    QVERIFY2(leaves() - before <= added / 10, qPrintable(QStringLiteral("%1 leaves became %2 for %3 new entries").arg(before).arg(leaves()).arg(added)));
    // The first new call, typed in lower case, is found exactly once.
    QCOMPARE(quickFindCount(db, day.first().toLower()), qint64(1));
}

// Deletes a key entry behind the writer's back. forget then finds the index out of step and marks
// the US part for rebuild.
void TestQuickFind::indexOutOfStepIsBuiltAgain() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_file, dir.filePath(QStringLiteral("copy.db"))));
    Database db;
    db.open(dir.filePath(QStringLiteral("copy.db")));
    // An entry lost (say, a tool outside the program deleted it): giving words for it would
    // damage the index, so the part is dropped and built afresh.
    db.exec(QStringLiteral("delete from %1 where source_row = (select rowid from FCC_EN where unique_system_identifier = '5')")
                .arg(quickfind::keyTable(quickfind::Part::Us)));
    {
        TransactionGuard tx(db);
        quickfind::QuickFindWriter writer(db);
        writer.forget("5");
        // The mark is already set after forget, before any add.
        QVERIFY(writer.markedForRebuild());
        writer.add("5");
        writer.finish();
        tx.commit();
    }
    // finish drops the US part instead of writing into it. The Canadian part stays ready.
    QVERIFY(!quickfind::isReady(db, quickfind::Part::Us));
    QVERIFY(quickfind::isReady(db, quickfind::Part::Canada));
    // Until the part is rebuilt, US rows are not found.
    QCOMPARE(answer(db, QStringLiteral("munoz")), QStringList{});
    JobControl control;
    quickfind::buildMissing(db, control);
    QCOMPARE(answer(db, QStringLiteral("munoz")), QStringList{"W1MZ A"});
    QCOMPARE(answer(db, QStringLiteral("cote")), QStringList{"VE3CTE"});
}

// Drops the Canadian part and starts a build with a control already cancelled. The build throws
// JobCancelled and leaves the part missing, not half built.
void TestQuickFind::loadDropsThePartItReplaces() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(m_file, dir.filePath(QStringLiteral("copy.db"))));
    Database db;
    db.open(dir.filePath(QStringLiteral("copy.db")));
    // A build cancelled half way leaves the part missing, never half built.
    quickfind::dropPart(db, quickfind::Part::Canada);
    JobControl cancelled;
    cancelled.cancel();
    QVERIFY_THROWS_EXCEPTION(JobCancelled, quickfind::buildMissing(db, cancelled));
    QVERIFY(!quickfind::isReady(db, quickfind::Part::Canada));
    QVERIFY(quickfind::isReady(db, quickfind::Part::Us));
    // Only the US club answers while the Canadian part is missing.
    QCOMPARE(answer(db, QStringLiteral("radio club")), QStringList{"KE7AA A"});
    // The index as a whole is not ready while one part is missing.
    QVERIFY(!quickFindReady(db));
}

// Generates sample data, runs a weekly import and then two daily ones, and checks that the index
// equals a fresh build.
void TestQuickFind::weeklyLoadAndDaysKeepTheIndexEqualToTheTables() {
    QTemporaryDir samples;
    sampledata::SampleOptions options;
    options.outDir = samples.path();
    options.zipTable = m_dist + QStringLiteral("/postal_update.csv");
    options.seed = 31;
    options.archives = false;
    options.dailyDays = 2;
    const sampledata::SampleSummary summary = sampledata::generateSampleData(options);
    QString out, err;
    QTextStream o(&out), e(&err);
    QVERIFY2(runHeadlessImport(samples.path(), o, e) == 0, qPrintable(out + err));
    // The weekly import's report includes a Quick Find index line.
    QVERIFY2(out.contains(QStringLiteral("INDEX    Quick Find  rows ")), qPrintable(out));
    const QString file = samples.filePath(QStringLiteral("FCCdata.db"));
    QStringList days;
    for (const QString& a : summary.dailyArchives)
        days << samples.filePath(QStringLiteral("daily/") + a);
    QVERIFY2(runHeadlessDailyImport(samples.path(), days, o, e) == 0, qPrintable(out + err));

    Database db;
    db.open(file);
    QVERIFY(quickfind::isReady(db));
    // Every entity row has one entry, and every licence is found by its call with its status.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1").arg(quickfind::keyTable(quickfind::Part::Us))).toLongLong(),
             db.scalar(QStringLiteral("select count(*) from FCC_EN")).toLongLong());
    // Counts key entries whose source row no longer exists; there must be none.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 k left join FCC_EN e on e.rowid = k.source_row where e.rowid is null")
                           .arg(quickfind::keyTable(quickfind::Part::Us))).toLongLong(), qint64(0));
    // The words the days left are those a fresh build makes: term by term, the same rows.
    auto vocabulary = [](Database& d) {
        d.exec(QStringLiteral("create virtual table if not exists temp.qf_vocab using fts5vocab(main, %1, 'row')")
                   .arg(quickfind::ftsTable(quickfind::Part::Us)));
        QStringList terms;
        Statement st(d, QStringLiteral("select term, doc from temp.qf_vocab"));
        while (st.step())
            terms << st.text(0) + QLatin1Char(' ') + st.text(1);
        return terms;
    };
    const QStringList kept = vocabulary(db);
    // More than 1000 terms, so the comparison covers a real vocabulary.
    QVERIFY(kept.size() > 1000);
    Statement calls(db, QStringLiteral("select e.call_sign, h.license_status from FCC_EN e join FCC_HD h using (unique_system_identifier)"
));
    int checked = 0;
    while (calls.step()) {
        const QString row = calls.text(0) + QLatin1Char(' ') + calls.text(1);
        // Every licence is found by its call, and the row carries its own status.
        QVERIFY2(answer(db, calls.text(0)).contains(row), qPrintable(row));
        ++checked;
    }
    // At least 100 licences were checked.
    QVERIFY(checked > 100);
    QVERIFY(QFile::copy(file, samples.filePath(QStringLiteral("fresh.db"))));
    Database fresh;
    fresh.open(samples.filePath(QStringLiteral("fresh.db")));
    quickfind::dropPart(fresh, quickfind::Part::Us);
    JobControl control;
    quickfind::buildMissing(fresh, control);
    QCOMPARE(kept, vocabulary(fresh));
    // Ends with FTS5's consistency check on the index the days left.
    db.exec(QStringLiteral("insert into %1(%1, rank) values ('integrity-check', 0)").arg(quickfind::ftsTable(quickfind::Part::Us)));
}

// Three texts sent before any answer; only the last one may be answered.
void TestQuickFind::newerTextDropsTheOlderQuery() {
    QuickFindRunner runner(m_file);
    QSignalSpy rows(&runner, &QuickFindRunner::rowsFound);
    QSignalSpy counts(&runner, &QuickFindRunner::countFound);
    // Typed one after the other before any answer: only the last text is answered.
    runner.find(QStringLiteral("s"));
    runner.find(QStringLiteral("sm"));
    runner.find(QStringLiteral("smith tuc"));
    QVERIFY(waitFor([&] { return counts.size() > 0; }));
    // Waits a little longer, so a late answer to an older text would still be counted.
    QTest::qWait(50);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(0).toString(), QStringLiteral("smith tuc"));
    // rowsFound carries the text and a shared ResultTable; "smith tuc" matches the same five rows
    // as "smith tucson".
    QCOMPARE(rows.first().at(1).value<std::shared_ptr<ResultTable>>()->rowCount(), qsizetype(5));
    QCOMPARE(counts.size(), 1);
    // countFound's second argument is the count.
    QCOMPARE(counts.first().at(1).toLongLong(), qint64(5));
}

void TestQuickFind::cancelledQueryStops() {
    // A query whose control is cancelled (the next keystroke) ends at once, inside SQLite's
    // statement or between two of them, and gives nothing.
    JobControl control;
    // Cancelled before the call, so both queries throw without giving rows.
    control.cancel();
    QVERIFY_THROWS_EXCEPTION(JobCancelled, quickFindRows(m_db, QStringLiteral("smith"), &control));
    QVERIFY_THROWS_EXCEPTION(JobCancelled, quickFindCount(m_db, QStringLiteral("smith"), &control));
    // The connection answers the next query as usual.
    QCOMPARE(answer(m_db, QStringLiteral("munoz")), QStringList{"W1MZ A"});
}

// Drives the window through its widgets by object name and checks that it answers typing,
// announces the count, and handles Return and Escape.
void TestQuickFind::windowAnswersAsTheUserTypes() {
    TQuickFind window(m_file, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("edtFind"));
    auto* count = window.findChild<QLabel*>(QStringLiteral("lblCount"));
    auto* label = window.findChild<QLabel*>(QStringLiteral("lblFind"));
    QVERIFY(box && count && label);
    // The label's buddy is the box, which gives the box the accessible name "Find".
    QCOMPARE(label->buddy(), box);
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), QStringLiteral("Find"));
    QVERIFY(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("smith tuc"));
    QVERIFY(waitFor([&] { return count->text() == QStringLiteral("5 licences match"); }));
    QCOMPARE(QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name), QStringLiteral("5 licences match"));
    const ResultModel& model = window.model();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.displayText(0, model.table().fieldIndex(QStringLiteral("call_sign"))), QStringLiteral("K7JS"));
    // Row index 2 is WRXY123, the GMRS licence, in the active-first call order.
    QCOMPARE(model.displayText(2, model.table().fieldIndex(QStringLiteral("service"))), QStringLiteral("GMRS"));
    QSignalSpy chosen(&window, &TQuickFind::lookUpCall);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("K7JS"));
    // The signal carries the first row's call and the service in words, not the stored AMAT.
    QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("Amateur"));
    // The rows read while typing are kept for the next keys, and let go when the window closes.
    QVERIFY(waitFor([&] { return window.runner().keptRows() > 0; }));
    // Escape clears the box; a second one closes the window.
    QTest::keyClick(box, Qt::Key_Escape);
    // The first Escape clears the box and the rows but keeps the window open.
    QVERIFY(box->text().isEmpty());
    QVERIFY(window.isVisible());
    QCOMPARE(model.rowCount(), 0);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    // Closing the window lets go of the kept rows.
    QVERIFY(waitFor([&] { return window.runner().keptRows() == 0; }));
}

// Opens the window on a database without an index; typing must say the index is being prepared
// until setReady.
void TestQuickFind::windowSaysWhileTheIndexIsPrepared() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain.db"));
    {
        Database db;
        db.open(file);
        runSchemaScript(db, QStringLiteral("fcc.sql"));
        insertRows(db);
    }
    // The window is never shown; key clicks still reach the box.
    TQuickFind window(file, nullptr);
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("edtFind"));
    auto* count = window.findChild<QLabel*>(QStringLiteral("lblCount"));
    QTest::keyClicks(box, QStringLiteral("smith"));
    QVERIFY(waitFor([&] { return count->text().contains(QStringLiteral("being prepared")); }));
    QCOMPARE(window.model().rowCount(), 0);
    {
        Database db;
        db.open(file);
        JobControl control;
        // Builds the index through a separate connection, closed at the end of this block.
        quickfind::buildMissing(db, control);
    }
    // After setReady, the text already typed is answered: "smith" matches the same five rows.
    window.setReady();
    QVERIFY(waitFor([&] { return count->text() == QStringLiteral("5 licences match"); }));
}

// Uses the program's own application class instead of a test macro.
int main(int argc, char** argv) {
    QmApplication app(argc, argv);
    // Registers the shared ResultTable pointer so that QSignalSpy can record it and value() can
    // read it back from rowsFound.
    qRegisterMetaType<std::shared_ptr<ResultTable>>();
    TestQuickFind test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quickfind.moc"
