/*
 * Records one run's imports: runOrNoteMissing either notes a missing source file or calls the
 * runner and appends its result, and the lists and totals are worked out from `results` again on
 * each call.
 */
#include "data/ImportReport.h"

#include <QDir>
#include <QFileInfo>

void ImportReport::runOrNoteMissing(const ImportJob& job, const ImportRunner& runner) {
    if (!QFileInfo::exists(job.sourceFile)) {
        missing << QDir::toNativeSeparators(job.sourceFile);
        return;
    }
    add(runner(job));
}

QStringList ImportReport::failedFiles() const {
    QStringList out;
    // A failure with no error text gives just the file, as in "a.zip"; with error text it gives
    // "a.zip (bad header)".
    for (const ImportResult& r : results)
        if (!r.ok)
            out << (r.error.isEmpty() ? QDir::toNativeSeparators(r.file) : QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(r.file), r.error));
    return out;
}

QStringList ImportReport::skippedTexts() const {
    QStringList out;
    for (const ImportResult& r : results)
        if (r.ok && r.hasNotes())
            out << r.skippedText();
    return out;
}

qint64 ImportReport::lines() const { return total(&ImportResult::lines); }
qint64 ImportReport::rows() const { return total(&ImportResult::rows); }
qint64 ImportReport::skipped() const { return total(&ImportResult::skipped); }

// One loop sums whichever field the member pointer picks. An empty report gives 0.
qint64 ImportReport::total(qint64 ImportResult::*figure) const {
    qint64 n = 0;
    for (const ImportResult& r : results)
        n += r.*figure;
    return n;
}
