// Quick Find on a filled licence database: builds the index when it is missing (time, growth of
// the file, peak memory), then types 1,000 texts as a user types them — call signs, surnames,
// first and last names, cities, zip and postal codes, streets, mixed — one character at a time,
// and times each from the text change to the model holding the first 500 rows in order, and to
// the exact count. The queries run as the window runs them: on the runner's worker, the answer
// told on this thread. Each text waits for its answer, so these are the times of one keystroke.
//   usage: bench_quickfind FCCdata.db
#include "bench/FixedShuffle.h"
#include "bench/Percentile.h"
#include "core/Database.h"
#include "data/QuickFindIndex.h"
#include "search/QuickFindRunner.h"
#include "ui/ResultModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

#include <sys/resource.h>

namespace {

QTextStream out(stdout);

// Lower-case text of the first `n` characters of each word, as typed.
QString typedPrefix(const QString& value, int n) { return value.left(n).toLower(); }

QStringList sampleTexts(Database& db) {
    QStringList bases;
    Statement us(db, QStringLiteral("select call_sign, first_name, last_name, city, zip_code, street_address, state"
                                    " from FCC_EN where rowid % 997 = 0 and last_name <> '' limit 400"));
    int i = 0;
    while (us.step()) {
        const QString call = us.text(0), first = us.text(1), last = us.text(2), city = us.text(3), zip = us.text(4),
                      street = us.text(5);
        switch (i++ % 8) {
        case 0: bases << call; break;
        case 1: bases << last; break;
        case 2: bases << typedPrefix(first, 3) + QLatin1Char(' ') + last; break;
        case 3: bases << last + QLatin1Char(' ') + typedPrefix(city, 4); break;
        case 4: bases << zip.left(5); break;
        case 5: bases << street.section(QLatin1Char(' '), 1, 2); break;
        case 6: bases << call.left(3) + QLatin1Char(' ') + typedPrefix(last, 4); break;
        default: bases << city + QLatin1Char(' ') + us.text(6); break;
        }
    }
    Statement ca(db, QStringLiteral("select callsign, surname, city, postal_code from canada where rowid % 211 = 0 and surname <> '' limit 60"));
    while (ca.step())
        bases << (i++ % 2 ? ca.text(0) : ca.text(1) + QLatin1Char(' ') + ca.text(3).left(3));
    fixedShuffle(bases);
    // Each base typed one character at a time: every state of the box is a text asked.
    QStringList texts;
    for (const QString& b : std::as_const(bases)) {
        for (int n = 1; n <= b.size() && texts.size() < 1000; ++n)
            if (!b.at(n - 1).isSpace())
                texts << b.left(n);
        if (texts.size() >= 1000)
            break;
    }
    return texts;
}

long peakKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_quickfind FCCdata.db\n";
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    {
        Database db;
        db.open(file);
        if (!quickfind::isReady(db)) {
            const qint64 before = QFileInfo(file).size();
            JobControl control;
            QElapsedTimer t;
            t.start();
            quickfind::buildMissing(db, control);
            const double seconds = double(t.elapsed()) / 1000;
            const qint64 after = QFileInfo(file).size();
            out << "index build: " << seconds << " s, file " << before / 1048576 << " MB -> " << after / 1048576 << " MB (+"
                << QString::number(100.0 * double(after - before) / double(before), 'f', 1) << " %), peak memory "
                << peakKb() / 1024 << " MB\n";
        } else {
            out << "index present: not built\n";
        }
    }
    QStringList texts;
    {
        Database db;
        db.openReadOnly(file);
        texts = sampleTexts(db);
    }
    QuickFindRunner runner(file);
    ResultModel model;
    QEventLoop loop;
    QElapsedTimer timer;
    double rowsMs = 0, countMs = 0;
    qint64 shown = 0, counted = 0;
    QObject::connect(&runner, &QuickFindRunner::rowsFound, [&](const QString&, std::shared_ptr<ResultTable> rows, bool) {
        shown = rows->rowCount();
        model.setTable(std::move(*rows));
        rowsMs = double(timer.nsecsElapsed()) / 1e6;
    });
    QObject::connect(&runner, &QuickFindRunner::countFound, [&](const QString&, qint64 count) {
        counted = count;
        countMs = double(timer.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    QObject::connect(&runner, &QuickFindRunner::failed, [&](const QString& text, const QString& message) {
        out << "failed on \"" << text << "\": " << message << "\n";
        loop.quit();
    });
    // The first text opens the connection and warms the cache: not counted.
    timer.start();
    runner.find(texts.first());
    loop.exec();
    std::vector<double> rowTimes, countTimes;
    qint64 full = 0;
    QString slowest;
    for (const QString& text : std::as_const(texts)) {
        timer.start();
        runner.find(text);
        loop.exec();
        rowTimes.push_back(rowsMs);
        countTimes.push_back(countMs);
        if (rowsMs >= *std::max_element(rowTimes.begin(), rowTimes.end()))
            slowest = text;
        full += shown == 500 ? 1 : 0;
        (void)counted;
    }
    out << texts.size() << " typed texts (" << full << " with 500 rows shown)\n";
    out << "rows:  p50 " << percentile(rowTimes, 0.5) << " ms, p95 " << percentile(rowTimes, 0.95) << " ms, max "
        << percentile(rowTimes, 1.0) << " ms (\"" << slowest << "\")\n";
    out << "count: p50 " << percentile(countTimes, 0.5) << " ms, p95 " << percentile(countTimes, 0.95) << " ms, max "
        << percentile(countTimes, 1.0) << " ms\n";
    out << "peak memory " << peakKb() / 1024 << " MB\n";
    return 0;
}
