// The four programs' command lines as a person meets them: --help and --version answered on
// standard output with status 0 (without a display), and an unknown option, an option without
// its value, a wrong value or a stray argument named on standard error with status 2 and nothing
// done.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// status stays -1 when the program did not finish within the wait, and becomes -2 when it crashed;
// neither matches the 0 or 2 a row expects.
struct Run {
    int status = -1;
    QString out, err;
};

// Runs one program with no display variables, so --help, --version and refusals must work without
// any graphical session.
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: what a console or a scheduler gives.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // Waits up to 60 seconds; on a timeout the empty Run fails the status comparison instead of
    // hanging the test.
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Any name other than the first three maps to QM_SAMPLE_TOOL, which is where "make-sample-data"
// ends up.
QString programPath(const QString& name) {
    if (name == QLatin1String("quillmarsh"))
        return QStringLiteral(QM_APP_PROGRAM);
    if (name == QLatin1String("quillmarsh-import"))
        return QStringLiteral(QM_IMPORT_TOOL);
    if (name == QLatin1String("quillmarsh-lookup"))
        return QStringLiteral(QM_LOOKUP_TOOL);
    return QStringLiteral(QM_SAMPLE_TOOL);
}

} // namespace

class TestArguments : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
};

// Each row gives a program, its arguments, the exit status expected, and a piece of text that
// output must contain.
void TestArguments::arguments_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");   // on standard output for status 0, on standard error otherwise
    const QString version = QStringLiteral(QM_VERSION);
    // The same four rows apply to all four programs: two help forms, --version and an unknown
    // option.
    for (const char* p : {"quillmarsh", "quillmarsh-import", "quillmarsh-lookup", "make-sample-data"}) {
        const QString program = QLatin1String(p);
        QTest::addRow("%s --help", p) << program << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage: ") + program;
        QTest::addRow("%s -h", p) << program << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("Usage: ") + program;
        // --version must print exactly the program name, a space, QM_VERSION and a newline, e.g.
        // "quillmarsh-lookup <version>\n".
        QTest::addRow("%s --version", p) << program << QStringList{QStringLiteral("--version")} << 0 << program + u' ' + version + u'\n';
        QTest::addRow("%s --bogus", p) << program << QStringList{QStringLiteral("--bogus")} << 2 << QStringLiteral("Unknown option 'bogus'");
    }
    // -v as a short form of --version is checked only for the main program.
    QTest::newRow("quillmarsh -v") << "quillmarsh" << QStringList{QStringLiteral("-v")} << 0 << "quillmarsh " + version;
    QTest::newRow("quillmarsh stray argument") << "quillmarsh" << QStringList{QStringLiteral("W1AW")} << 2 << "unexpected argument 'W1AW'";
    // -platform is a Qt option, and the main program still refuses it when its value is missing.
    QTest::newRow("quillmarsh Qt option without its value") << "quillmarsh" << QStringList{QStringLiteral("-platform")} << 2
                                                            << "Missing value after '-platform'";
    // The import tool's rows cover a missing folder, a folder given twice, and options that need
    // or exclude each other.
    QTest::newRow("import without a folder") << "quillmarsh-import" << QStringList{} << 2 << "the data folder is missing";
    QTest::newRow("import --data without its value") << "quillmarsh-import" << QStringList{QStringLiteral("--data")} << 2
                                                     << "Missing value after '--data'";
    QTest::newRow("import two folders") << "quillmarsh-import" << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2
                                        << "one data folder is expected, not 2 arguments";
    QTest::newRow("import --data and a folder") << "quillmarsh-import" << QStringList{QStringLiteral("--data"), QStringLiteral("a"), QStringLiteral("b")}
                                                << 2 << "the data folder is given twice";
    QTest::newRow("import --quiet alone") << "quillmarsh-import" << QStringList{QStringLiteral("--quiet"), QStringLiteral("a")} << 2
                                          << "--quiet is only for --update";
    QTest::newRow("import --update and --daily") << "quillmarsh-import" << QStringList{QStringLiteral("--update"), QStringLiteral("--daily")} << 2
                                                 << "--update and --daily cannot be used together";
    QTest::newRow("import --daily without archives") << "quillmarsh-import" << QStringList{QStringLiteral("--daily"), QStringLiteral("a")} << 2
                                                     << "--daily needs the data folder and at least one archive or folder";
    QTest::newRow("lookup --data without its value") << "quillmarsh-lookup" << QStringList{QStringLiteral("W1AW"), QStringLiteral("--data")} << 2
                                                     << "Missing value after '--data'";
    // The lookup tool needs a call sign and accepts only one output format at a time.
    QTest::newRow("lookup without a call") << "quillmarsh-lookup" << QStringList{QStringLiteral("--csv")} << 2 << "no call sign given";
    QTest::newRow("lookup json and csv") << "quillmarsh-lookup" << QStringList{QStringLiteral("--json"), QStringLiteral("--csv"), QStringLiteral("W1AW")}
                                         << 2 << "--json and --csv cannot be used together";
    // The sample-data tool checks the allowed words and range of its option values before creating
    // anything.
    QTest::newRow("sample data without a folder") << "make-sample-data" << QStringList{} << 2 << "the output folder is missing";
    QTest::newRow("sample data --scale without its value") << "make-sample-data" << QStringList{QStringLiteral("out"), QStringLiteral("--scale")}
                                                           << 2 << "Missing value after '--scale'";
    QTest::newRow("sample data wrong scale") << "make-sample-data" << QStringList{QStringLiteral("out"), QStringLiteral("--scale"), QStringLiteral("huge")}
                                             << 2 << "--scale is full or small, not \"huge\"";
    QTest::newRow("sample data wrong day count") << "make-sample-data" << QStringList{QStringLiteral("out"), QStringLiteral("--daily"), QStringLiteral("9")}
                                                 << 2 << "--daily takes 0 to 5, not \"9\"";
}

void TestArguments::arguments() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    // Run from an empty folder: a refused command line leaves nothing behind.
    QTemporaryDir here;
    // The child inherits the working directory, so whatever it might create lands in the empty
    // temporary folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(here.path());
    const Run r = run(programPath(program), args);
    // Restored before any check, because a failing QCOMPARE returns at once and would leave the
    // test running in a folder that is about to be removed.
    QDir::setCurrent(before);
    QCOMPARE(r.status, status);
    if (status == 0) {
        // Only containment is checked, so the help text can say more than its first line.
        QVERIFY2(r.out.contains(said), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    } else {
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Every refusal must end by pointing to the program's own --help.
        QVERIFY2(r.err.contains(QStringLiteral("Try '%1 --help'.").arg(program)), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        // An empty folder shows that a refused command line created no file or folder at all.
        QVERIFY(QDir(here.path()).isEmpty());
    }
}

// No QApplication is needed here: the programs under test run as separate processes.
QTEST_GUILESS_MAIN(TestArguments)
#include "tst_arguments.moc"
