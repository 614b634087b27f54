// The SQL of every search against the fixture database, and the table that holds the rows.
#include "SearchTests.h"

#include "core/ResultTable.h"
#include "search/SearchRows.h"
#include "search/SearchSql.h"

#include "core/Database.h"

// Registering SearchSql as a metatype lets whole search statements be passed as a QTest data
// column in partsReadLikeOneStatement_data.
Q_DECLARE_METATYPE(SearchSql)

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

Q_DECLARE_METATYPE(UsSearchField)
Q_DECLARE_METATYPE(CdnSearchField)

namespace {

// Collects column 0 of each row in the table's current order. For every search here, that column
// is the call sign, so the comparisons check both which rows come back and their order.
QStringList firstColumn(const ResultTable& t) {
    QStringList out;
    for (qsizetype r = 0; r < t.rowCount(); ++r)
        out << t.text(r, 0);
    return out;
}

// Lists the field names and then every cell, row by row. NULL is written as "<null>" so that it
// never compares equal to an empty text. Comparing two tables this way checks names, row order and
// values together.
QStringList everyCell(const ResultTable& t) {
    QStringList out = t.fieldNames();
    for (qsizetype r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c)
            out << (t.kind(r, c) == ResultTable::Kind::Null ? QStringLiteral("<null>") : t.text(r, c));
    return out;
}

// Expected call signs for the Newington rows, whether found by zip 06111 or by city. W1DUP is
// expected twice.
const QStringList kNewington{"W1AAB", "W1ABC", "W1AW", "W1DUP", "W1DUP"};

} // namespace

// Each row gives the field searched, amateur (true) or GMRS (false), active or not, the text as
// typed, and the call signs expected in result order. % and _ in the typed text act as LIKE
// wildcards.
void TestSearchSql::usSearches_data() {
    QTest::addColumn<UsSearchField>("field");
    QTest::addColumn<bool>("amat");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("calls");
    const auto zip = UsSearchField::ZipCode, last = UsSearchField::LastName, city = UsSearchField::City;
    // K7ABC's amateur row came twice in its file, so the join lists it twice, as SQLite does.
    QTest::newRow("zip exact, by call sign") << zip << true << true << "06111" << kNewington;
    QTest::newRow("zip with %") << zip << true << true << "8570%" << QStringList{"K7ABC", "K7ABC", "N0EXP"};
    QTest::newRow("zip with _") << zip << true << true << "8570_" << QStringList{"N0EXP"};
    // The typed text is matched as given. "06111 " with its trailing blank finds nothing, even
    // though "06111" finds five rows.
    QTest::newRow("zip with trailing blank") << zip << true << true << "06111 " << QStringList();
    // With amat false and the pattern "%", every active GMRS licence comes back, and no amateur
    // one.
    QTest::newRow("every active GMRS licence") << zip << false << true << "%" << QStringList{"WRAB123", "WRQU0TE"};
    QTest::newRow("non-active amateur") << zip << true << false << "85701" << QStringList{"N0GONE"};
    QTest::newRow("non-active GMRS") << zip << false << false << "85701" << QStringList{"WRZZ999"};
    // An exact value typed in lower case still finds the rows stored as "Bee". The % pattern in
    // the next row matches regardless of case.
    QTest::newRow("last name proper-cased") << last << true << true << "bee" << QStringList{"W1AAB", "W1ABC"};
    QTest::newRow("last name pattern ignores case") << last << true << true << "%ee" << QStringList{"W1AAB", "W1ABC"};
    QTest::newRow("apostrophe") << last << false << true << "o'neil" << QStringList{"WRQU0TE"};
    // A double quote inside the value is searched for as an ordinary character.
    QTest::newRow("double quote found literally") << last << true << true << "mc\"fly" << QStringList{"K1QUO"};
    QTest::newRow("double quote, no match") << last << false << true << "o\"neil" << QStringList();
    // If pasted into the SQL text, this value would make an always-true test. Because the value is
    // bound, it is only a last name that no row has.
    QTest::newRow("quotes are no SQL") << last << true << true << "x\" or \"1\"=\"1" << QStringList();
    QTest::newRow("city proper-cased") << city << true << true << "newington" << kNewington;
    QTest::newRow("city with _") << city << true << true << "tuc_on" << QStringList{"K7ABC", "K7ABC", "N0EXP"};
    // An upper-case city with active false finds only the non-active licence.
    QTest::newRow("city upper case, non-active") << city << true << false << "TUCSON" << QStringList{"N0GONE"};
}

// Builds the US search, checks that the typed text does not occur in the statement text, then runs
// it against the fixture database. The call signs are compared in order.
void TestSearchSql::usSearches() {
    QFETCH(UsSearchField, field);
    QFETCH(bool, amat);
    QFETCH(bool, active);
    QFETCH(QString, typed);
    QFETCH(QStringList, calls);
    const SearchSql s = usSearchSql(field, amat, active, typed);
    QVERIFY(!s.sql().contains(typed));   // the value is bound, never part of the text
    QCOMPARE(firstColumn(readSearchRows(searchDatabaseFile(), s)), calls);
}

// Canadian searches take only a field and a text. Per the rows below, LastName also matches either
// club name line, and an exact surname keeps its case ("doe" finds nothing).
void TestSearchSql::canadianSearches_data() {
    QTest::addColumn<CdnSearchField>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("calls");
    const auto last = CdnSearchField::LastName, city = CdnSearchField::City, postal = CdnSearchField::PostalCode;
    QTest::newRow("surname exact") << last << "Doe" << QStringList{"VE3ABC"};
    QTest::newRow("surname exact keeps case") << last << "doe" << QStringList();
    QTest::newRow("club first line") << last << "ABC RADIO CLUB" << QStringList{"VA3CLB"};
    QTest::newRow("club second line") << last << "RADIO CLUB" << QStringList{"VE7CLB"};
    // A pattern matching both clubs returns them in storage order: VA3CLB before VE7CLB.
    QTest::newRow("club pattern, storage order") << last << "%club%" << QStringList{"VA3CLB", "VE7CLB"};
    // An empty value matches every row whose surname or club name line is empty: six rows.
    QTest::newRow("empty: any empty name line") << last << ""
                                                << QStringList{"VE3ABC", "VA3CLB", "VE8POL", "VE9XYZ", "VE2NOC", "VE7CLB"};
    QTest::newRow("apostrophe") << last << "O'Brien" << QStringList();
    QTest::newRow("city in any case") << city << "ottawa" << QStringList{"VE3ABC", "VA3CLB"};
    QTest::newRow("empty city") << city << "" << QStringList{"VE2NOC"};
    QTest::newRow("double quote") << city << "O\"Hare" << QStringList();
    QTest::newRow("postal area") << postal << "k1a%" << QStringList{"VE3ABC", "VA3CLB"};
    // A postal code without wildcards still matches regardless of case: "k1a 0b1" finds "VE3ABC".
    QTest::newRow("postal without wildcard, any case") << postal << "k1a 0b1" << QStringList{"VE3ABC"};
    QTest::newRow("empty postal code") << postal << "" << QStringList{"VE2NOC"};
}

// Runs each Canadian case against the fixture and compares the call signs in order.
void TestSearchSql::canadianSearches() {
    QFETCH(CdnSearchField, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, calls);
    QCOMPARE(firstColumn(readSearchRows(searchDatabaseFile(), cdnSearchSql(field, typed))), calls);
}

// Checks the column names each kind of search returns. It also checks, by text, how the base SQL
// and the final condition are built.
void TestSearchSql::resultColumns() {
    const QStringList amateur{"call_sign", "entity_name", "first_name", "mi", "last_name", "street_address",
                              "po_box", "city", "county", "state", "zip_code", "operator_class",
                              "previous_callsign", "license_status", "grant_date", "expired_date", "effective_date",
                              "last_action_date"};
    // GMRS results have the amateur columns minus operator_class, previous_callsign and
    // license_status, in the same order.
    QStringList gmrs = amateur;
    gmrs.removeOne(QStringLiteral("operator_class"));
    gmrs.removeOne(QStringLiteral("previous_callsign"));
    gmrs.removeOne(QStringLiteral("license_status"));
    const QString db = searchDatabaseFile();
    QCOMPARE(readSearchRows(db, usSearchSql(UsSearchField::ZipCode, true, true, "%")).fieldNames(), amateur);
    // A GMRS search that is not active, by city, must still give exactly the GMRS columns.
    QCOMPARE(readSearchRows(db, usSearchSql(UsSearchField::City, false, false, "%")).fieldNames(), gmrs);
    QCOMPARE(readSearchRows(db, cdnSearchSql(CdnSearchField::City, "%")).fieldNames(),
             QStringList({"callsign", "first_name", "surname", "address_line", "city", "prov", "postal_code", "qual_a", "qual_b",
                          "qual_c", "qual_d", "qual_e", "club_name1", "club_name2", "club_address", "club_city", "club_prov",
                          "club_postal"}));

    // The two forms of the base differ only around the service test; not active turns the
    // status test around and nothing else.
    QVERIFY(usBaseSql(true, true, BaseForm::Spaced).endsWith(" and [fcc_en].service = 'AMAT'"));
    QVERIFY(usBaseSql(false, true, BaseForm::Closed).endsWith(" and [fcc_en].service='GMRS'"));
    // The non-active statement equals the active Closed text with license_status='A' turned into
    // license_status!='A'.
    QCOMPARE(usBaseSql(true, false, BaseForm::Closed),
             QString(usBaseSql(true, true, BaseForm::Closed)).replace("license_status='A'", "license_status!='A'"));
    // A city with no wildcard ends in "= ?" after the Closed service test. A zip with "%" ends in
    // "like ?" after the Spaced one.
    QVERIFY(usSearchSql(UsSearchField::City, true, true, "Ames").sql().endsWith("service='AMAT' and [fcc_en].city = ?"));
    QVERIFY(usSearchSql(UsSearchField::ZipCode, true, true, "8%").sql().endsWith("service = 'AMAT' and [fcc_en].zip_code like ?"));
}

// Each case is a full search statement plus "least", a lower bound on the rows the fixture returns
// for it. This keeps the split reads from passing on empty results.
void TestSearchSql::partsReadLikeOneStatement_data() {
    QTest::addColumn<SearchSql>("search");
    QTest::addColumn<int>("least");   // rows the fixture has for it
    QTest::newRow("zip pattern") << usSearchSql(UsSearchField::ZipCode, true, true, "%") << 10;
    QTest::newRow("last name pattern, GMRS, not active") << usSearchSql(UsSearchField::LastName, false, false, "%") << 1;
    QTest::newRow("city exact") << usSearchSql(UsSearchField::City, true, true, "Newington") << 5;
    SearchSql storageOrder = usSearchSql(UsSearchField::ZipCode, true, true, "%");
    // Clearing orderBy leaves the rows in storage order. The direct run below then skips its sort,
    // so the split read must reproduce storage order by itself.
    storageOrder.orderBy.clear();
    QTest::newRow("zip pattern, storage order") << storageOrder << 10;
    // Alternatives joined by "or": the range must narrow all of them, not only the last.
    QTest::newRow("Canadian last name or club, exact") << cdnSearchSql(CdnSearchField::LastName, "Doe") << 1;
    QTest::newRow("Canadian last name or club, pattern") << cdnSearchSql(CdnSearchField::LastName, "%") << 2;
    QTest::newRow("Canadian city") << cdnSearchSql(CdnSearchField::City, "%") << 2;
    QTest::newRow("Canadian postal code") << cdnSearchSql(CdnSearchField::PostalCode, "%") << 2;
}

// Reading in rowid ranges on several threads gives the rows of one statement, in its order.
void TestSearchSql::partsReadLikeOneStatement() {
    // The single-part read is the reference. It is first checked against the statement run
    // directly, then against reads in 2, 3 and 7 parts.
    QFETCH(SearchSql, search);
    QFETCH(int, least);
    // Every case must name a table to split on, or the multi-part reads below would not test
    // splitting.
    QVERIFY(!search.splitTable.isEmpty());
    const ResultTable one = readSearchRows(searchDatabaseFile(), search, nullptr, 1);
    // On failure, the message shows the actual row count.
    QVERIFY2(one.rowCount() >= least, qPrintable(QString::number(one.rowCount())));
    {
        // The same as the statement text run directly.
        Database db;
        db.openReadOnly(searchDatabaseFile());
        Statement st(db, search.sql());
        st.bindAll(search.params());
        ResultTable direct;
        direct.fetch(st);
        if (!search.orderBy.isEmpty())
            direct.sort(direct.fieldIndex(search.orderBy), true);
        QCOMPARE(everyCell(direct), everyCell(one));
    }
    for (int parts : {2, 3, 7}) {
        JobControl done;
        const ResultTable t = readSearchRows(searchDatabaseFile(), search, &done, parts);
        QCOMPARE(everyCell(t), everyCell(one));
        // The JobControl's done count must equal the rows returned, summed over all parts.
        QCOMPARE(done.done(), qint64(t.rowCount()));
    }
}

// Covers two cases. An invalid column added as a condition makes the three-part read throw
// DatabaseError. A JobControl cancelled before the call makes it throw JobCancelled.
void TestSearchSql::partsFailAndCancelAsOne() {
    // A database error of a part comes back to the caller; so does a cancel.
    SearchSql broken = usSearchSql(UsSearchField::ZipCode, true, true, "%");
    broken.conditions << fixedTest(QStringLiteral("no_such_column = 1"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, readSearchRows(searchDatabaseFile(), broken, nullptr, 3));
    JobControl cancelled;
    cancelled.cancel();
    QVERIFY_THROWS_EXCEPTION(JobCancelled,
                             readSearchRows(searchDatabaseFile(), usSearchSql(UsSearchField::ZipCode, true, true, "%"), &cancelled, 3));
}

void TestSearchSql::keptConnectionsFollowTheFile() {
    // Connections are kept from one search to the next; a search must still see the file as it
    // is now: changed in place by another connection, or replaced under the same name (as an
    // update swaps its databases in).
    QTemporaryDir dir;
    // Works on a copy in a temporary directory, so the fixture itself is never changed.
    const QString file = dir.filePath(QStringLiteral("FCCdata.db"));
    QVERIFY(QFile::copy(searchDatabaseFile(), file));
    const SearchSql all = usSearchSql(UsSearchField::ZipCode, true, true, "%");
    // The first two reads leave connections open to the file, as the existing comment above
    // describes. The later reads test that those connections see later changes.
    const QStringList before = firstColumn(readSearchRows(file, all));
    const QStringList exact = firstColumn(readSearchRows(file, usSearchSql(UsSearchField::City, true, true, "Newington")));
    QVERIFY(before.contains("W1AW"));
    QCOMPARE(exact, kNewington);
    {
        Database db;
        // Writes through a separate connection, in its own scope, so it is closed before the next
        // search runs.
        db.open(file);
        db.exec(QStringLiteral("update FCC_EN set city='Elsewhere' where call_sign='W1AW'"));
    }
    // After the update, the Newington search must drop W1AW and keep the others in order.
    QStringList moved = kNewington;
    moved.removeOne("W1AW");
    QCOMPARE(firstColumn(readSearchRows(file, usSearchSql(UsSearchField::City, true, true, "Newington"))), moved);

    const QString replacement = dir.filePath(QStringLiteral("new.db"));
    QVERIFY(QFile::copy(searchDatabaseFile(), replacement));
    {
        Database db;
        db.open(replacement);
        db.exec(QStringLiteral("delete from FCC_EN where call_sign='W1AW'"));
    }
    // ::rename replaces the existing file under the same name. QFile::rename would not overwrite
    // an existing target.
    QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData()) == 0);
    QStringList left = before;
    // removeAll drops every W1AW entry from the zip results taken before the change.
    left.removeAll("W1AW");
    QCOMPARE(firstColumn(readSearchRows(file, all)), left);
    // The replacement is a fresh fixture copy without W1AW, so the Newington search again gives
    // kNewington minus W1AW.
    QCOMPARE(firstColumn(readSearchRows(file, usSearchSql(UsSearchField::City, true, true, "Newington"))), moved);
}

// Large tables are sorted and merged on several threads: the order must still be the one stable
// order of the whole, for both directions, with NULLs, numbers and ties across the pieces, and a
// merge of uneven runs (one of them empty) must give the same.
void TestSearchSql::largeOrderIsTheStableOrder() {
    // Each row holds a value in column "v" and its original index in "n". Row positions are
    // checked through "n".
    constexpr int kRows = 150000;
    ResultTable table(QStringList{"v", "n"});
    // The reference: (class, number, text) per row, sorted here by std::stable_sort.
    struct Ref {
        int rank;
        double number;
        QByteArray text;
        int row;
    };
    std::vector<Ref> ref;
    for (int i = 0; i < kRows; ++i) {
        // pick runs from 0 to 1008. For i = 0, pick is 0, giving NULL. For i = 1, pick = 7919 %
        // 1009 = 856, and 856 % 10 = 6, giving a text: "Sameprefix" plus 856 % 53 = 8.
        const int pick = (i * 7919) % 1009;
        QVariant v;
        Ref r{0, 0, {}, i};
        if (pick % 10 == 0) {
            // NULL
        } else if (pick % 10 < 4) {
            // Numbers are pick % 37 - 18, so they lie in -18..18.
            v = pick % 37 - 18;   // few distinct numbers: many ties
            r.rank = 1;
            r.number = v.toDouble();
        } else {
            // Texts sharing their first 8 bytes, so ties on the prefix look at the whole text.
            r.text = QByteArray("Sameprefix") + QByteArray::number(pick % 53);
            r.rank = 2;
            v = QString::fromUtf8(r.text);
        }
        table.appendRow({v, i});
        ref.push_back(r);
    }
    // Orders NULL before numbers before text. Two NULLs compare equal, so ties are left to the
    // stable sort.
    auto less = [](const Ref& a, const Ref& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.rank == 1)
            return a.number < b.number;
        return a.rank == 2 && a.text < b.text;
    };
    for (bool ascending : {true, false}) {
        std::vector<Ref> expected = ref;
        if (ascending)
            std::stable_sort(expected.begin(), expected.end(), less);
        else
            std::stable_sort(expected.begin(), expected.end(), [&less](const Ref& a, const Ref& b) { return less(b, a); });
        // A fresh copy for each direction, so the descending sort starts from the original order
        // and not from the ascending result.
        ResultTable copy = ResultTable(table.fieldNames());
        for (int i = 0; i < kRows; ++i)
            copy.appendRow({table.value(i, 0), i});
        copy.setOrder(copy.sortedOrder(0, ascending));
        int wrong = 0;
        for (int r = 0; r < kRows; ++r)
            wrong += copy.text(r, 1).toInt() != expected[size_t(r)].row;
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 rows out of place, ascending %2").arg(wrong).arg(ascending)));
    }

    // Eight runs of uneven length, one empty, each sorted, then merged.
    const std::vector<qsizetype> starts{0, 1000, 1000, 40000, 41000, 90000, 120000, 149999};
    std::vector<Ref> expected;
    ResultTable runs(table.fieldNames());
    for (size_t k = 0; k < starts.size(); ++k) {
        // Each run ends where the next one starts; the last ends at kRows.
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : kRows;
        std::vector<Ref> part(ref.begin() + starts[k], ref.begin() + end);
        std::stable_sort(part.begin(), part.end(), less);
        for (const Ref& r : part)
            runs.appendRow({table.value(r.row, 0), r.row});
        expected.insert(expected.end(), part.begin(), part.end());
    }
    runs.mergeSortedRuns(0, starts);
    // The runs cover the rows in original order, so a stable sort of them together is also the
    // stable order of the whole table.
    std::stable_sort(expected.begin(), expected.end(), less);
    int wrong = 0;
    for (int r = 0; r < kRows; ++r)
        wrong += runs.text(r, 1).toInt() != expected[size_t(r)].row;
    QCOMPARE(wrong, 0);
}

void TestSearchSql::tableOrderAndJoin() {
    // Mixed kinds sort as SQLite sorts them: NULL, numbers by value, then text byte by byte.
    ResultTable mixed(QStringList{"v", "tag"});
    // Ascending, the tags are: NULL (2), 2.5 (4), the two 10s (1, 5), then "B" (3) before "a" (6)
    // before "b" (0), since upper-case letters come first byte by byte.
    const QVariantList values{QStringLiteral("b"), 10, QVariant(), QStringLiteral("B"), 2.5, 10, QStringLiteral("a")};
    for (int i = 0; i < values.size(); ++i)
        mixed.appendRow({values.at(i), i});
    auto tags = [&] {
        QStringList t;
        for (qsizetype r = 0; r < mixed.rowCount(); ++r)
            t << mixed.text(r, 1);
        return t;
    };
    mixed.sort(0, true);
    QCOMPARE(tags(), QStringList({"2", "4", "1", "5", "3", "6", "0"}));
    mixed.sort(0, false);   // equal values keep the order they had
    // Descending, the two 10s stay as 1 then 5, the order the ascending sort left them in.
    QCOMPARE(tags(), QStringList({"0", "6", "3", "1", "5", "4", "2"}));
    QCOMPARE(mixed.value(0, 0), QVariant(QStringLiteral("b")));
    // Sorting moves whole rows and keeps each value's kind. The 10 now at row 3 still reads back
    // as a number.
    QCOMPARE(mixed.value(3, 0).toLongLong(), 10);
    QVERIFY(mixed.value(6, 0).isNull());

    // Parts joined without copying, across chunk boundaries, then merged, give the stable sort
    // of the whole.
    auto part = [](int from, int count) {
        ResultTable t(QStringList{"key", "n"});
        for (int i = from; i < from + count; ++i)
            t.appendRow({QString::number((i * 7919) % 1000), i});
        return t;
    };
    ResultTable whole = part(0, 70000);
    whole.appendTable(part(70000, 5000));
    QCOMPARE(whole.rowCount(), 75000);
    // The rows on either side of the join point must keep their own n values.
    QCOMPARE(whole.text(69999, 1), QStringLiteral("69999"));
    QCOMPARE(whole.text(70000, 1), QStringLiteral("70000"));
    whole.sort(0, true);

    ResultTable a = part(0, 70000), b = part(70000, 5000);
    a.sort(0, true);
    b.sort(0, true);
    ResultTable joined;
    joined.appendTable(std::move(a));
    joined.appendTable(std::move(b));
    // Both parts were sorted separately, so the runs start at 0 and 70000. After merging, every
    // 997th row and the last row must match the whole table sorted in one piece.
    joined.mergeSortedRuns(0, {0, 70000});
    for (qsizetype r = 0; r < whole.rowCount(); r += 997)
        QCOMPARE(joined.text(r, 1), whole.text(r, 1));
    QCOMPARE(joined.text(74999, 1), whole.text(74999, 1));
}
