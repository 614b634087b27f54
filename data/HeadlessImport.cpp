/*
 * Runs the import tool's three modes against a data folder, writing report lines to `out` and
 * problems to `err`, and returning 0, 1 or 2. A full import opens both databases and lets
 * `runCheckDatabases` hand each needed job to a callback that runs an `ImportEngine` on this
 * thread and prints its line. A daily import turns folders into archives, unpacks each into a
 * temporary folder and applies them to the licence database. An update leaves the work to
 * `runLicenceUpdate`. Each mode holds the folder's `UpdateLock` while it writes, and ends by
 * building Quick Find's index when it is missing.
 */
#include "data/HeadlessImport.h"
#include "core/DataFolder.h"

#include "core/Database.h"
#include "core/SchemaCheck.h"
#include "core/ZipCodes.h"
#include "data/DailyChanges.h"
#include "data/ImportEngine.h"
#include "data/RecordParsers.h"
#include "data/ImportReport.h"
#include "data/LicenceUpdater.h"
#include "data/UpdateLock.h"
#include "data/QuickFindIndex.h"
#include "data/TableIndexes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>

// The time is printed with two decimals, so 1.234 seconds shows as "1.23 s"; the kind's name is
// padded to seven characters so the columns line up.
QString importReportLine(const ImportResult& r) {
    QString line = QStringLiteral("%1  %2  lines %3  rows %4  skipped %5  %6 s")
                       .arg(dataTypeName(r.kind).leftJustified(7), r.file)
                       .arg(r.lines)
                       .arg(r.rows)
                       .arg(r.skipped)
                       .arg(r.seconds, 0, 'f', 2);
    if (!r.ok)
        line += QStringLiteral("  FAILED%1: %2")
                    .arg(r.errorLine > 0 ? QStringLiteral(" at line %1").arg(r.errorLine) : QString(), r.error);
    return line;
}

namespace {

// Quick Find's index after a load: the data is in place first, the index follows (half a minute
// for the national data). Told as one line, like a load, when it was built.
void buildQuickFind(Database& condb, QTextStream& out, bool quiet) {
    // A first load that failed leaves nothing to index; its failure is told already.
    if (quickfind::isReady(condb) || !quickfind::sourceTablesExist(condb))
        return;
    // Times the index build alone, apart from the loads before it.
    QElapsedTimer timer;
    timer.start();
    JobControl control;
    // A fresh JobControl that no one cancels, so the build runs to its end.
    const qint64 rows = quickfind::buildMissing(condb, control);
    // With `quiet` the index is still built; only its report line is left out.
    if (!quiet)
        out << QStringLiteral("INDEX    Quick Find  rows %1  %2 s")
                   .arg(rows)
                   .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 2)
            << '\n';
}

// A folder of downloaded daily archives stands for the archives in it; a folder holding one day's
// record files is that day.
QStringList dailyInputFiles(const QStringList& inputs) {
    QStringList files;
    for (const QString& input : inputs) {
        const QDir dir(input);
        // A folder counts as a set of archives only when it has no "counts" file; a folder with
        // one is taken as an extracted day and passed on whole.
        if (QFileInfo(input).isDir() && !QFileInfo::exists(dir.filePath(QStringLiteral("counts")))) {
            // Sorted by name, so the archives are prepared and applied in name order.
            const QStringList archives = dir.entryList({QStringLiteral("l_am_*.zip"), QStringLiteral("l_gm_*.zip")}, QDir::Files, QDir::Name);
            // A folder with neither a "counts" file nor matching archives falls through and is
            // passed on whole, for prepareDailyInput to judge.
            if (!archives.isEmpty()) {
                for (const QString& a : archives)
                    files << dir.filePath(a);
                continue;
            }
        }
        files << input;
    }
    return files;
}

} // namespace

int runHeadlessImport(const QString& dataDir, QTextStream& out, QTextStream& err) {
    const QFileInfo dir(dataDir);
    if (!dir.isDir()) {
        err << "quillmarsh-import: \"" << dataDir << "\" is not a folder\n";
        return 2;
    }
    // The absolute path with a trailing slash, the form that DataFolder and the lock are given
    // throughout.
    const QString base = QDir(dir.absoluteFilePath()).absolutePath() + QLatin1Char('/');
    UpdateLock lock;
    QString locked;
    // On refusal `locked` holds the reason, and nothing has been opened or changed yet.
    if (!lock.tryLock(base, &locked)) {
        err << "quillmarsh-import: " << locked << "; nothing was changed\n";
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    ImportReport report;
    try {
        Database condb, zipdb;
        condb.open(DataFolder(base).licenceDatabase());
        zipdb.open(DataFolder(base).zipDatabase());
        SchemaCheckPaths paths;
        paths.appDataPath = base;
        // Each job runs to its end before the next one; both streams are flushed after each
        // report, so a script watching the output sees every import as it finishes.
        runCheckDatabases(condb, zipdb, paths, [&](const ImportJob& job) {
            ImportEngine engine(job);
            const ImportResult r = engine.run();
            report.add(r);
            out << importReportLine(r) << '\n';
            // The report line goes to `out`; the notes on skips and mends go, indented, to `err`.
            for (const QString& note : r.noteLines())
                err << "  " << note << '\n';
            out.flush();
            err.flush();
        });
        // Indexes left for a load that did not come (a crash between the amateur and GMRS files).
        settlePendingIndexes(condb);
        buildQuickFind(condb, out, false);
    } catch (const DatabaseError& e) {
        err << "quillmarsh-import: " << e.reason() << '\n';
        return 2;
    } catch (const std::exception& e) {
        err << "quillmarsh-import: " << QString::fromUtf8(e.what()) << '\n';
        return 2;
    }
    // The total sums the counts of every import and times the whole run; the FAILED suffix appears
    // only when at least one import failed.
    out << QStringLiteral("total    %1 imports  lines %2  rows %3  skipped %4  %5 s%6")
               .arg(report.results.size())
               .arg(report.lines())
               .arg(report.rows())
               .arg(report.skipped())
               .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 2)
               .arg(report.failures() ? QStringLiteral("  %1 FAILED").arg(report.failures()) : QString())
        << '\n';
    out.flush();
    // 1 when any import failed, even if the others succeeded.
    return report.failures() ? 1 : 0;
}

int runHeadlessDailyImport(const QString& dataDir, const QStringList& inputs, QTextStream& out, QTextStream& err) {
    const QFileInfo dir(dataDir);
    // The path is worked out before the folder is checked, because the check needs the licence
    // database's path.
    const QString base = QDir(dir.absoluteFilePath()).absolutePath() + QLatin1Char('/');
    const QString licences = DataFolder(base).licenceDatabase();
    // A missing folder and a missing database file get the same message.
    if (!dir.isDir() || !QFileInfo(licences).isFile()) {
        err << "quillmarsh-import: \"" << dataDir << "\" holds no licence database; load the weekly data first\n";
        return 2;
    }
    UpdateLock lock;
    QString locked;
    if (!lock.tryLock(base, &locked)) {
        err << "quillmarsh-import: " << locked << "; nothing was changed\n";
        return 2;
    }
    // Leftovers of an earlier run are removed only after the lock is held.
    removeUpdateLeftovers(base);
    QString workProblem;
    const std::unique_ptr<QTemporaryDir> work = makeUpdateWorkFolder(base, &workProblem);
    if (!work) {
        err << "quillmarsh-import: no temporary folder for unpacking: " << workProblem << '\n';
        return 2;
    }
    try {
        Database condb;
        condb.open(licences);
        // A missing FCC_EN table is taken to mean the weekly data was never loaded.
        if (!condb.tableExists(QStringLiteral("FCC_EN"))) {
            err << "quillmarsh-import: " << licences << " holds no licence tables; load the weekly data first\n";
            return 2;
        }
        // The county table stays empty when the postal database or its zip table is missing; the
        // daily changes are applied all the same.
        CountyTable counties;
        if (QFileInfo(DataFolder(base).zipDatabase()).isFile()) {
            Database zipdb;
            zipdb.openReadOnly(DataFolder(base).zipDatabase());
            if (zipTableExists(zipdb))
                counties.load(zipdb);
        }
        QList<DailyInput> prepared;
        for (const QString& input : dailyInputFiles(inputs))
            prepared << prepareDailyInput(input, work->path());
        const DailyRunReport report = applyDailyInputs(condb, counties, prepared);
        for (const QString& line : report.summary)
            out << line << '\n';
        // An empty summary means every input was refused; the wording is singular when exactly one
        // input was prepared.
        if (report.summary.isEmpty())
            out << (prepared.size() == 1 ? "The archive given was refused; nothing was changed.\n"
                                         : "Every archive given was refused; nothing was changed.\n");
        if (!report.lines.isEmpty())
            out << '\n';
        for (const QString& line : report.lines)
            out << line << '\n';
        const QString standing = licenceDataText(condb);
        if (!standing.isEmpty())
            out << standing << '\n';
        out.flush();
        // The database error is checked after the report is printed, so what was applied is still
        // shown; the error outranks any refusal and gives 2.
        if (!report.databaseError.isEmpty()) {
            err << "quillmarsh-import: " << report.databaseError << '\n';
            return 2;
        }
        return report.refused ? 1 : 0;
    } catch (const DatabaseError& e) {
        err << "quillmarsh-import: " << e.reason() << '\n';
    } catch (const std::exception& e) {
        err << "quillmarsh-import: " << QString::fromUtf8(e.what()) << '\n';
    }
    // Reached only after one of the catches above.
    return 2;
}

int runHeadlessUpdate(const QString& dataDir, const ServiceConfig& services, bool quiet, QTextStream& out, QTextStream& err) {
    // The timer's first run meets no folder yet and makes it; a file of that name is not taken over.
    if (const QFileInfo dir(dataDir); dir.exists() && !dir.isDir()) {
        err << "quillmarsh-import: \"" << dataDir << "\" is not a folder\n";
        return 2;
    }
    // mkpath creates any missing parent folders too.
    if (!QFileInfo(dataDir).isDir() && !QDir().mkpath(dataDir)) {
        err << "quillmarsh-import: the data folder \"" << dataDir << "\" cannot be created\n";
        return 2;
    }
    UpdaterOptions options;
    options.dataFolder = dataDir;
    options.services = services;
    JobControl control;
    UpdaterReport report;
    try {
        report = runLicenceUpdate(options, control);
    } catch (const DatabaseError& e) {
        err << "quillmarsh-import: the licence database of " << dataDir << " cannot be used: " << e.reason() << '\n';
        return 2;
    } catch (const std::exception& e) {
        err << "quillmarsh-import: " << QString::fromUtf8(e.what()) << '\n';
        return 2;
    }
    const int status = report.exitStatus();
    // Status 2 goes to `err` with the tool's prefix; `quiet` silences only a run that ended with
    // 0.
    QTextStream& to = status == 2 ? err : out;
    if (!quiet || status != 0) {
        if (status == 2)
            to << "quillmarsh-import: ";
        to << report.text() << '\n';
    }
    to.flush();
    // The updater has let the folder go; the index is built under the folder's lock as well.
    if (status != 2) {
        UpdateLock lock;
        const QString file = DataFolder(dataDir).licenceDatabase();
        try {
            if (QFileInfo(file).isFile() && lock.tryLock(dataDir)) {
                Database condb;
                condb.open(file);
                buildQuickFind(condb, out, quiet);
            }
        } catch (const std::exception& e) {
            err << "quillmarsh-import: Quick Find's index could not be built: " << QString::fromUtf8(e.what()) << '\n';
        }
    }
    out.flush();
    // The updater's status is returned unchanged; an index failure is reported but never changes
    // it.
    return status;
}
