// quillmarsh-import --update end to end against a server on 127.0.0.1 that answers conditional
// requests: the first run (the days a data folder lacks), then runs with nothing new, each a whole
// process as the timer starts it. The server publishes SAMPLE_DIR's archives as make-sample-data
// wrote them (daily/l_am_*.zip, l_gm_*.zip, l_amat.zip, l_gmrs.zip, amateur.zip).
// usage: bench_update IMPORT_TOOL DATA_DIR SAMPLE_DIR [RUNS]
//   DATA_DIR holds the weekly load of SAMPLE_DIR (quillmarsh-import SAMPLE_DIR, then copy
//   FCCdata.db, postal.db and the three archives); it is changed by the first run.
#include "Percentile.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        err << "usage: bench_update IMPORT_TOOL DATA_DIR SAMPLE_DIR [RUNS]\n";
        return 2;
    }
    const int runs = args.size() > 4 ? args[4].toInt() : 10;
    // The tool runs in a folder of its own: a path given relative to here would not be found there.
    const QString tool = QFileInfo(args[1]).absoluteFilePath();
    const QString dataDir = QFileInfo(args[2]).absoluteFilePath();
    const QString sample = args[3] + QLatin1Char('/');
    TestHttpServer server;
    auto publish = [&](const QByteArray& path, const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        Route r = Route::answer(200, "OK", f.readAll());
        r.lastModified = QDateTime(QDate(2026, 4, 12), QTime(9, 0), QTimeZone::utc());
        r.etag = '"' + QByteArray::number(qHash(r.body), 16) + '"';
        r.pieces = 1;
        r.pauseMs = 0;
        server.route(path, r);
    };
    // Days not published get a 404 page sent whole, as a real server sends it (the test server's
    // default trickles it in four pieces 15 ms apart, which the downloader waits for).
    Route missing = Route::answer(404, "Not Found", "<html>no such page</html>");
    missing.pieces = 1;
    missing.pauseMs = 0;
    server.fallback(missing);
    for (const QString& name : QDir(sample + QStringLiteral("daily")).entryList({QStringLiteral("l_*.zip")}))
        publish("/download/pub/uls/daily/" + name.toLatin1(), sample + QStringLiteral("daily/") + name);
    publish("/download/pub/uls/complete/l_amat.zip", sample + QStringLiteral("l_amat.zip"));
    publish("/download/pub/uls/complete/l_gmrs.zip", sample + QStringLiteral("l_gmrs.zip"));
    publish("/datafiles/amateur.zip", sample + QStringLiteral("amateur.zip"));

    // The servers are named where a user would override them: $XDG_CONFIG_HOME/quillmarsh/.
    QTemporaryDir cwd;
    QDir(cwd.path()).mkpath(QStringLiteral("quillmarsh"));
    QFile ini(cwd.filePath(QStringLiteral("quillmarsh/services.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 2;
    ini.write("[Services]\nFccDataServer=" + server.base().toLatin1() + "\nCanadaDataServer=" + server.base().toLatin1() + "\n");
    ini.close();

    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QProcess process;
        process.setWorkingDirectory(cwd.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), cwd.path());
        process.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        // The server answers from this thread's event loop; a tool that never starts ends it too.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        process.start(tool, {QStringLiteral("--update"), QStringLiteral("--quiet"), dataDir});
        if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
            loop.exec();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (process.error() == QProcess::FailedToStart) {
            err << "cannot start " << tool << ": " << process.errorString() << "\n";
            return 2;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            err << "run " << run << " exited " << process.exitCode() << ": " << process.readAllStandardOutput() << process.readAllStandardError();
            return 1;
        }
        if (run == 0)
            out << "first run (applies what is new): " << ms << " ms\n";
        else
            times.push_back(ms);
    }
    out << "nothing new, " << runs << " runs, whole process: median " << percentile(times, 0.5) << " ms, max "
        << percentile(times, 1.0) << " ms; archive bodies sent in all: " << server.bodiesSent() << ", 304 answers: "
        << server.notModifiedSent() << "\n";
    return 0;
}
