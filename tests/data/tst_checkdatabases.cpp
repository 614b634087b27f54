// The database check end to end through the import engine: a tiny data folder laid out like
// the program's own, imported in-process and by the quillmarsh-import tool.

#include "core/Version.h"
#include "data/HeadlessImport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The folder of the shipped files this test gives the import (a small zip table among them), as a
// development run names its own; the folder named before comes back at the end.
struct DistDir {
    explicit DistDir(const QString& dir) : previous(qgetenv("QM_DIST_DIR")) { qputenv("QM_DIST_DIR", QFile::encodeName(dir)); }
    ~DistDir() { qputenv("QM_DIST_DIR", previous); }
    QByteArray previous;
};

// The old copy is removed first because QFile::copy will not overwrite an existing file and
// returns false instead, which would fail the check when init runs again for the next test.
void copyShipped(const QString& name, const QString& toDir) {
    QFile::remove(QDir(toDir).filePath(name));
    QVERIFY(QFile::copy(distFile(name), QDir(toDir).filePath(name)));
}

// Builds one CRLF-ended EN record of 30 fields from ulsLine. The zip is what the tests vary:
// "061111234" still resolves to Hartford through its first five digits, 06111, in
// postal_update.csv, while "99999" matches no postal row and leaves the county empty.
QByteArray en(const QByteArray& usi, const QByteArray& call, const QByteArray& zip) {
    return ulsLine("EN", {{2, usi}, {5, call}, {8, "DOE, JAN"}, {9, "JAN"}, {11, "DOE"}, {16, "1 MAIN ST"}, {17, "TOWN"}, {18, "CT"},
                          {19, zip}, {22, "000"}, {23, "0000000001"}},
                   30) + "\r\n";
}

// Builds one CRLF-ended HD record of 59 fields with status "A", which the test query filters on.
// The dates are given as 01/02/2020 and come back from the database as 2020-01-02.
QByteArray hd(const QByteArray& usi, const QByteArray& call) {
    return ulsLine("HD", {{2, usi}, {5, call}, {6, "A"}, {8, "01/02/2020"}, {9, "01/02/2030"}, {43, "01/02/2020"}, {44, "01/02/2020"}}, 59) +
           "\r\n";
}

} // namespace

// Each slot starts from the fresh folders that init builds, so no test depends on another's
// database.
class TestCheckDatabases : public QObject {
    Q_OBJECT
private slots:
    void init();
    void importsEveryEmptyTableInOrder();
    void failedImportIsReported();
    void failedGmrsHeadersImportedByNextRun();
    void toolRunsFromAScript();

private:
    // Held by pointer so that each init replaces the previous temporary folder, deleting it,
    // instead of sharing one across tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_work, m_data;
};

void TestCheckDatabases::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_work = m_dir->filePath(QStringLiteral("work"));
    m_data = m_dir->filePath(QStringLiteral("data"));
    QDir().mkpath(m_work);
    copyShipped(QStringLiteral("fcc.sql"), m_work);
    copyShipped(QStringLiteral("postal.sql"), m_work);
    // Three postal lines, later counted as 3 rows in zipcodes. The first two give both amateur
    // zips the county Hartford.
    writeBytes(m_work + QStringLiteral("/postal_update.csv"), "06111,Newington,CT,41.7,-72.7,,US,Hartford\n"
                                                              "06001,Avon,CT,41.8,-72.9,,US,Hartford\n"
                                                              "K1A,Ottawa,ON,45.4,-75.7,,Ottawa\n");
    // Two AM rows with operator classes E and T in field 6, which the join later reads back per
    // call sign.
    writeBytes(m_data + QStringLiteral("/AMAT/AM.dat"), ulsLine("AM", {{2, "1"}, {5, "W1AW"}, {6, "E"}}, 18) + "\r\n" +
                                                           ulsLine("AM", {{2, "2"}, {5, "K1ZZ"}, {6, "T"}, {16, "KC1OLD"}}, 18) + "\r\n");
    writeBytes(m_data + QStringLiteral("/AMAT/HD.dat"), hd("1", "W1AW") + hd("2", "K1ZZ"));
    writeBytes(m_data + QStringLiteral("/AMAT/EN.dat"), en("1", "W1AW", "061111234") + en("2", "K1ZZ", "06001"));
    writeBytes(m_data + QStringLiteral("/GMRS/HD.dat"), hd("3", "WRAB123"));
    writeBytes(m_data + QStringLiteral("/GMRS/EN.dat"), en("3", "WRAB123", "99999"));
    // The report body follows two header lines. The surname starts after 34 spaces, so the data
    // line keeps the column layout that the import reads "Jones" from.
    QByteArray cdn = "title\r\n \r\nThere are 1 call signs in this report.\r\n \r\n";
    cdn += "VA3ABC Al" + QByteArray(34, ' ') + "Jones\r\n";
    writeBytes(m_data + QStringLiteral("/CADN/amateur.txt"), cdn);
}

void TestCheckDatabases::importsEveryEmptyTableInOrder() {
    DistDir shipped(m_work);
    QString outText, errText;
    {
        QTextStream out(&outText), err(&errText);
        // The streams live in their own scope so that they flush into outText before it is split
        // below.
        QCOMPARE(runHeadlessImport(m_data, out, err), 0);
    }
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Seven table imports, then the INDEX line, then the total line.
    QCOMPARE(lines.size(), 9);
    // Quick Find's index is built once the tables are in place.
    const QStringList order{"ZIP", "CDN", "AMT_AM", "AMT_HD", "GMRS_HD", "AMT_EN", "GMRS_EN", "INDEX", "total"};
    for (int i = 0; i < order.size(); ++i)
        QVERIFY2(lines[i].startsWith(order[i] + QLatin1Char(' ')), qPrintable(lines[i]));
    QVERIFY2(lines[5].contains(QLatin1String("lines 2  rows 2  skipped 0")), qPrintable(lines[5]));
    QVERIFY2(lines[7].contains(QLatin1String("Quick Find  rows 4")), qPrintable(lines[7]));
    // The totals add up as 3 postal lines, 5 report lines and 8 licence lines, giving 16 lines.
    // The rows are 3 postal, 1 Canadian and 8 licence rows, giving 12.
    QVERIFY2(lines[8].contains(QLatin1String("7 imports  lines 16  rows 12  skipped 0")), qPrintable(lines[8]));
    QVERIFY(errText.isEmpty());

    ImportFixture probe;   // only for its query helpers
    const QString fcc = m_data + QStringLiteral("/FCCdata.db");
    // Only licences with status 'A' are joined. The left join keeps WRAB123 even though it has no
    // AM row, so its operator class comes back empty, and its county is empty because 99999 has no
    // postal row.
    const auto found = probe.rowsIn(fcc,
        QStringLiteral("select e.call_sign, e.county, e.service, h.grant_date, a.operator_class from FCC_EN e join FCC_HD h on "
                       "h.unique_system_identifier = e.unique_system_identifier left join FCC_AM a on a.unique_system_identifier = "
                       "e.unique_system_identifier where h.license_status = 'A' order by e.call_sign"));
    QCOMPARE(found, (QList<QStringList>{{"K1ZZ", "Hartford", "AMAT", "2020-01-02", "T"},
                                        {"W1AW", "Hartford", "AMAT", "2020-01-02", "E"},
                                        {"WRAB123", "", "GMRS", "2020-01-02", ""}}));
    QCOMPARE(probe.rowsIn(fcc, QStringLiteral("select callsign, surname from canada")), (QList<QStringList>{{"VA3ABC", "Jones"}}));
    QCOMPARE(probe.rowsIn(m_data + QStringLiteral("/postal.db"), QStringLiteral("select count(1) from zipcodes")).at(0).at(0), "3");

    // Everything is filled now: a second run imports nothing.
    outText.clear();
    QTextStream out(&outText), err(&errText);
    QCOMPARE(runHeadlessImport(m_data, out, err), 0);
    // The total is the first line, so neither a table line nor an INDEX line is printed when
    // nothing was imported.
    QVERIFY2(outText.startsWith(QLatin1String("total    0 imports")), qPrintable(outText));
}

void TestCheckDatabases::failedImportIsReported() {
    DistDir shipped(m_work);
    const QString gmrsEn = m_data + QStringLiteral("/GMRS/EN.dat");
    // Without the GMRS entity file, that one import fails and the run returns 1.
    QVERIFY(QFile::remove(gmrsEn));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QCOMPARE(runHeadlessImport(m_data, out, err), 1);
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Still nine lines: the failure is reported in its own slot and the remaining steps are listed
    // after it.
    QCOMPARE(lines.size(), 9);
    QVERIFY2(lines[6].startsWith(QLatin1String("GMRS_EN")) && lines[6].contains(QLatin1String("FAILED")) && lines[6].contains(gmrsEn),
             qPrintable(lines[6]));
    QVERIFY2(lines[8].endsWith(QLatin1String("1 FAILED")), qPrintable(lines[8]));
    // The amateur entity rows were committed before the GMRS file failed.
    ImportFixture probe;
    QCOMPARE(probe.rowsIn(m_data + QStringLiteral("/FCCdata.db"), QStringLiteral("select count(1) from FCC_EN")).at(0).at(0), "2");
}

void TestCheckDatabases::failedGmrsHeadersImportedByNextRun() {
    DistDir shipped(m_work);
    const QString gmrsHd = m_data + QStringLiteral("/GMRS/HD.dat");
    // Writes an empty GMRS header file, which fails as holding no records.
    writeBytes(gmrsHd, QByteArray());   // a file that gives nothing fails, after the amateur headers went in
    QString outText, errText;
    {
        QTextStream out(&outText), err(&errText);
        QCOMPARE(runHeadlessImport(m_data, out, err), 1);
    }
    QVERIFY2(outText.contains(QLatin1String("GMRS_HD")) && outText.contains(QLatin1String("FAILED: the file holds no records")),
             qPrintable(outText));
    ImportFixture probe;
    const QString fcc = m_data + QStringLiteral("/FCCdata.db");
    const QString headers = QStringLiteral("select count(1) from FCC_HD");
    // Two rows, both amateur headers; nothing from the failed GMRS file reached the table.
    QCOMPARE(probe.rowsIn(fcc, headers).at(0).at(0), "2");

    // The table holds rows, yet the GMRS headers are due: the next run imports them, and only them.
    writeBytes(gmrsHd, hd("3", "WRAB123"));
    outText.clear();
    QTextStream out(&outText), err(&errText);
    QCOMPARE(runHeadlessImport(m_data, out, err), 0);
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The headers give the licences their status: Quick Find's US part is built again.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(QLatin1String("GMRS_HD ")) && lines[0].contains(QLatin1String("rows 1")), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QLatin1String("INDEX    Quick Find")), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QLatin1String("total    1 imports")), qPrintable(lines[2]));
    // The one new GMRS header joins the two amateur ones already in the table.
    QCOMPARE(probe.rowsIn(fcc, headers).at(0).at(0), "3");
}

// The same import run through the separate tool, with the shipped-file folder passed in the
// child's environment and the folder built by init.
void TestCheckDatabases::toolRunsFromAScript() {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_DIST_DIR"), m_work);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(QM_IMPORT_TOOL), {m_data});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 9);
    QVERIFY(lines.last().startsWith(QLatin1String("total    7 imports")));

    // Both a folder that does not exist and no argument at all end with status 2. Only the second
    // run's standard error is checked.
    tool.start(QStringLiteral(QM_IMPORT_TOOL), {m_dir->filePath(QStringLiteral("no such folder"))});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 2);
    tool.start(QStringLiteral(QM_IMPORT_TOOL), QStringList());
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 2);
    // The problem named on standard error, with where to read more.
    const QByteArray said = tool.readAllStandardError();
    QVERIFY2(said.startsWith("quillmarsh-import: the data folder is missing\nTry 'quillmarsh-import --help'."), said.constData());
    // Each set is rejected: an unknown long option, an unknown short option, two folders, --quiet,
    // and --update together with --daily. Every rejection must exit with 2, name the tool on
    // standard error and print nothing on standard output.
    for (const QStringList& wrong : {QStringList{QStringLiteral("--bogus"), m_data}, QStringList{QStringLiteral("-x")},
                                     QStringList{m_data, m_data}, QStringList{QStringLiteral("--quiet"), m_data},
                                     QStringList{QStringLiteral("--update"), QStringLiteral("--daily"), m_data}}) {
        tool.start(QStringLiteral(QM_IMPORT_TOOL), wrong);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY2(tool.readAllStandardError().startsWith("quillmarsh-import: "), qPrintable(wrong.join(u' ')));
        QVERIFY(tool.readAllStandardOutput().isEmpty());
    }
    // --help on standard output with status 0; --version in the usual one-line form, even after a folder.
    tool.start(QStringLiteral(QM_IMPORT_TOOL), {QStringLiteral("--help")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(tool.readAllStandardOutput().startsWith("Usage: quillmarsh-import DATA_DIR"));
    // The folder comes first, yet --version still only prints the version line and exits 0.
    tool.start(QStringLiteral(QM_IMPORT_TOOL), {m_data, QStringLiteral("--version")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardOutput(), QByteArray("quillmarsh-import " QM_VERSION_TEXT "\n"));
}

#include "tst_checkdatabases.moc"
// Returns a new test object with no parent, so the caller must delete it.
QObject* makeTestCheckDatabases() { return new TestCheckDatabases; }
