// Settings store, database check, text routines and shared routines.
#include "core/BackgroundJob.h"
#include "core/Database.h"
#include "core/Job.h"
#include "core/DatabaseSwap.h"
#include "core/Paths.h"
#include "core/Query.h"
#include "core/SchemaCheck.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "core/SharedRoutines.h"
#include "core/SourceRecord.h"
#include "core/TextRoutines.h"
#include "core/TimeText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a whole file and decodes it as UTF-8. A file that cannot be opened gives an empty string,
// so a missing file and an empty file compare alike here.
QString readAll(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Truncates the file and writes the bytes. The QFile closes when it goes out of scope, so the
// bytes are on disk before the caller reads the file or hands it to the code under test.
void writeFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Qt Test runs each private slot as a test, in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name without that suffix. initTestCase runs once before all of
// them.
class TestCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void userFilesOnlyRegularAndBounded_data();
    void userFilesOnlyRegularAndBounded();
    void userFilesReadWhole();
    void parallelForTakesEveryPieceOnce();
    void parallelForStopsOnFailureAndCancel();
    void backgroundJobEnds_data();
    void backgroundJobEnds();
    void backgroundJobDestroyedWhileRunning();

    void settingsDefaultsWithoutFile();
    void settingsWritesAndReplacesInPlace();
    void settingsIntegerParsing_data();
    void settingsIntegerParsing();
    void settingsFloatRoundTripAndGarbage();
    void settingsSectionAndKeyCaseInsensitive();
    void settingsFileForms_data();
    void settingsFileForms();
    void settingsReadAgainOnlyWhenChanged();

    void properCase_data();
    void properCase();
    void licenseClassName_data();
    void licenseClassName();

    void decodeTextHonoursMarksAndFallsBack();
    void shippedFileMissingNamesFolders();

    void checkDatabasesFreshRunsAllSevenInOrder();
    void checkDatabasesHalfFilledImportsOnlyEntities();
    void checkDatabasesFilledImportsNothing();
    void checkDatabasesImportsSourcesNotCompleted_data();
    void checkDatabasesImportsSourcesNotCompleted();
    void schemaHasColumnsInOrder();
    void callSignIndexUpgradedOnce();

    void stateListExcludesProvincesAndAppends();
    void versionDataHasFourNumbers();
    void databaseSwap();
    void folderSwapKeepsOldUntilNewIsIn();
    void carryOverCopiesOnlyWhatIsMissing();
    void damagedDatabaseNamesTheFile();
    void updateRule_data();
    void updateRule();
    void serviceConfigFromFile();
    void dateTimeTextHasFourDigitYear_data();
    void dateTimeTextHasFourDigitYear();

private:
    // Folder named by QM_DIST_DIR. It is also made the current folder, which the
    // missing-shipped-file test expects to find in its error message.
    QString m_dist;
};

// Stops the whole run if the variable is missing or the folder cannot be made current. Later tests
// run shipped scripts such as fcc.sql and postal.sql and read the shipped services.ini by name
// alone.
void TestCore::initTestCase() {
    m_dist = qEnvironmentVariable("QM_DIST_DIR");
    QVERIFY2(!m_dist.isEmpty(), "QM_DIST_DIR is set by CTest");
    QVERIFY(QDir::setCurrent(m_dist));
}

// Builds a TSettings on a path with no file. Each typed getter must return its built-in default,
// and reading must not create the file.
void TestCore::settingsDefaultsWithoutFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quillmarsh.cfg"));
    TSettings s(file);
    TGlobalProps g;
    QCOMPARE(g.GridSquare(s), QStringLiteral("DM42NF"));
    QCOMPARE(g.Latitude(s), 32.22917);
    QCOMPARE(g.Longitude(s), -110.875);
    QCOMPARE(g.IsUTC(s), false);
    QCOMPARE(g.DisType(s), TDisType::SM);
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("Windows")), QStringLiteral("Windows"));
    QVERIFY2(!QFile::exists(file), "reading must not create the settings file");
}

// Writes three keys into a file that does not yet exist. Then changes one in place, and finally
// shows how a hand-made file is edited without losing its layout.
void TestCore::settingsWritesAndReplacesInPlace() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quillmarsh.cfg"));
    TSettings s(file);
    TGlobalProps g;
    g.setDisType(s, TDisType::NM);
    g.setIsUTC(s, true);
    s.SaveSetting(QStringLiteral("Theme"), QStringLiteral("Carbon"));
    // The first save creates the [Settings] header and uses CR LF endings. Keys appear in the
    // order they were saved. NM is written as 2 and true as 1.
    QCOMPARE(readAll(file), QStringLiteral("[Settings]\r\nDisType=2\r\nISUTC=1\r\nTheme=Carbon\r\n"));
    // A second save of a key replaces its line where it stands.
    g.setDisType(s, TDisType::KM);
    // Saving KM rewrites only the DisType line, to 1. The other two lines stay where they are.
    QCOMPARE(readAll(file), QStringLiteral("[Settings]\r\nDisType=1\r\nISUTC=1\r\nTheme=Carbon\r\n"));

    // Other sections and lines of a hand-made file are kept; a new key goes at the end of its section.
    writeFile(file, "[Other]\nx=1\n[settings]\nGridSquare = FN31pr \n\n[Last]\ny=2\n");
    // The key is found regardless of case and the value comes back trimmed: "GridSquare = FN31pr "
    // gives FN31pr. This read also proves the rewritten file is picked up by the same TSettings
    // object.
    QCOMPARE(s.GetSetting(QStringLiteral("gridsquare"), QStringLiteral("?")), QStringLiteral("FN31pr"));
    // The new line goes after the section's last key and before the blank line, with the file's
    // own LF ending. The spaced GridSquare line and the other sections are left byte for byte.
    s.SaveSetting(QStringLiteral("FontSize"), 14);
    QCOMPARE(readAll(file), QStringLiteral("[Other]\nx=1\n[settings]\nGridSquare = FN31pr \nFontSize=14\n\n[Last]\ny=2\n"));
}

namespace {

// Re-encodes UTF-8 text as UTF-16 in the chosen byte order and puts the matching byte order mark
// in front: FF FE for little-endian, FE FF for big-endian.
QByteArray utf16(const QByteArray& utf8, bool littleEndian) {
    QStringEncoder enc(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QByteArray(littleEndian ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(enc(QString::fromUtf8(utf8)));
}

} // namespace

// Each row is one on-disk form of the same settings. The bytes after saving DisType=NM must equal
// 'after' exactly, so the save has to keep the file's encoding, mark, line endings and comment
// lines.
void TestCore::settingsFileForms_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");   // once DisType=2 is saved
    QTest::addColumn<QString>("fontName");   // read before and after the save

    const QByteArray body = "[Settings]\r\nForm1_Top=120\r\nFontName=Courier New\r\n; kept as it is\r\nTheme=Carbon\r\n";
    // The expected saved form is the body with "DisType=2" added as the last line of the section,
    // which is also the end of the file. The "; kept as it is" line survives unchanged.
    const QByteArray saved = "[Settings]\r\nForm1_Top=120\r\nFontName=Courier New\r\n; kept as it is\r\nTheme=Carbon\r\nDisType=2\r\n";
    // The CR-only forms are made by turning every CR LF into a lone CR. The appended line is then
    // expected to end in a lone CR as well.
    QByteArray cr = body, savedCr = saved;
    cr.replace("\r\n", "\r");
    savedCr.replace("\r\n", "\r");
    QTest::newRow("CR only") << cr << savedCr << "Courier New";
    // The UTF-8 mark must still be at the front after the save.
    QTest::newRow("UTF-8 mark, CR LF") << "\xEF\xBB\xBF" + body << "\xEF\xBB\xBF" + saved << "Courier New";
    QTest::newRow("UTF-16 LE") << utf16(body, true) << utf16(saved, true) << "Courier New";
    QTest::newRow("UTF-16 BE") << utf16(body, false) << utf16(saved, false) << "Courier New";
    // Byte E9 is not valid UTF-8, so the file is read as Windows-1252 and yields "Café". The save
    // must write that byte back as the single byte E9.
    QTest::newRow("Windows-1252") << QByteArray("[Settings]\nFontName=Caf\xE9\n") << QByteArray("[Settings]\nFontName=Caf\xE9\nDisType=2\n")
                                  << QString::fromUtf8("Café");
    // The only line has no ending. The save gives it CR LF and ends the new line with CR LF too.
    QTest::newRow("last line without an end") << QByteArray("[Settings]\r\nFontName=Arial") << QByteArray("[Settings]\r\nFontName=Arial\r\nDisType=2\r\n")
                                              << "Arial";
    // Each existing line keeps its own ending. The new line ends in a lone CR, like the first
    // line, even though the line just before it ends in CR LF.
    QTest::newRow("mixed line ends kept") << QByteArray("[Settings]\rFontName=Arial\nTheme=Sky\r\n") << QByteArray("[Settings]\rFontName=Arial\nTheme=Sky\r\nDisType=2\r")
                                          << "Arial";
    // When the section appears twice, the existing DisType line in the second copy is replaced. No
    // new line is added to the first copy, and FontName is still found in the first.
    QTest::newRow("section written twice by an older program")
        << QByteArray("[Settings]\r\nFontName=Arial\r\n[Settings]\r\nDisType=1\r\n")
        << QByteArray("[Settings]\r\nFontName=Arial\r\n[Settings]\r\nDisType=2\r\n") << "Arial";
}

void TestCore::settingsFileForms() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, fontName);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quillmarsh.cfg"));
    writeFile(file, before);
    TSettings s(file);
    QCOMPARE(s.GetSetting(QStringLiteral("FontName"), QStringLiteral("?")), fontName);
    TGlobalProps g;
    g.setDisType(s, TDisType::NM);
    // The raw bytes are compared rather than going through readAll, because that helper decodes as
    // UTF-8 and would garble the UTF-16 and Windows-1252 rows.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    // A fresh reader sees every value, the saved one included.
    TSettings again(file);
    QCOMPARE(again.GetSetting(QStringLiteral("FontName"), QStringLiteral("?")), fontName);
    QCOMPARE(g.DisType(again), TDisType::NM);
    // Form1_Top exists only in the rows built from 'body', and those are exactly the rows whose
    // font is Courier New.
    if (fontName == QLatin1String("Courier New"))
        QCOMPARE(again.GetSetting(QStringLiteral("Form1_Top"), -1), 120);
    // Hidden files are listed too. Any temporary or backup file left beside the settings file by
    // the save would make this list longer and fail the row.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("Quillmarsh.cfg")});
}

void TestCore::settingsReadAgainOnlyWhenChanged() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quillmarsh.cfg"));
    // Writes the bytes, then backdates the modification time. QFile needs the file open before
    // setFileTime can change it, hence the ReadWrite open.
    auto writeStamped = [&](const QByteArray& bytes, const QDateTime& stamp) {
        writeFile(file, bytes);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    // The stamp is an hour in the past, so the file does not count as just changed (see the last
    // part of this test).
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    writeStamped("[Settings]\nTheme=Carbon\n", hourAgo);
    TSettings s(file);
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("Carbon"));
    // Same time and size: the kept copy answers (the clock asks every second; the file is not read again).
    writeStamped("[Settings]\nTheme=Cobalt\n", hourAgo);
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("Carbon"));
    // A change of time, or of size, is read.
    writeStamped("[Settings]\nTheme=Cobalt\n", hourAgo.addSecs(60));
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("Cobalt"));
    // Same stamp, but "Sky" makes the file 3 bytes shorter than "Cobalt", so the size change alone
    // forces a new read.
    writeStamped("[Settings]\nTheme=Sky\n", hourAgo.addSecs(60));
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("Sky"));
    // A file changed just now may change again within the same tick of its clock: it is not trusted.
    writeFile(file, "[Settings]\nTheme=Alto\n");
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("Alto"));
    writeFile(file, "[Settings]\nTheme=Bass\n");
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("Bass"));
    // Once the file is gone, the default "?" comes back rather than the last kept value.
    QFile::remove(file);
    QCOMPARE(s.GetSetting(QStringLiteral("Theme"), QStringLiteral("?")), QStringLiteral("?"));
}

// The fallback 99 is returned whenever the text is not a 32-bit integer. Hex is accepted with
// either 0x or 0X.
void TestCore::settingsIntegerParsing_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("FontSize=14") << 14;
    QTest::newRow("negative") << QByteArray("FontSize=-3") << -3;
    QTest::newRow("hex lower") << QByteArray("FontSize=0x1") << 1;
    QTest::newRow("hex upper") << QByteArray("FontSize=0X1F") << 31;
    // 0xFF000008 is 4278190088. That is too large for int but fits 32 unsigned bits, so it comes
    // back as the same bits: int(0xFF000008), which is -16777208.
    QTest::newRow("hex colour wraps") << QByteArray("FontSize=0xFF000008") << int(0xFF000008);
    QTest::newRow("bare 0x is not a number") << QByteArray("FontSize=0x") << 99;
    QTest::newRow("garbage") << QByteArray("FontSize=big") << 99;
    QTest::newRow("empty") << QByteArray("FontSize=") << 99;
    // 99999999999 needs more than 32 bits even unsigned, so it falls back to 99 instead of
    // wrapping.
    QTest::newRow("too large") << QByteArray("FontSize=99999999999") << 99;
}

void TestCore::settingsIntegerParsing() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("q.cfg"));
    // Each row is a single key line inside a CR LF [Settings] section.
    writeFile(file, "[Settings]\r\n" + line + "\r\n");
    TSettings s(file);
    QCOMPARE(s.GetSetting(QStringLiteral("FontSize"), 99), expected);
}

void TestCore::settingsFloatRoundTripAndGarbage() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("q.cfg"));
    TSettings s(file);
    TGlobalProps g;
    // 33.123456789012345 is read back as 33.1234567890123, which is 15 significant digits: 2
    // before the point and 13 after.
    g.setLatitude(s, 33.123456789012345);
    QCOMPARE(g.Latitude(s), 33.1234567890123);
    g.setLongitude(s, -110.875);
    // -110.875 is written in its shortest form, with no trailing zeros or exponent.
    QVERIFY(readAll(file).contains(QStringLiteral("Longitude=-110.875\r\n")));

    // DisType=0x1 is kilometres; a Boolean takes any non-zero integer.
    writeFile(file, "[Settings]\nDisType=0x1\nISUTC=7\nLatitude=north\n");
    // 0x1 parses to 1, the same number that KM is written as in the first settings test.
    QCOMPARE(g.DisType(s), TDisType::KM);
    QCOMPARE(g.IsUTC(s), true);
    // A float key holding text throws SettingsError instead of falling back to a default. The
    // message must name both the key and the bad text.
    try {
        g.Latitude(s);
        QFAIL("a float key holding text must fail");
    } catch (const SettingsError& e) {
        const QString msg = QString::fromUtf8(e.what());
        QVERIFY2(msg.contains(QStringLiteral("Latitude")) && msg.contains(QStringLiteral("north")), qPrintable(msg));
    }
    // The failed read leaves the bad line in the file, untouched.
    QVERIFY(readAll(file).contains(QStringLiteral("Latitude=north")));
    // NaN, both infinities and 1e999 (which overflows to infinity) are all refused when read.
    for (const char* notANumber : {"nan", "inf", "-inf", "1e999"}) {
        writeFile(file, QByteArray("[Settings]\nLongitude=") + notANumber + "\n");
        QVERIFY_THROWS_EXCEPTION(SettingsError, g.Longitude(s));
    }
    // Whatever finite value is written can be read again: the largest doubles, rounded to fifteen
    // digits, would overflow.
    const double largest = std::numeric_limits<double>::max();
    // The largest double, 1.7976931348623157e308, rounded to nearest at 15 digits gives
    // 1.79769313486232e308. That is above the maximum, so every value here must come back as
    // 1.79769313486231e308, with its sign restored through copysign.
    for (const double value : {largest, -largest, std::nextafter(largest, 0.0), 1.797693134862315e308, 1.79769313486231e308}) {
        // The generic double overloads of SaveSetting and GetSetting are used, under a key of
        // their own.
        s.SaveSetting(QStringLiteral("Scale"), value);
        const double back = s.GetSetting(QStringLiteral("Scale"), 0.0);
        QCOMPARE(back, std::copysign(1.79769313486231e308, value));
    }
    // The smallest subnormal is 4.9406564584124654e-324. At 15 digits it reads back as
    // 4.94065645841247e-324 rather than underflowing to zero.
    s.SaveSetting(QStringLiteral("Scale"), 4.9e-324);
    QCOMPARE(s.GetSetting(QStringLiteral("Scale"), 0.0), 4.94065645841247e-324);
}

// An upper-case section header and a lower-case key are both matched. The rewrite replaces the
// key's line using the program's spelling, ISUTC, and leaves the header as [SETTINGS].
void TestCore::settingsSectionAndKeyCaseInsensitive() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("q.cfg"));
    writeFile(file, "[SETTINGS]\r\nisutc=1\r\n");
    TSettings s(file);
    TGlobalProps g;
    QCOMPARE(g.IsUTC(s), true);
    g.setIsUTC(s, false);
    QCOMPARE(readAll(file), QStringLiteral("[SETTINGS]\r\nISUTC=0\r\n"));
}

// Rows for ProperCase. A plain letter is upper-cased when it follows anything that is not a plain
// letter (start, space, apostrophe, hyphen, digit, accented letter) and lower-cased otherwise.
// Accented letters are left as they are.
void TestCore::properCase_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one letter") << QStringLiteral("x") << QStringLiteral("X");
    QTest::newRow("upper apostrophe") << QStringLiteral("JOHN O'BRIEN") << QStringLiteral("John O'Brien");
    QTest::newRow("lower apostrophe") << QStringLiteral("john o'brien") << QStringLiteral("John O'Brien");
    QTest::newRow("two words") << QStringLiteral("MC DONALD") << QStringLiteral("Mc Donald");
    // The 'S' follows the digit, so it is capitalised and the 'T' after it is lowered: "1ST"
    // becomes "1St".
    QTest::newRow("digit starts word") << QStringLiteral("1ST ST") << QStringLiteral("1St St");
    QTest::newRow("hyphen") << QStringLiteral("AL-ANON") << QStringLiteral("Al-Anon");
    // 'É' is not treated as a letter. It stays as it is, and the 'C' after it counts as a word
    // start: "ÉCOLE" becomes "ÉCole".
    QTest::newRow("accented is no letter") << QStringLiteral("ÉCOLE") << QStringLiteral("ÉCole");
    QTest::newRow("accent kept lower") << QStringLiteral("josé") << QStringLiteral("José");
}

void TestCore::properCase() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ProperCase(in), out);
}

// Each upper-case single-letter code maps to its class name. A lower-case letter, an empty code or
// two letters all give "Club", so the match is case-sensitive and exact.
void TestCore::licenseClassName_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("A") << "A" << "Advanced";
    QTest::newRow("E") << "E" << "Extra";
    QTest::newRow("G") << "G" << "General";
    QTest::newRow("N") << "N" << "Novice";
    QTest::newRow("P") << "P" << "Technician Plus";
    QTest::newRow("T") << "T" << "Technician";
    QTest::newRow("lower e") << "e" << "Club";
    QTest::newRow("empty") << "" << "Club";
    QTest::newRow("two letters") << "TT" << "Club";
}

void TestCore::licenseClassName() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(LicenseClassName(code), name);
}

// A byte order mark picks the encoding. With no mark, valid UTF-8 is read as UTF-8. Anything else
// is read as Windows-1252, where 93 and 94 become the curly quotes U+201C and U+201D.
void TestCore::decodeTextHonoursMarksAndFallsBack() {
    QCOMPARE(decodeText(QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9")), QStringLiteral("café"));
    // The explicit length of 6 is needed because the literal holds zero bytes, and without a size
    // QByteArray would stop at the first one.
    QCOMPARE(decodeText(QByteArray("\xFF\xFE" "h\0i\0", 6)), QStringLiteral("hi"));
    QCOMPARE(decodeText(QByteArray("caf\xC3\xA9")), QStringLiteral("café"));
    QCOMPARE(decodeText(QByteArray("caf\xE9 \x93q\x94")), QStringLiteral("café \u201Cq\u201D"));
    // Only the first mark is one; what follows it is text, kept for writing back.
    QCOMPARE(decodeText(QByteArray("\xFE\xFF\xFE\xFF\0x", 6)), QStringLiteral("\uFEFFx"));
    QCOMPARE(decodeText(QByteArray("\xFF\xFE\xFF\xFEx\0", 6)), QStringLiteral("\uFEFFx"));
    QCOMPARE(decodeText(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx")), QStringLiteral("\uFEFFx"));
}

// The error raised for a shipped file that cannot be found must name both the file and the current
// folder, which initTestCase set to the distribution folder.
void TestCore::shippedFileMissingNamesFolders() {
    try {
        findShippedFile(QStringLiteral("no-such-script.sql"));
        QFAIL("a missing shipped file must fail");
    } catch (const std::runtime_error& e) {
        const QString msg = QString::fromUtf8(e.what());
        QVERIFY(msg.contains(QStringLiteral("no-such-script.sql")));
        QVERIFY(msg.contains(QDir::currentPath()));
    }
}

namespace {
// Opens two databases in a temporary folder. The folder is declared first, so it is destroyed
// last, after both databases are closed. 'calls' collects one "TYPE:relative path" entry per
// import requested.
struct Fixture {
    QTemporaryDir dir;
    Database condb;
    Database zipdb;
    QStringList calls;
    Fixture() {
        condb.open(dir.filePath(QStringLiteral("FCCdata.db")));
        zipdb.open(dir.filePath(QStringLiteral("postal.db")));
    }
    // Records each requested import without loading anything. It also checks that each job carries
    // the path of the postal database.
    ImportStep recorder() {
        return [this](const ImportJob& j) {
            calls << dataTypeName(j.kind) + QLatin1Char(':') + QDir(dir.path()).relativeFilePath(j.sourceFile);
            QVERIFY(j.zipDatabaseFile.endsWith(QStringLiteral("postal.db")));
        };
    }
    // The data root ends in a slash. Source files such as AMAT/EN.dat are shown relative to it in
    // 'calls', while the ZIP source is the zip.csv given here.
    SchemaCheckPaths paths() const { return {dir.path() + QLatin1Char('/'), dir.filePath(QStringLiteral("zip.csv"))}; }
};
} // namespace

// Starting from two empty databases, all seven imports are asked for in this order. Each GMRS
// header load comes right after the amateur header load, and the entity loads come last. The
// tables must exist afterwards although no schema script was run.
void TestCore::checkDatabasesFreshRunsAllSevenInOrder() {
    Fixture f;
    runCheckDatabases(f.condb, f.zipdb, f.paths(), f.recorder());
    QCOMPARE(f.calls, (QStringList{"ZIP:zip.csv", "CDN:CADN/amateur.txt", "AMT_AM:AMAT/AM.dat", "AMT_HD:AMAT/HD.dat",
                                   "GMRS_HD:GMRS/HD.dat", "AMT_EN:AMAT/EN.dat", "GMRS_EN:GMRS/EN.dat"}));
    for (const char* t : {"FCC_EN", "FCC_AM", "FCC_HD", "canada"})
        QVERIFY(f.condb.tableExists(QLatin1String(t)));
    QVERIFY(f.zipdb.tableExists(QStringLiteral("zipcodes")));
}

void TestCore::checkDatabasesHalfFilledImportsOnlyEntities() {
    Fixture f;
    runSchemaScript(f.condb, QStringLiteral("fcc.sql"));
    runSchemaScript(f.zipdb, QStringLiteral("postal.sql"));
    // One postal row is enough for the ZIP import to be skipped.
    f.zipdb.exec(QStringLiteral("insert into zipcodes(zip,city,state,latitude,longitude,county) values('85701','Tucson','AZ',32.2,-110.9,'Pima')"));
    f.condb.exec(QStringLiteral("insert into canada(callsign) values('VE3AAA');"
                                "insert into FCC_AM values('1','E','');"
                                "insert into FCC_HD values('1','A','2020-01-01','2030-01-01','1900-01-01','2020-01-01','2020-01-01')"));
    // Every table but FCC_EN has a row and nothing is marked complete. Only the two entity imports
    // are requested.
    runCheckDatabases(f.condb, f.zipdb, f.paths(), f.recorder());
    QCOMPARE(f.calls, (QStringList{"AMT_EN:AMAT/EN.dat", "GMRS_EN:GMRS/EN.dat"}));
}

void TestCore::checkDatabasesFilledImportsNothing() {
    Fixture f;
    // The fake import inserts into its own table and marks its kind complete. The GMRS kinds fall
    // to the default case and insert nothing, but are still marked.
    runCheckDatabases(f.condb, f.zipdb, f.paths(), [&](const ImportJob& j) {
        // The fake import fills the table it was asked for, so later counts see rows.
        Database& db = j.kind == TDataType::ZIP ? f.zipdb : f.condb;
        switch (j.kind) {
        case TDataType::ZIP: db.exec(QStringLiteral("insert into zipcodes(zip) values('1')")); break;
        case TDataType::CDN: db.exec(QStringLiteral("insert into canada(callsign) values('V')")); break;
        case TDataType::AMT_AM: db.exec(QStringLiteral("insert into FCC_AM(unique_system_identifier) values('1')")); break;
        case TDataType::AMT_HD: db.exec(QStringLiteral("insert into FCC_HD(unique_system_identifier) values('1')")); break;
        case TDataType::AMT_EN: db.exec(QStringLiteral("insert into FCC_EN(unique_system_identifier) values('1')")); break;
        default: break;
        }
        sourcerecord::markComplete(db, j.kind, 1);   // as a load that completes notes itself
        f.calls << dataTypeName(j.kind);
    });
    QCOMPARE(f.calls.size(), 7);   // the GMRS imports follow their amateur twins in the same step
    f.calls.clear();
    // After the first run has filled and marked everything, a second check with the recorder asks
    // for nothing.
    runCheckDatabases(f.condb, f.zipdb, f.paths(), f.recorder());
    QCOMPARE(f.calls, QStringList());
}

void TestCore::checkDatabasesImportsSourcesNotCompleted_data() {
    QTest::addColumn<bool>("noted");
    QTest::addColumn<QStringList>("expected");
    // The GMRS header file failed (or the program was killed during it) after the amateur one
    // went in: FCC_HD holds rows, yet the GMRS header rows are still due.
    QTest::newRow("loads noted, GMRS HD not") << true << QStringList{"GMRS_HD:GMRS/HD.dat"};
    // Data from before loads were noted: what the tables hold is adopted, by service.
    QTest::newRow("no notes, headers of amateur licences only") << false << QStringList{"GMRS_HD:GMRS/HD.dat"};
}

// Builds the same data for both rows. One amateur licence and one GMRS licence are in FCC_EN, but
// only the amateur one has a header row. The only difference between the rows is whether completed
// loads are recorded.
void TestCore::checkDatabasesImportsSourcesNotCompleted() {
    QFETCH(bool, noted);
    QFETCH(QStringList, expected);
    Fixture f;
    runSchemaScript(f.condb, QStringLiteral("fcc.sql"));
    runSchemaScript(f.zipdb, QStringLiteral("postal.sql"));
    f.zipdb.exec(QStringLiteral("insert into zipcodes(zip) values('85701')"));
    f.condb.exec(QStringLiteral("insert into canada(callsign) values('VE3AAA');"
                                "insert into FCC_AM values('1','E','');"
                                "insert into FCC_HD(unique_system_identifier, license_status) values('1','A');"
                                "insert into FCC_EN(unique_system_identifier, call_sign, service) values('1','K1AA','AMAT'),"
                                "('2','WRAA123','GMRS')"));
    // In the noted row, every kind except GMRS_HD is marked complete with one row.
    if (noted) {
        sourcerecord::markComplete(f.zipdb, TDataType::ZIP, 1);
        for (TDataType kind : {TDataType::CDN, TDataType::AMT_AM, TDataType::AMT_HD, TDataType::AMT_EN, TDataType::GMRS_EN})
            sourcerecord::markComplete(f.condb, kind, 1);
    }
    runCheckDatabases(f.condb, f.zipdb, f.paths(), f.recorder());
    QCOMPARE(f.calls, expected);
    // AMT_HD shows one source row in both rows. In the row without notes nothing marked it here,
    // so the check itself recorded the one header row it found.
    QCOMPARE(sourcerecord::sourceRows(f.condb, TDataType::AMT_HD), 1);
    // The recorder loads and marks nothing, so GMRS_HD is still incomplete after the check has
    // asked for it.
    QVERIFY(!sourcerecord::isComplete(f.condb, TDataType::GMRS_HD));
}

void TestCore::schemaHasColumnsInOrder() {
    Fixture f;
    runSchemaScript(f.condb, QStringLiteral("fcc.sql"));
    runSchemaScript(f.zipdb, QStringLiteral("postal.sql"));
    auto columns = [](Database& db, const QString& table) {
        Query q;
        q.open(db, QStringLiteral("select name from pragma_table_info(?1) order by cid"), {table});
        QStringList names;
        for (int i = 0; i < q.recordCount(); ++i)
            names << q.value(i, 0).toString();
        return names.join(QLatin1Char(','));
    };
    QCOMPARE(columns(f.condb, QStringLiteral("FCC_EN")),
             QStringLiteral("unique_system_identifier,call_sign,licensee_id,entity_name,first_name,mi,last_name,street_address,"
                            "po_box,city,state,zip_code,county,frn,service"));
    QCOMPARE(columns(f.condb, QStringLiteral("FCC_AM")), QStringLiteral("unique_system_identifier,operator_class,previous_callsign"));
    QCOMPARE(columns(f.condb, QStringLiteral("FCC_HD")),
             QStringLiteral("unique_system_identifier,license_status,grant_date,expired_date,cancellation_date,effective_date,"
                            "last_action_date"));
    QCOMPARE(columns(f.condb, QStringLiteral("canada")),
             QStringLiteral("callsign,first_name,surname,address_line,city,prov,postal_code,qual_a,qual_b,qual_c,qual_d,qual_e,"
                            "club_name1,club_name2,club_address,club_city,club_prov,club_postal"));
    QCOMPARE(columns(f.zipdb, QStringLiteral("zipcodes")), QStringLiteral("key,zip,city,state,latitude,longitude,county"));
    // The two inserts give keys 1 and 2, so max(key) is 2. This shows key is assigned by the
    // database when left out.
    f.zipdb.exec(QStringLiteral("insert into zipcodes(zip) values('1'); insert into zipcodes(zip) values('2')"));
    QCOMPARE(f.zipdb.scalar(QStringLiteral("select max(key) from zipcodes")).toInt(), 2);
}

void TestCore::callSignIndexUpgradedOnce() {
    Fixture f;
    auto indexSql = [&] {
        // The sql column holds the CREATE INDEX text. When the index is absent, the scalar
        // converts to an empty string.
        return f.condb.scalar(QStringLiteral("select sql from sqlite_master where name='idx_en_call'")).toString();
    };
    upgradeCallSignIndex(f.condb);   // no licence table yet: nothing to do
    QCOMPARE(indexSql(), QString());
    runSchemaScript(f.condb, QStringLiteral("fcc.sql"));
    const QString fresh = indexSql();
    QVERIFY2(fresh.contains(QStringLiteral("service")), qPrintable(fresh));
    // Calling again on a current index leaves its text exactly as the schema script made it.
    upgradeCallSignIndex(f.condb);
    QCOMPARE(indexSql(), fresh);

    // A database made with the one-column index gets the wider one; its rows are untouched.
    f.condb.exec(QStringLiteral("DROP INDEX idx_en_call; CREATE INDEX idx_en_call ON FCC_EN (call_sign);"
                                "insert into FCC_EN(unique_system_identifier, call_sign, service) values('1','W1AW','AMAT')"));
    upgradeCallSignIndex(f.condb);
    QCOMPARE(indexSql(), fresh);
    // A range on call_sign together with service finds the row, which shows the row survived the
    // index rebuild.
    QCOMPARE(f.condb.scalar(QStringLiteral("select call_sign from FCC_EN where call_sign >= 'W' and service='AMAT'")).toString(),
             QStringLiteral("W1AW"));
    // The one index is also rebuilt when it is missing altogether.
    f.condb.exec(QStringLiteral("DROP INDEX idx_en_call"));
    upgradeCallSignIndex(f.condb);
    QCOMPARE(indexSql(), fresh);
}

// GetStateList appends the distinct, sorted states from zipcodes. It leaves out empty values and
// ON, AE and AS, and keeps AK, AZ and PR. Entries already in the list stay in front.
void TestCore::stateListExcludesProvincesAndAppends() {
    Fixture f;
    runSchemaScript(f.zipdb, QStringLiteral("postal.sql"));
    f.zipdb.exec(QStringLiteral("insert into zipcodes(zip,state) values ('1','AZ'),('2','ON'),('3','AE'),('4',''),('5','AK'),"
                                "('6','AZ'),('7','AS'),('8','PR')"));
    QStringList list{QStringLiteral("XX")};
    GetStateList(f.zipdb, list);
    QCOMPARE(list, (QStringList{"XX", "AK", "AZ", "PR"}));
    // A second call appends again without checking what is already there, so AZ appears twice.
    GetStateList(f.zipdb, list);
    QCOMPARE(list.count(QStringLiteral("AZ")), 2);
}

void TestCore::versionDataHasFourNumbers() {
    // The version text must split into exactly four dot-separated integers, and OriginalFileName
    // must be the last part of the given path.
    const TEXEVersionData v = ReadVersionData(QStringLiteral("/x/quillmarsh"));
    const QStringList parts = v.FileVersion.split(QLatin1Char('.'));
    QCOMPARE(parts.size(), 4);
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        QVERIFY(ok);
    }
    QCOMPARE(v.OriginalFileName, QStringLiteral("quillmarsh"));
}

// A swap moves the current file into the backup, replacing any older backup. The new file then
// takes the current name and the .new file is gone.
void TestCore::databaseSwap() {
    QTemporaryDir dir;
    const QString cur = dir.filePath(QStringLiteral("FCCdata.db"));
    const QString fresh = cur + QStringLiteral(".new");
    const QString bak = cur + QStringLiteral(".bak");
    writeFile(cur, "old");
    writeFile(bak, "older");
    writeFile(fresh, "new");
    QCOMPARE(replaceDatabaseFile(cur, fresh, bak), SwapOutcome::Swapped);
    QCOMPARE(readAll(cur), QStringLiteral("new"));
    QCOMPARE(readAll(bak), QStringLiteral("old"));
    QVERIFY(!QFile::exists(fresh));

    // The new file cannot be moved (it is not there): the old one is put back, nothing is lost.
    QCOMPARE(replaceDatabaseFile(cur, fresh, bak), SwapOutcome::KeptOld);
    QCOMPARE(readAll(cur), QStringLiteral("new"));

    // No database yet: the new one simply takes its place.
    QFile::remove(cur);
    writeFile(fresh, "first");
    QCOMPARE(replaceDatabaseFile(cur, fresh, bak), SwapOutcome::Swapped);
    QCOMPARE(readAll(cur), QStringLiteral("first"));
    QVERIFY(!QFile::exists(bak));

    // An empty file (a folder opened before any data was loaded) is replaced, not kept as a backup.
    writeFile(cur, "");
    writeFile(fresh, "loaded");
    QCOMPARE(replaceDatabaseFile(cur, fresh, bak), SwapOutcome::Swapped);
    QCOMPARE(readAll(cur), QStringLiteral("loaded"));
    QVERIFY(!QFile::exists(bak));

    // Watched from another process's side while loads follow one another: there is a database
    // under its name at every moment (a process killed in between would otherwise leave none).
    std::atomic_bool swapping{true};
    std::atomic_int missing{0}, looks{0};
    // Encoded once, outside the thread, so the loop passes plain bytes to access().
    const QByteArray name = QFile::encodeName(cur);
    std::thread watcher([&] {
        while (swapping) {
            if (::access(name.constData(), F_OK) != 0)
                ++missing;
            ++looks;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        writeFile(fresh, QByteArray::number(i));
        // Stops at the first swap that is not Swapped. The final content checks then fail.
        if (replaceDatabaseFile(cur, fresh, bak) != SwapOutcome::Swapped)
            break;
    }
    swapping = false;
    watcher.join();
    // After 2000 swaps the current file holds the last number, 1999, and the backup holds the one
    // before it, 1998.
    QCOMPARE(readAll(cur), QStringLiteral("1999"));
    QCOMPARE(readAll(bak), QStringLiteral("1998"));
    QVERIFY(looks > 0);
    QCOMPARE(missing.load(), 0);
}

void TestCore::folderSwapKeepsOldUntilNewIsIn() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("AMAT"));
    const QString staging = folder + QStringLiteral(".part");
    // The trailing slash is dropped before ".old" is added, so "AMAT/" gives "AMAT.old".
    QCOMPARE(oldFolderName(folder + QLatin1Char('/')), folder + QStringLiteral(".old"));
    QDir().mkpath(folder);
    QDir().mkpath(staging);
    // A stale .old folder must not block the swap, and it must be gone afterwards, along with the
    // staging folder.
    QDir().mkpath(folder + QStringLiteral(".old"));   // left by an interrupted swap
    writeFile(folder + QStringLiteral("/EN.dat"), "old");
    writeFile(staging + QStringLiteral("/EN.dat"), "new");
    QCOMPARE(replaceFolder(folder, staging), SwapOutcome::Swapped);
    QCOMPARE(readAll(folder + QStringLiteral("/EN.dat")), QStringLiteral("new"));
    QVERIFY(!QFileInfo::exists(staging));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".old")));

    // The new folder is not there to move in: the old one is back under its name, whole.
    QCOMPARE(replaceFolder(folder, staging), SwapOutcome::KeptOld);
    QCOMPARE(readAll(folder + QStringLiteral("/EN.dat")), QStringLiteral("new"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".old")));

    // No folder yet: the new one simply takes its place.
    const QString cadn = dir.filePath(QStringLiteral("CADN"));
    QDir().mkpath(cadn + QStringLiteral(".part"));
    writeFile(cadn + QStringLiteral(".part/amateur.txt"), "list");
    QCOMPARE(replaceFolder(cadn, cadn + QStringLiteral(".part")), SwapOutcome::Swapped);
    QCOMPARE(readAll(cadn + QStringLiteral("/amateur.txt")), QStringLiteral("list"));
}

// carryOverFiles copies from the old folder into staging, subfolders included. It copies only
// files that staging lacks and that the filter accepts, and returns their relative paths.
void TestCore::carryOverCopiesOnlyWhatIsMissing() {
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("GMRS"));
    const QString staging = dir.filePath(QStringLiteral("GMRS.part"));
    QDir().mkpath(from + QStringLiteral("/notes"));
    QDir().mkpath(staging);
    writeFile(from + QStringLiteral("/EN.dat"), "old archive");
    writeFile(from + QStringLiteral("/mine.txt"), "user");
    writeFile(from + QStringLiteral("/notes/deep.txt"), "user, deeper");
    writeFile(from + QStringLiteral("/skip.me"), "refused");
    writeFile(staging + QStringLiteral("/EN.dat"), "new archive");
    writeFile(staging + QStringLiteral("/mine.txt"), "the archive's own");
    // EN.dat and mine.txt already exist in staging and keep the archive's text. skip.me is refused
    // by the filter. So notes/deep.txt is the only file returned.
    const QStringList copied =
        carryOverFiles(from, staging, [](const QString& relative) { return relative != QLatin1String("skip.me"); });
    QCOMPARE(copied, QStringList{QStringLiteral("notes/deep.txt")});
    QCOMPARE(readAll(staging + QStringLiteral("/EN.dat")), QStringLiteral("new archive"));
    QCOMPARE(readAll(staging + QStringLiteral("/mine.txt")), QStringLiteral("the archive's own"));
    QCOMPARE(readAll(staging + QStringLiteral("/notes/deep.txt")), QStringLiteral("user, deeper"));
    QVERIFY(!QFileInfo::exists(staging + QStringLiteral("/skip.me")));
    QCOMPARE(readAll(from + QStringLiteral("/mine.txt")), QStringLiteral("user"));   // a copy: the old folder is whole
    // A source folder that does not exist gives an empty list. An empty filter is passed here.
    QCOMPARE(carryOverFiles(dir.filePath(QStringLiteral("nothing")), staging, {}), QStringList());
}

// 4096 bytes of 'x' are not a database. Opening does not throw, but the first query does, with a
// message that names the file and says "damaged". This is checked for both database names.
void TestCore::damagedDatabaseNamesTheFile() {
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("FCCdata.db"), QStringLiteral("postal.db")}) {
        const QString file = dir.filePath(name);
        writeFile(file, QByteArray(4096, 'x'));
        Database db;
        db.open(file);
        try {
            db.tableExists(QStringLiteral("canada"));
            QFAIL("a damaged database was read");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
        }
        // Checks the type of the error from exec. The second exec below checks that its message
        // names the file too.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.exec(QStringLiteral("create table t(a)")));
        try {
            db.exec(QStringLiteral("create table t(a)"));
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }
    }
}

void TestCore::updateRule_data() {
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("available");
    QTest::newRow("newer with blanks and line break") << " 2.1.0.0 \r\n" << "2.0.9.9" << true;
    QTest::newRow("place by place, not an ordering") << "1.9.0.0" << "2.0.0.0" << true;
    QTest::newRow("equal") << "2.0.0.0" << "2.0.0.0" << false;
    QTest::newRow("third place") << "2.0.1.0" << "2.0.0.7" << true;
    QTest::newRow("older everywhere") << "1.0.0.0" << "2.0.0.0" << false;
    QTest::newRow("fewer than four numbers") << "3.0" << "2.0.0.0" << false;
    QTest::newRow("not a number") << "3.x.0.0" << "2.0.0.0" << false;
    // An error page instead of a version text gives false, not an error.
    QTest::newRow("html error page") << "<html>404</html>" << "2.0.0.0" << false;
    QTest::newRow("empty") << "" << "2.0.0.0" << false;
    QTest::newRow("more than four parts uses four") << "2.0.0.0.9" << "2.0.0.0" << false;
}

void TestCore::updateRule() {
    QFETCH(QString, published);
    QFETCH(QString, own);
    QFETCH(bool, available);
    QCOMPARE(isUpdateAvailable(published, own), available);
}

void TestCore::serviceConfigFromFile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("services.ini"));
    // FccDataServer ends in a slash and UpdateSite does not. The URLs below must come out with
    // exactly one slash before each path in both cases.
    writeFile(ini, "[Services]\r\nFccDataServer=http://127.0.0.1:8080/\r\nUpdateSite=http://127.0.0.1:9\r\n");
    const ServiceConfig c = loadServiceConfig(ini);
    QCOMPARE(c.amateurArchiveUrl(), QStringLiteral("http://127.0.0.1:8080/download/pub/uls/complete/l_amat.zip"));
    QCOMPARE(c.gmrsArchiveUrl(), QStringLiteral("http://127.0.0.1:8080/download/pub/uls/complete/l_gmrs.zip"));
    // No key for the Canadian host is given, so its URL equals that of a default-built
    // ServiceConfig.
    QCOMPARE(c.canadianArchiveUrl(), ServiceConfig().canadianArchiveUrl());   // a key left out keeps its built-in host
    QVERIFY(c.canadianArchiveUrl().endsWith(QStringLiteral("/datafiles/amateur.zip")));
    QCOMPARE(c.versionFileUrl(), QStringLiteral("http://127.0.0.1:9/files/quillmarsh.version"));
    QCOMPARE(c.setupDownloadUrl(), QStringLiteral("http://127.0.0.1:9/files/quillmarsh_setup.exe"));
    // The shipped file names no update site, so the check is off.
    QCOMPARE(loadServiceConfig().versionFileUrl(), QString());
    QString notice;
    loadServiceConfig(&notice);
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    {
        // Nowhere to be found: the built-in servers, named in the notice.
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray dist = qgetenv("QM_DIST_DIR");
        QTemporaryDir empty;
        qputenv("QM_DIST_DIR", QFile::encodeName(empty.path()));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(empty.path()));
        const ServiceConfig fallback = loadServiceConfigFor(empty.path(), &notice);
        qputenv("QM_DIST_DIR", dist);
        qputenv("XDG_DATA_DIRS", dataDirs);
        QCOMPARE(fallback.amateurArchiveUrl(), ServiceConfig().amateurArchiveUrl());
        // The notice must say the file was missing and name the built-in data server that is used
        // instead.
        QVERIFY2(notice.startsWith(QStringLiteral("services.ini was not found")) && notice.contains(ServiceConfig().FccDataServer),
                 qPrintable(notice));
    }
    // An explicit path to a missing file also falls back to the built-in servers.
    QCOMPARE(loadServiceConfig(dir.filePath(QStringLiteral("absent.ini"))).amateurArchiveUrl(), ServiceConfig().amateurArchiveUrl());
}

void TestCore::dateTimeTextHasFourDigitYear_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Each locale's own short date and long time, only the year widened to four digits.
    QTest::newRow("en_US") << "en_US" << "5/7/2024 5:21:09 AM";
    QTest::newRow("en_GB") << "en_GB" << "07/05/2024 05:21:09";
    QTest::newRow("de_DE") << "de_DE" << "07.05.2024 05:21:09";
}

void TestCore::dateTimeTextHasFourDigitYear() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // The previous default locale is restored before the compare, so a failing row does not change
    // the locale for the tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const QString shown = DateTimeText(QDateTime(QDate(2024, 5, 7), QTime(5, 21, 9)));
    QLocale::setDefault(previous);
    QCOMPARE(shown, text);
}

void TestCore::userFilesOnlyRegularAndBounded_data() {
    QTest::addColumn<QString>("kind");
    // The reason is the exact text FileRefused must give. For "missing" it is the system's own
    // error text.
    QTest::addColumn<QString>("reason");   // empty: read
    QTest::newRow("regular") << "file" << "";
    QTest::newRow("link to a regular file") << "link" << "";
    QTest::newRow("named pipe without a writer") << "fifo" << "it is not a regular file";
    // The device is used as the path directly. It has no end, so a bounded read is the only way it
    // could finish.
    QTest::newRow("device that never ends") << "/dev/zero" << "it is not a regular file";
    QTest::newRow("folder") << "dir" << "it is a folder";
    QTest::newRow("too large") << "large" << "it is larger than 1 MiB";
    QTest::newRow("missing") << "missing" << "No such file or directory";
}

// A file a user chose is read only when it is a regular file within the limit; a named pipe must
// not hold the reader (it would wait for a writer for ever).
void TestCore::userFilesOnlyRegularAndBounded() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("input"));
    // Same as writeFile, kept local to this test.
    const auto write = [](const QString& p, const QByteArray& bytes) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == QLatin1String("file")) {
        write(path, "W1AW\r\n");
    } else if (kind == QLatin1String("link")) {
        write(dir.filePath(QStringLiteral("target")), "W1AW\r\n");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), path));
    } else if (kind == QLatin1String("fifo")) {
        // Mode 0600. With no writer, a blocking open of this FIFO for reading does not return,
        // which is why this row expects a refusal by type.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("large")) {
        // 1 MiB plus one byte, 1048577 bytes, is one byte over the limit used below.
        write(path, QByteArray((1 << 20) + 1, 'A'));
    } else if (kind.startsWith(QLatin1Char('/'))) {
        path = kind;
    }
    try {
        // The limit is 1 << 20, which is 1048576 bytes.
        const QByteArray bytes = readUserFile(path, qint64(1) << 20);
        // Reaching this line on a row that expects a refusal fails it, reporting how many bytes
        // were read.
        QVERIFY2(reason.isEmpty(), qPrintable(QStringLiteral("read %1 bytes").arg(bytes.size())));
        QCOMPARE(bytes, QByteArray("W1AW\r\n"));
    } catch (const FileRefused& e) {
        QCOMPARE(e.reason(), reason);
        // The message starts with the path in quotes followed by the reason.
        QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot read \"") + path + QStringLiteral("\": ")));
    }
}

// The buffer is sized from what the file says it holds: a file exactly at the limit is still read
// in full, and so is one whose size the system reports as 0 although it has text (/proc).
void TestCore::userFilesReadWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limit"));
    // 1048574 'A' bytes plus CR LF make exactly 1048576 bytes, the limit itself, and they must all
    // come back.
    QByteArray full((1 << 20) - 2, 'A');
    full += "\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(full), full.size());
    }
    QCOMPARE(readUserFile(path, qint64(1) << 20), full);
    // /proc/self/status is expected to begin with "Name:" and to hold a Pid line. That content can
    // only be there if the read did not stop at the reported size.
    const QByteArray status = readUserFile(QStringLiteral("/proc/self/status"), qint64(1) << 20);
    QVERIFY2(status.startsWith("Name:") && status.contains("\nPid:"), status.left(200).constData());
}

void TestCore::parallelForTakesEveryPieceOnce() {
    // 97 is prime, so the pieces cannot split evenly over 2 or 4 threads. Each count must still
    // run every index exactly once, and the control must count 97 done.
    for (int threads : {1, 2, 4, 0}) {
        std::vector<std::atomic<int>> taken(97);
        JobControl control;
        parallelFor(97, [&](int i) { taken[size_t(i)]++; control.add(1); }, &control, threads);
        for (const auto& t : taken)
            QCOMPARE(t.load(), 1);
        QCOMPARE(control.done(), 97);
    }
    // With zero pieces, the callback must never run. The control and the thread count are left at
    // their defaults.
    parallelFor(0, [](int) { QFAIL("no piece"); });
}

void TestCore::parallelForStopsOnFailureAndCancel() {
    // The first failure comes back once every thread has ended; pieces not started stay so.
    std::atomic<int> started{0};
    try {
        // Piece 3 throws while the others sleep 200 µs each on two threads. The error must come
        // back unchanged, and fewer than all 1000 pieces may have started.
        parallelFor(1000, [&](int i) {
            started++;
            if (i == 3)
                throw DatabaseError(QStringLiteral("disk I/O error"));
            QThread::usleep(200);
        }, nullptr, 2);
        QFAIL("no error");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.message(), QStringLiteral("disk I/O error"));
    }
    QVERIFY2(started < 1000, qPrintable(QString::number(started)));

    JobControl control;
    std::atomic<int> ran{0};
    // The fifth call cancels. parallelFor must then throw JobCancelled, and fewer than 1000 calls
    // may have run.
    QVERIFY_THROWS_EXCEPTION(JobCancelled, parallelFor(1000, [&](int) {
        if (++ran == 5)
            control.cancel();
    }, &control, 2));
    QVERIFY2(ran < 1000, qPrintable(QString::number(ran)));
}

void TestCore::backgroundJobEnds_data() {
    QTest::addColumn<int>("how");   // 0 returns, 1 throws, 2 waits for its cancel
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("error");
    QTest::newRow("done") << 0 << int(JobOutcome::End::Done) << "";
    QTest::newRow("failed") << 1 << int(JobOutcome::End::Failed) << "disk full";
    QTest::newRow("cancelled") << 2 << int(JobOutcome::End::Cancelled) << "";
}

// The end is told once, on the starting thread, after the worker thread has ended; a second
// start while one runs is refused.
void TestCore::backgroundJobEnds() {
    QFETCH(int, how);
    QFETCH(int, end);
    QFETCH(QString, error);
    BackgroundJob job;
    QList<JobOutcome> told;
    QThread* toldOn = nullptr;
    // The test object is the context, so the lambda runs on the test's own thread. toldOn records
    // which thread that was.
    connect(&job, &BackgroundJob::finished, this, [&](const JobOutcome& o) {
        told << o;
        toldOn = QThread::currentThread();
    });
    // Every mode counts one unit of progress first. Mode 2 then spins on checkCancelled until
    // job.cancel() below is called.
    QVERIFY(job.start(QStringLiteral("test"), [how](JobControl& control) {
        control.add(1);
        if (how == 1)
            throw std::runtime_error("disk full");
        while (how == 2)
            control.checkCancelled();
    }));
    QVERIFY(job.isRunning());
    // A second start while the first runs returns false, and its work must never run.
    QVERIFY(!job.start(QStringLiteral("again"), [](JobControl&) { QFAIL("a second run while one runs"); }));
    if (how == 2)
        job.cancel();
    // QTRY_COMPARE keeps running the event loop until the notification arrives or the wait times
    // out.
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(int(told.first().end), end);
    QCOMPARE(told.first().error, error);
    QCOMPARE(toldOn, QThread::currentThread());
    QVERIFY(!job.isRunning());
    // The control is still readable after the run and shows the one unit added by the work.
    QCOMPARE(job.control().done(), 1);
    // Events are processed for another 20 ms, and there must still be only one notification.
    QTest::qWait(20);
    QCOMPARE(told.size(), 1);
}

void TestCore::backgroundJobDestroyedWhileRunning() {
    std::atomic<bool> stopped{false};
    {
        BackgroundJob job;
        // Fails the test if the destroyed job ever reports an end.
        connect(&job, &BackgroundJob::finished, this, [] { QFAIL("no end is told to a job that is gone"); });
        // The work only stops once it sees the cancel. 'stopped' is set only after that, so it can
        // only be true if the cancel was seen.
        job.start(QStringLiteral("test"), [&](JobControl& control) {
            while (!control.isCancelled())
                QThread::msleep(1);
            stopped = true;
        });
    }
    // The destructor asked the work to stop and waited for it.
    QVERIFY(stopped);
    // Gives any notification still queued a chance to be delivered, so the QFAIL above would catch
    // it.
    QTest::qWait(20);
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
