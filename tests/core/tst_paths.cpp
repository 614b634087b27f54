// Where the files that come with the program are found: the order of the places searched (the
// folder a development run names, build tree, installed tree, XDG data directories — never the
// current directory), which copy wins when several exist, and the error that names every place
// when none does; where services.ini is read and how the user's copy overrides the system's.
#include "core/Paths.h"
#include "core/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void foldersInOrder();
    void firstCopyWins_data();
    void firstCopyWins();
    void missingFileNamesEveryPlace();
    void folderOfTheSameNameIsNoFile();
    void processFoldersFollowTheProgram();
    void currentFolderIsNeverRead();
    void userServicesOverrideTheSystemsKeyByKey();

private:
    QString at(const QString& relative) const { return QDir::cleanPath(m_root->path() + QLatin1Char('/') + relative); }
    QStringList folders() const { return shippedFileFolders(at(QStringLiteral("usr/bin"))); }
    void write(const QString& relative, const QByteArray& bytes) const {
        QVERIFY(QDir().mkpath(QFileInfo(at(relative)).path()));
        QFile f(at(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_savedHome, m_savedDirs, m_savedDist, m_savedConfig;
    QString m_savedCurrent;
};

void TestPaths::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_savedHome = qgetenv("XDG_DATA_HOME");
    m_savedDirs = qgetenv("XDG_DATA_DIRS");
    m_savedDist = qgetenv("QM_DIST_DIR");
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
    m_savedCurrent = QDir::currentPath();
    qunsetenv("QM_DIST_DIR");
    qputenv("XDG_CONFIG_HOME", at(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", at(QStringLiteral("home/.local/share")).toUtf8());
    qputenv("XDG_DATA_DIRS", (at(QStringLiteral("xdg1")) + QLatin1Char(':') + at(QStringLiteral("xdg2"))).toUtf8());
}

void TestPaths::cleanup() {
    qputenv("XDG_DATA_HOME", m_savedHome);
    qputenv("XDG_DATA_DIRS", m_savedDirs);
    qputenv("QM_DIST_DIR", m_savedDist);
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
    QDir::setCurrent(m_savedCurrent);
    m_root.reset();
}

void TestPaths::foldersInOrder() {
    QCOMPARE(folders(), (QStringList{at(QStringLiteral("usr/bin/dist")), at(QStringLiteral("usr/share/quillmarsh")),
                                     at(QStringLiteral("home/.local/share/quillmarsh")), at(QStringLiteral("xdg1/quillmarsh")),
                                     at(QStringLiteral("xdg2/quillmarsh"))}));
    // Without a program folder only the data directories remain.
    QCOMPARE(shippedFileFolders(QString()).size(), 3);
    // A development or test run names its own folder: it comes first.
    qputenv("QM_DIST_DIR", at(QStringLiteral("dev")).toUtf8());
    QCOMPARE(folders().first(), at(QStringLiteral("dev")));
}

void TestPaths::firstCopyWins_data() {
    QTest::addColumn<QStringList>("copies");   // folders holding a copy, each copy's text is its folder
    QTest::addColumn<QString>("winner");
    const QString dist = QStringLiteral("usr/bin/dist"),
                  share = QStringLiteral("usr/share/quillmarsh"), home = QStringLiteral("home/.local/share/quillmarsh"),
                  xdg1 = QStringLiteral("xdg1/quillmarsh"), xdg2 = QStringLiteral("xdg2/quillmarsh");
    QTest::newRow("everywhere: build tree") << QStringList{dist, share, home, xdg1, xdg2} << dist;
    QTest::newRow("build tree before installed tree") << QStringList{dist, share, xdg2} << dist;
    QTest::newRow("installed tree before data directories") << QStringList{share, home, xdg1} << share;
    QTest::newRow("user's data directory before the system's") << QStringList{xdg2, home} << home;
    QTest::newRow("system data directories in their order") << QStringList{xdg2, xdg1} << xdg1;
    QTest::newRow("only the last place") << QStringList{xdg2} << xdg2;
}

void TestPaths::firstCopyWins() {
    QFETCH(QStringList, copies);
    QFETCH(QString, winner);
    for (const QString& folder : copies) {
        QVERIFY(QDir().mkpath(at(folder)));
        QFile f(at(folder + QStringLiteral("/fcc.sql")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(folder.toUtf8());
    }
    const QString found = findShippedFile(QStringLiteral("fcc.sql"), folders());
    QCOMPARE(found, at(winner + QStringLiteral("/fcc.sql")));
}

void TestPaths::missingFileNamesEveryPlace() {
    QVERIFY(QDir().mkpath(at(QStringLiteral("usr/share/quillmarsh"))));
    const QStringList places = folders();
    try {
        findShippedFile(QStringLiteral("postal_update.csv"), places);
        QFAIL("a missing shipped file must fail");
    } catch (const std::runtime_error& e) {
        const QString msg = QString::fromUtf8(e.what());
        QVERIFY2(msg.contains(QStringLiteral("\"postal_update.csv\"")), qPrintable(msg));
        for (const QString& place : places)
            QVERIFY2(msg.contains(place), qPrintable(msg + QStringLiteral(" lacks ") + place));
    }
}

void TestPaths::folderOfTheSameNameIsNoFile() {
    QVERIFY(QDir().mkpath(at(QStringLiteral("usr/bin/dist/services.ini"))));
    QVERIFY(QDir().mkpath(at(QStringLiteral("usr/share/quillmarsh"))));
    QFile f(at(QStringLiteral("usr/share/quillmarsh/services.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(findShippedFile(QStringLiteral("services.ini"), folders()), f.fileName());
}

void TestPaths::processFoldersFollowTheProgram() {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList places = shippedFileFolders();
    QVERIFY(places.contains(QDir::cleanPath(programDir + QStringLiteral("/dist"))));
    QVERIFY(places.contains(QDir::cleanPath(programDir + QStringLiteral("/../share/quillmarsh"))));
    QVERIFY(places.contains(at(QStringLiteral("xdg2/quillmarsh"))));
}

void TestPaths::currentFolderIsNeverRead() {
    // A stray fcc.sql where the user happens to start the program is not the program's.
    write(QStringLiteral("work/fcc.sql"), "drop table FCC_EN;");
    QVERIFY(QDir::setCurrent(at(QStringLiteral("work"))));
    QVERIFY(!shippedFileFolders().contains(at(QStringLiteral("work"))));
    try {
        const QString found = findShippedFile(QStringLiteral("fcc.sql"));
        QVERIFY2(found != at(QStringLiteral("work/fcc.sql")), qPrintable(found));
    } catch (const std::runtime_error&) {
        // Not found anywhere else in this test's tree: refused, never taken from the current folder.
    }
    qputenv("QM_DIST_DIR", m_savedDist);
    if (!m_savedDist.isEmpty())
        QCOMPARE(QFileInfo(findShippedFile(QStringLiteral("fcc.sql"))).path(), QDir::cleanPath(QString::fromLocal8Bit(m_savedDist)));
}

void TestPaths::userServicesOverrideTheSystemsKeyByKey() {
    // An installed tree under a root of its own: usr/bin/quillmarsh and etc/quillmarsh/services.ini.
    const QString program = at(QStringLiteral("usr/bin"));
    QCOMPARE(systemServicesFile(program), at(QStringLiteral("etc/quillmarsh/services.ini")));
    QCOMPARE(systemServicesFile(QStringLiteral("/usr/bin")), QStringLiteral("/etc/quillmarsh/services.ini"));
    QCOMPARE(systemServicesFile(QStringLiteral("/opt/qm/bin")), QStringLiteral("/opt/qm/etc/quillmarsh/services.ini"));
    write(QStringLiteral("usr/share/quillmarsh/services.ini"), "[Services]\nFccDataServer=http://127.0.0.1:9/shipped\n");
    write(QStringLiteral("etc/quillmarsh/services.ini"),
          "[Services]\nFccDataServer=http://127.0.0.1:9/system\nUlsSite=http://127.0.0.1:9/uls-system\nStaticMapKey=site-key\n");
    QString notice;
    ServiceConfig c = loadServiceConfigFor(program, &notice);
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    QCOMPARE(c.FccDataServer, QStringLiteral("http://127.0.0.1:9/system"));
    QCOMPARE(c.StaticMapKey, QStringLiteral("site-key"));
    QCOMPARE(userServicesFile(), at(QStringLiteral("home/.config/quillmarsh/services.ini")));
    write(QStringLiteral("home/.config/quillmarsh/services.ini"), "[Services]\nStaticMapKey=my-own-key\n");
    c = loadServiceConfigFor(program);
    QCOMPARE(c.StaticMapKey, QStringLiteral("my-own-key"));
    QCOMPARE(c.FccDataServer, QStringLiteral("http://127.0.0.1:9/system"));   // the keys the user left out stay the system's
    QCOMPARE(c.UlsSite, QStringLiteral("http://127.0.0.1:9/uls-system"));
    QCOMPARE(c.QrzSite, ServiceConfig().QrzSite);                         // and what neither names, built in
    // Without /etc's copy the shipped one stands in (a tree installed without its configuration).
    QVERIFY(QFile::remove(at(QStringLiteral("etc/quillmarsh/services.ini"))));
    QCOMPARE(loadServiceConfigFor(program).FccDataServer, QStringLiteral("http://127.0.0.1:9/shipped"));
    QCOMPARE(loadServiceConfigFor(program).StaticMapKey, QStringLiteral("my-own-key"));
    // Without either: the built-in servers, told, and still the user's own keys.
    QVERIFY(QFile::remove(at(QStringLiteral("usr/share/quillmarsh/services.ini"))));
    c = loadServiceConfigFor(program, &notice);
    QVERIFY2(notice.startsWith(QStringLiteral("services.ini was not found")), qPrintable(notice));
    QCOMPARE(c.FccDataServer, ServiceConfig().FccDataServer);
    QCOMPARE(c.StaticMapKey, QStringLiteral("my-own-key"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
