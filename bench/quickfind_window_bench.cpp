// Quick Find's window on a filled licence database: a few texts typed one key at a time, each key
// timed from the key press to the grid's model holding the new rows (and to the exact count).
// Run under Xvfb or offscreen.   usage: bench_quickfind_window FCCdata.db
#include "bench/Percentile.h"
#include "search/QuickFindRunner.h"
#include "search/TQuickFind.h"
#include "ui/ErrorApplication.h"
#include "ui/ResultModel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

int main(int argc, char** argv) {
    QmApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_quickfind_window FCCdata.db\n";
        return 2;
    }
    TQuickFind window(QString::fromLocal8Bit(argv[1]), nullptr);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("edtFind"));
    QElapsedTimer timer;
    double rowsMs = -1, countMs = -1;
    QString asked;
    // Connected after the window's own slots: when these run, the window has shown the answer.
    QString trouble;
    QObject::connect(&window.runner(), &QuickFindRunner::rowsFound, [&](const QString& text, const std::shared_ptr<ResultTable>&, bool ready) {
        if (!ready)
            trouble = QStringLiteral("the index is not ready in this file (quillmarsh-import builds it)");
        if (text == asked)
            rowsMs = double(timer.nsecsElapsed()) / 1e6;
    });
    QObject::connect(&window.runner(), &QuickFindRunner::failed, [&](const QString&, const QString& message) { trouble = message; });
    QObject::connect(&window.runner(), &QuickFindRunner::countFound, [&](const QString& text) {
        if (text == asked)
            countMs = double(timer.nsecsElapsed()) / 1e6;
    });
    std::vector<double> rows, counts;
    // The first text warms the connection: not counted.
    asked = QStringLiteral("w");
    // Started before the first key too: an invalid timer reads -1, and the answer would never count.
    timer.start();
    QTest::keyClick(box, 'w');
    if (!QTest::qWaitFor([&] { return countMs >= 0 || !trouble.isEmpty(); }, 5000) || !trouble.isEmpty()) {
        out << "no answer to the first key: " << (trouble.isEmpty() ? QStringLiteral("none within 5 s") : trouble) << "\n";
        return 1;
    }
    for (const QString& text : {QStringLiteral("smith tuc"), QStringLiteral("kd7"), QStringLiteral("85719"), QStringLiteral("jo smi tuc"),
                                QStringLiteral("maple dr"), QStringLiteral("ve3"), QStringLiteral("garcia san")}) {
        box->clear();
        QString line = text + QStringLiteral(":");
        for (QChar c : text) {
            asked = box->text() + c;
            rowsMs = countMs = -1;
            timer.start();
            QTest::keyClick(box, c.toLatin1());
            if (!QTest::qWaitFor([&] { return countMs >= 0 || (rowsMs >= 0 && asked.trimmed() != asked); }, 5000)) {
                out << "no answer to \"" << asked << "\" within 5 s\n";
                return 1;
            }
            if (asked.trimmed() == asked) {
                rows.push_back(rowsMs);
                counts.push_back(countMs);
                line += QStringLiteral(" %1").arg(rowsMs, 0, 'f', 1);
            }
        }
        out << line << " ms  (" << window.findChild<QLabel*>(QStringLiteral("lblCount"))->text() << ")\n";
    }
    out << rows.size() << " keys: rows p50 " << percentile(rows, 0.5) << " ms, p95 " << percentile(rows, 0.95) << " ms, max "
        << percentile(rows, 1.0) << " ms; count p50 " << percentile(counts, 0.5) << " ms, max " << percentile(counts, 1.0) << " ms\n";
    return 0;
}
