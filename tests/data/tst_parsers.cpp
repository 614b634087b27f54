// The text-level pieces of the importers: dates, the CSV scanner, proper case on raw bytes,
// code-page handling, reading lines in blocks and putting broken ULS records back together.

#include "core/TextRoutines.h"
#include "data/ByteText.h"
#include "data/LineReader.h"
#include "data/UlsRecordAssembler.h"
#include "data/RecordParsers.h"
#include "TestSupport.h"
#include "core/Job.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <iterator>

// Most slots are data-driven: a _data slot lists rows of input and expected output, and its
// partner compares one row at a time.
class TestParsers : public QObject {
    Q_OBJECT
private slots:
    void parseDate_data();
    void parseDate();
    void parseCsv_data();
    void parseCsv();
    void properCaseBytesMatchesProperCase_data();
    void properCaseBytesMatchesProperCase();
    void recordDecoding_data();
    void recordDecoding();
    void utf8Validation();
    void lineReader_data();
    void lineReader();
    void lineReaderBound_data();
    void lineReaderBound();
    void lineReaderMissingFile();
    void lineCountEstimate();
    void assembler_data();
    void assembler();
    void rowsReadAlongsideTheWriter();
    void writerFailureStopsTheReader();
    void longRecordsKeepTheMemorySmall();
};

// Only a ten-character MM/DD/YYYY with slashes is converted. A value already in YYYY-MM-DD passes
// through, and anything else becomes 1900-01-01.
void TestParsers::parseDate_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("uls date") << "05/17/2024" << "2024-05-17";
    QTest::newRow("empty") << "" << "1900-01-01";
    QTest::newRow("nine characters") << "5/17/2024" << "1900-01-01";
    QTest::newRow("two-digit year") << "05/17/24" << "1900-01-01";
    QTest::newRow("eleven characters") << "05/17/2024 " << "1900-01-01";
    QTest::newRow("ten characters, other separators") << "05-17-2024" << "1900-01-01";
    QTest::newRow("already stored form") << "2024-05-17" << "2024-05-17";
}

void TestParsers::parseDate() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ParseDate(in), out);
}

// A quote closes a field only when a delimiter or the end of the line follows it. A doubled quote
// is kept as two characters. An empty line gives no fields at all, while a lone quote gives one
// empty field.
void TestParsers::parseCsv_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("empty between") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("empty last") << "a,b," << QStringList{"a", "b", ""};
    QTest::newRow("empty first") << ",a" << QStringList{"", "a"};
    QTest::newRow("empty line") << "" << QStringList{};
    QTest::newRow("quoted with delimiter") << "12345,\"Town, The\",ST" << QStringList{"12345", "Town, The", "ST"};
    QTest::newRow("quoted last") << "a,\"b\"" << QStringList{"a", "b"};
    QTest::newRow("quoted then empty last") << "\"a\"," << QStringList{"a", ""};
    QTest::newRow("doubled quote stays doubled") << "\"a\"\"b\",c" << QStringList{"a\"\"b", "c"};
    QTest::newRow("quote inside unquoted field") << "ab\"c,d" << QStringList{"ab\"c", "d"};
    // The quote after a is followed by b, so it does not close the field. The comma stays inside
    // it, and the final quote at the line's end closes everything as the single field a"b,"c.
    QTest::newRow("quote not before delimiter does not close")
        << "\"a\"b,\"c\"" << QStringList{"a\"b,\"c"};
    QTest::newRow("lone quote") << "\"" << QStringList{""};
    QTest::newRow("zip line") << "12345,Springfield,IL,39.8,-89.6,x,US,Sangamon"
                              << QStringList{"12345", "Springfield", "IL", "39.8", "-89.6", "x", "US", "Sangamon"};
}

void TestParsers::parseCsv() {
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(ParseCSV(line, QLatin1Char(','), QLatin1Char('"')), fields);
}

// Each run of ASCII letters gets an upper-case first letter and lower-case rest. Digits,
// apostrophes, hyphens and non-ASCII bytes end a run, so in MARÍA the A after Í starts a new word:
// MarÍA.
void TestParsers::properCaseBytesMatchesProperCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name") << "JOHN O'BRIEN" << "John O'Brien";
    QTest::newRow("lower") << "john o'brien" << "John O'Brien";
    QTest::newRow("two words") << "MC DONALD" << "Mc Donald";
    QTest::newRow("digit first") << "1ST ST" << "1St St";
    QTest::newRow("hyphen") << "AL-ANON" << "Al-Anon";
    QTest::newRow("accent is no letter") << QString::fromUtf8("ÉCOLE") << QString::fromUtf8("ÉCole");
    QTest::newRow("accent inside") << QString::fromUtf8("JOSÉ MARÍA") << QString::fromUtf8("JosÉ MarÍA");
    QTest::newRow("one letter") << "x" << "X";
    QTest::newRow("empty") << "" << "";
}

void TestParsers::properCaseBytesMatchesProperCase() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    bytetext::appendProperCase(bytetext::view(utf8), out);
    QCOMPARE(bytetext::toQString(out), expected);
    // The byte version must agree with the QString ProperCase as well as with the expected text.
    QCOMPARE(bytetext::toQString(out), ProperCase(text));
}

// Valid UTF-8 is kept as it is. Otherwise the whole record is read as Windows-1252, with a byte
// 1252 leaves undefined passed through as the same code point. A lead byte with no tail makes the
// record invalid, so \xC3 turns into Ã.
void TestParsers::recordDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("EN|1|SMITH") << "EN|1|SMITH";
    QTest::newRow("utf-8 kept") << QByteArray("JOS\xC3\x89") << QString::fromUtf8("JOSÉ");
    QTest::newRow("latin-1 letter") << QByteArray("JOS\xC9|M\xDCLLER") << QString::fromUtf8("JOSÉ|MÜLLER");
    QTest::newRow("windows-1252 quotes and euro") << QByteArray("\x93Hi\x94 \x80") << QString::fromUtf8("“Hi” €");
    QTest::newRow("undefined 1252 byte") << QByteArray("a\x81z") << QString::fromUtf8("a\xC2\x81z");
    QTest::newRow("utf-8 lead without tail") << QByteArray("CAF\xC3") << QString::fromUtf8("CAFÃ");
}

void TestParsers::recordDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(bytetext::decodeRecord(bytetext::view(bytes)), text);
}

void TestParsers::utf8Validation() {
    QVERIFY(bytetext::isValidUtf8("plain"));
    QVERIFY(bytetext::isValidUtf8("\xE2\x82\xAC and \xF0\x9F\x93\xBB"));
    QVERIFY(!bytetext::isValidUtf8("\xC0\xAF"));           // overlong "/"
    QVERIFY(!bytetext::isValidUtf8("\xED\xA0\x80"));       // surrogate
    QVERIFY(!bytetext::isValidUtf8("\xE2\x82"));           // cut short
    QVERIFY(!bytetext::isValidUtf8("\xF4\x90\x80\x80"));   // beyond U+10FFFF
}

// CR LF, LF and a lone CR each end a line. A CR followed by other text before a CR LF stays inside
// the line, and a byte-order mark is dropped, with a UTF-16 file converted to text.
void TestParsers::lineReader_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lf, no final end") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("cr only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("stray cr stays in line") << QByteArray("a\rx\r\nb\r\n") << QStringList{"a\rx", "b"};
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" "a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("utf-16 bom") << QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10) << QStringList{"a", QString::fromUtf8("é")};
    QTest::newRow("long lines") << QByteArray("abcdefghij\r\nk\r\nlmnopqrstuvwxyz") << QStringList{"abcdefghij", "k", "lmnopqrstuvwxyz"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestParsers::lineReader() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    writeBytes(file, content);
    // Small blocks put line ends and CR LF pairs across block boundaries.
    for (const qint64 block : {1, 2, 3, 5, 1 << 20}) {
        LineReader reader(file, block);
        // With a block larger than the file, the estimate is the exact line count.
        if (block == (1 << 20))
            QCOMPARE(reader.estimatedTotalLines(), qint64(lines.size()));
        QStringList got;
        std::string_view line;
        while (reader.next(line))
            got << bytetext::toQString(line);
        QCOMPARE(got, lines);
        QCOMPARE(reader.lineNumber(), qint64(lines.size()));
        QVERIFY(reader.atEnd());
    }
}

void TestParsers::lineReaderBound_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");   // a line over the bound of 8 shows as "<N>", its length
    QTest::newRow("long line between short ones") << QByteArray("short\nabcdefghijk\nend\n") << QStringList{"short", "<11>", "end"};
    QTest::newRow("long line with CR LF") << QByteArray("abcdefghijk\r\nx") << QStringList{"<11>", "x"};
    QTest::newRow("the bound itself") << QByteArray("abcdefgh\r\n") << QStringList{"abcdefgh"};
    QTest::newRow("long line at the end") << QByteArray("ab\nabcdefghijklmn") << QStringList{"ab", "<14>"};
    QTest::newRow("cr only") << QByteArray("ab\rcd\r") << QStringList{"ab", "cd"};
    // A lone CR stays in the line when an LF follows within the bound, but ends the line when none
    // does, as the next case shows.
    QTest::newRow("stray cr with an LF close by") << QByteArray("ab\rcd\nef\n") << QStringList{"ab\rcd", "ef"};
    QTest::newRow("cr-ended lines, LF far away") << QByteArray("ab\rcd\rxxxxxxxxxxxx\n") << QStringList{"ab", "cd", "<12>"};
    QTest::newRow("long line ended by a lone cr") << QByteArray("abcdefghijklmn\rxy\n") << QStringList{"<14>", "xy"};
    QTest::newRow("long line ended by cr lf") << QByteArray("abcdefghijklmn\r\nxy") << QStringList{"<14>", "xy"};
}

void TestParsers::lineReaderBound() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    writeBytes(file, content);
    for (const qint64 block : {1, 2, 3, 5, 64}) {
        // The third argument bounds a line at 8 bytes. A longer line comes back empty, with
        // lastLineTooLong set and its real length kept, while a line of exactly 8 passes whole.
        LineReader reader(file, block, 8);
        QStringList got;
        std::string_view line;
        while (reader.next(line)) {
            if (reader.lastLineTooLong()) {
                QVERIFY(line.empty());
                got << QStringLiteral("<%1>").arg(reader.lastLineLength());
            } else {
                got << bytetext::toQString(line);
            }
        }
        QCOMPARE(got, lines);
    }
}

void TestParsers::lineReaderMissingFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("absent.dat"));
    try {
        // Opening happens in the constructor, which throws std::runtime_error whose message names
        // the path.
        LineReader reader(file);
        QFAIL("a missing file was opened");
    } catch (const std::runtime_error& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(file));
    }
}

void TestParsers::lineCountEstimate() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("AM.dat"));
    QByteArray content;
    for (int i = 0; i < 10000; ++i)
        content += "AM|" + QByteArray::number(1000000 + i) + "|||W1AW|E|||||||||||\r\n";
    writeBytes(file, content);
    // Blocks much smaller than the file: the count is estimated from the bytes read so far.
    LineReader reader(file, 4096);
    // Even before any line is read, the estimate lies within 100 of the true 10000 lines.
    QVERIFY(qAbs(reader.estimatedTotalLines() - 10000) < 100);
    std::string_view line;
    for (int i = 0; i < 5000; ++i)
        QVERIFY(reader.next(line));
    QVERIFY(qAbs(reader.estimatedTotalLines() - 10000) < 100);
    while (reader.next(line)) {
    }
    // Once the file has been read to its end, the estimate becomes exact.
    QCOMPARE(reader.estimatedTotalLines(), 10000);
}

void TestParsers::assembler_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("records");   // "text@firstLine", orphans marked "!"
    QTest::newRow("clean") << QByteArray("EN|1|a\r\nEN|2|b\r\n") << QStringList{"EN|1|a@1", "EN|2|b@2"};
    QTest::newRow("break inside a field") << QByteArray("EN|1|12 MAIN\r\nST|x\r\nEN|2|b")
                                          << QStringList{"EN|1|12 MAIN ST|x@1", "EN|2|b@3"};
    QTest::newRow("stray cr inside a field") << QByteArray("EN|1|FOO\rBAR|x\r\nEN|2|b\r\n")
                                             << QStringList{"EN|1|FOO BAR|x@1", "EN|2|b@2"};
    QTest::newRow("break after a separator") << QByteArray("EN|1|a|\r\nb|c\r\n") << QStringList{"EN|1|a|b|c@1"};
    QTest::newRow("break before a blank") << QByteArray("EN|1|a\r\n b\r\n") << QStringList{"EN|1|a b@1"};
    QTest::newRow("three lines") << QByteArray("EN|1|a\r\nb\r\nc|d\r\n") << QStringList{"EN|1|a b c|d@1"};
    QTest::newRow("cr before crlf") << QByteArray("EN|1|a\r\r\nEN|2|b") << QStringList{"EN|1|a@1", "EN|2|b@2"};
    QTest::newRow("empty lines ignored") << QByteArray("EN|1|a\r\n\r\nEN|2|b\r\n") << QStringList{"EN|1|a@1", "EN|2|b@3"};
    // A line before any record becomes an orphan: it carries a skip reason, empty text and its own
    // line number.
    QTest::newRow("leading junk is an orphan") << QByteArray("junk\r\nEN|1|a\r\n") << QStringList{"!@1", "EN|1|a@2"};
    QTest::newRow("other record type continues") << QByteArray("EN|1|a\r\nHD|2|b") << QStringList{"EN|1|a HD|2|b@1"};
    QTest::newRow("lf only") << QByteArray("EN|1|a\nEN|2|b\n") << QStringList{"EN|1|a@1", "EN|2|b@2"};
}

void TestParsers::assembler() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, records);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("EN.dat"));
    writeBytes(file, content);
    // Block 3 splits records and line ends across reads, while 1 MiB reads the whole file at once.
    // Both must assemble the same records.
    for (const qint64 block : {3, 1 << 20}) {
        LineReader reader(file, block);
        UlsRecordAssembler assembler(reader, "EN");
        UlsRecordAssembler::Record rec;
        QStringList got;
        while (assembler.next(rec))
            got << (rec.skipReason ? QStringLiteral("!") : QString()) + bytetext::toQString(rec.text) + QLatin1Char('@') +
                       QString::number(rec.firstLine);
        QCOMPARE(got, records);
    }
}

namespace {

// A file of many batches' worth of AM records with the damage the weekly files carry: records
// broken over lines, short records, lines that continue nothing.
QString manyAmRecords(const QTemporaryDir& dir, int records) {
    const QString file = dir.filePath(QStringLiteral("AM.dat"));
    QByteArray content = "stray line before any record\r\n";
    for (int i = 0; i < records; ++i) {
        const QByteArray id = QByteArray::number(1000000 + i);
        // Every 997th record from i = 5 has too few fields and is skipped. Every 1013th from i = 7
        // is split after a separator and joined back.
        if (i % 997 == 5)
            content += "AM|" + id + "|||W" + id + "\r\n";   // too few fields
        else if (i % 1013 == 7)
            content += "AM|" + id + "|||W" + id + "|E|||||\r\n|||||||\r\n";   // broken over two lines
        else
            content += "AM|" + id + "|||W" + id + "|E|||||||||||\r\n";
    }
    writeBytes(file, content);
    return file;
}

// Every call a visitor gets, in order, as text.
UlsRowVisitor tracing(QStringList& trace) {
    UlsRowVisitor visit;
    visit.row = [&trace](const UlsRecordAssembler::Record& rec, const RowValues& row) {
        trace << QStringLiteral("row %1-%2 x%3 %4").arg(rec.firstLine).arg(rec.lastLine).arg(rec.pieces).arg(row.toStringList().join(QLatin1Char('|')));
    };
    visit.skipped = [&trace](const UlsRecordAssembler::Record& rec, const char* reason) {
        trace << QStringLiteral("skipped %1-%2 %3").arg(rec.firstLine).arg(rec.lastLine).arg(QLatin1String(reason));
    };
    visit.done = [&trace](qint64 lastLine, qint64) { trace << QStringLiteral("done %1").arg(lastLine); };
    return visit;
}

} // namespace

void TestParsers::rowsReadAlongsideTheWriter() {
    QTemporaryDir dir;
    CountyTable counties;
    // Several batches ahead of a slow writer (the reader waits for room), and a file of one record.
    for (const int records : {20000, 1}) {
        const QString file = manyAmRecords(dir, records);
        QStringList inTurn, alongside;
        {
            LineReader reader(file, 4096);
            // The in-turn reading is the reference result, which the alongside reading is compared
            // against.
            readUlsRows(reader, TDataType::AMT_AM, counties, tracing(inTurn));
        }
        LineReader reader(file, 4096);
        UlsRowVisitor visit = tracing(alongside);
        const auto row = visit.row;
        int rows = 0;
        qint64 lastEstimate = 0;
        visit.row = [&](const UlsRecordAssembler::Record& rec, const RowValues& values) {
            // Sleeping 20 ms every 3000 rows makes the writer slower than the reader, so the
            // reader has to wait for room.
            if (++rows % 3000 == 0)
                QThread::msleep(20);
            row(rec, values);
        };
        const auto done = visit.done;
        visit.done = [&](qint64 lastLine, qint64 estimate) {
            lastEstimate = estimate;
            done(lastLine, estimate);
        };
        readUlsRowsAlongside(reader, TDataType::AMT_AM, counties, visit);
        // Progress comes per batch alongside, per record in turn: the same records in the same
        // order, and progress that only grows and ends where reading in turn ends.
        const auto isDone = [](const QString& call) { return call.startsWith(QLatin1String("done ")); };
        QStringList doneAlongside, doneInTurn;
        std::copy_if(alongside.begin(), alongside.end(), std::back_inserter(doneAlongside), isDone);
        std::copy_if(inTurn.begin(), inTurn.end(), std::back_inserter(doneInTurn), isDone);
        alongside.removeIf(isDone);
        inTurn.removeIf(isDone);
        QCOMPARE(alongside.size(), inTurn.size());
        QCOMPARE(alongside, inTurn);
        QVERIFY(!doneAlongside.isEmpty());
        QCOMPARE(doneAlongside.last(), doneInTurn.last());
        for (qsizetype i = 1; i < doneAlongside.size(); ++i)
            QVERIFY(doneAlongside[i - 1].mid(5).toLongLong() < doneAlongside[i].mid(5).toLongLong());
        // The stray first line is always skipped, and the larger file adds short records, which
        // makes at least two skips.
        QVERIFY(inTurn.filter(QStringLiteral("skipped")).size() >= (records > 1 ? 2 : 1));
        // The estimate passed with the last done() equals the lines actually read.
        QCOMPARE(lastEstimate, reader.lineNumber());
    }
}

void TestParsers::writerFailureStopsTheReader() {
    QTemporaryDir dir;
    CountyTable counties;
    const QString file = manyAmRecords(dir, 30000);
    // The writer fails at its first row (the reader is still far from the end and soon waits for
    // room), in the middle, and at the last batch: the writer's exception comes out, of its type,
    // and nothing is visited after it.
    for (const int failAt : {1, 12000, 29900}) {
        LineReader reader(file, 4096);
        int rows = 0;
        UlsRowVisitor visit;
        visit.row = [&](const UlsRecordAssembler::Record&, const RowValues&) {
            if (++rows == failAt)
                throw JobCancelled();
        };
        visit.skipped = [](const UlsRecordAssembler::Record&, const char*) {};
        bool cancelled = false;
        try {
            readUlsRowsAlongside(reader, TDataType::AMT_AM, counties, visit);
        } catch (const JobCancelled&) {
            cancelled = true;
        }
        QVERIFY2(cancelled, qPrintable(QStringLiteral("failing at row %1").arg(failAt)));
        // rows equal to failAt shows that no row was visited after the throw.
        QCOMPARE(rows, failAt);
    }
}

namespace {

// Reads one field of Linux's /proc/self/status and returns the number after "Field:", in the kB
// that file uses. It gives -1 if the file cannot be opened or the field is absent.
qint64 statusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

void TestParsers::longRecordsKeepTheMemorySmall() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer keeps freed memory in quarantine");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("the address sanitizer keeps freed memory in quarantine");
#endif
#endif
    // Resetting the peak is how the kernel lets a process measure one stretch of its life.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets VmHWM, the peak resident size, to the current size.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QSKIP("this kernel does not let the peak memory be reset");
    clear.close();
    // 1,500 entity records of 60 KB each (a street that long), 90 MB in all: the reader must not
    // hold them all, as a batch of 2,048 records would.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("EN.dat"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Each record is 30 pipe-separated fields, with the 60000-byte street in field 16 (index
        // 15).
        const QByteArray street(60000, 'S');
        for (int i = 0; i < 1500; ++i) {
            QList<QByteArray> f(30);
            f[0] = "EN";
            f[1] = QByteArray::number(1000000 + i);
            f[4] = "W" + QByteArray::number(i);
            f[15] = street;
            out.write(f.join('|') + "\r\n");
        }
    }
    CountyTable counties;
    LineReader reader(file);
    qint64 rows = 0, longest = 0;
    UlsRowVisitor visit;
    visit.row = [&](const UlsRecordAssembler::Record&, const RowValues& row) {
        ++rows;
        longest = std::max<qint64>(longest, qint64(row.bytes()));
    };
    visit.skipped = [](const UlsRecordAssembler::Record&, const char*) {};
    // The peak is reset again after the file is written, so building the 90 MB content is not
    // counted.
    QVERIFY(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1);
    clear.close();
    const qint64 before = statusKiB("VmRSS");
    readUlsRowsAlongside(reader, TDataType::AMT_EN, counties, visit);
    const qint64 peak = statusKiB("VmHWM");
    QCOMPARE(rows, 1500);
    QVERIFY(longest >= 60000);
    // 48 × 1024 KiB is 48 MiB, about half the file, so holding every record at once would exceed
    // it.
    QVERIFY2(peak - before < 48 * 1024, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(peak - before)));
}

#include "tst_parsers.moc"
// Returns a TestParsers with no parent, so the caller owns it and must delete it.
QObject* makeTestParsers() { return new TestParsers; }
