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
        QProcess tool;
        tool.setWorkingDirectory(cwd.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), cwd.path());
        tool.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        tool.start(args[1], {QStringLiteral("--update"), QStringLiteral("--quiet"), args[2]});
        // The server answers from this thread's event loop.
        QEventLoop loop;
        QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (tool.exitCode() != 0) {
            err << "run " << run << " exited " << tool.exitCode() << ": " << tool.readAllStandardOutput() << tool.readAllStandardError();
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
