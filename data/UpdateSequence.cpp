/*
 * Runs one update as a sequence of steps: each planned archive in turn is downloaded through the
 * injected step, unpacked on an ExtractThread, and the sequence resumes from the event loop once
 * unpacking ends. m_next indexes the archive in hand, and m_running keeps a second start and a
 * second finished signal out. In StartUp mode, archives whose marker file exists are passed over
 * and a failed archive is only recorded; in other modes the first failure stops everything. After
 * the last archive, UpdateData mode builds a fresh database beside the one in use, checks it
 * against that one and swaps it in. The free functions turn row counts and failures into
 * sentences.
 */
#include "data/UpdateSequence.h"

#include "core/DatabaseSwap.h"
#include "core/Paths.h"
#include "core/SchemaCheck.h"
#include "core/SourceRecord.h"
#include "core/ZipCodes.h"
#include "data/ArchiveExtract.h"
#include "data/ArchiveUnpack.h"
#include "data/TableIndexes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

// What a person reads of an error: a database error in SQLite's words, without its statement.
QString errorInWords(const std::exception& e) {
    // A DatabaseError gives its reason(); any other exception gives what(), read as UTF-8.
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e))
        return db->reason();
    return QString::fromUtf8(e.what());
}

// Thrown from the import step to end the database check at the first source that did not go in.
struct ImportsStopped {};

// Each of these must hold rows after a build in which every import ran.
const char* const kLicenceTables[] = {"canada", "FCC_AM", "FCC_HD", "FCC_EN"};

// A closed database or an absent table counts as zero rows and is not queried.
qint64 rowsIn(Database& db, const QString& table) {
    if (!db.isOpen() || !db.tableExists(table))
        return 0;
    return db.scalar(QStringLiteral("select count(1) from %1").arg(table)).toLongLong();
}

// ZIP has no archive and gets an empty name; the amateur kinds leave the switch and get
// l_amat.zip.
QString archiveOf(TDataType kind) {
    switch (kind) {
    case TDataType::CDN: return QStringLiteral("amateur.zip");
    case TDataType::GMRS_EN:
    case TDataType::GMRS_HD:
    case TDataType::GMRS_AM: return QStringLiteral("l_gmrs.zip");
    case TDataType::ZIP: return QString();
    case TDataType::AMT_EN:
    case TDataType::AMT_HD:
    case TDataType::AMT_AM: break;
    }
    return QStringLiteral("l_amat.zip");
}

QString rowsText(qint64 n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

} // namespace

QString ArchiveSource::name() const { return QFileInfo(zipFile).fileName(); }

// The list order is the order the sequence handles the archives in. Each zip and folder lies
// directly under the app data path, and the marker file inside the folder is what StartUp mode
// checks to skip an archive.
QList<ArchiveSource> archiveSources(const QString& appDataPath, const ServiceConfig& services) {
    const QString base = withSlash(appDataPath);
    auto source = [&](ArchiveId id, const QString& url, const char* zip, const char* folder, const char* marker, const char* caption) {
        ArchiveSource a;
        a.id = id;
        a.url = url;
        a.zipFile = base + QLatin1String(zip);
        a.folder = base + QLatin1String(folder);
        a.marker = a.folder + QLatin1Char('/') + QLatin1String(marker);
        a.caption = QLatin1String(caption);
        return a;
    };
    return {source(ArchiveId::Canadian, services.canadianArchiveUrl(), "amateur.zip", "CADN", "amateur.txt", "Extracting Canadian Files"),
            source(ArchiveId::Amateur, services.amateurArchiveUrl(), "l_amat.zip", "AMAT", "counts", "Extracting Amatuer Files"),
            source(ArchiveId::Gmrs, services.gmrsArchiveUrl(), "l_gmrs.zip", "GMRS", "counts", "Extracting GMRS Files")};
}

DownloadOutcome DownloadOutcome::failed(const QString& why) {
    DownloadOutcome o(false);
    o.error = why;
    return o;
}

DownloadOutcome DownloadOutcome::cancelledByUser() {
    DownloadOutcome o(false);
    o.cancelled = true;
    return o;
}

// An unpacking error is already a sentence and is returned as it is; a download failure is told by
// the archive's file name.
QString ArchiveFailure::sentence() const {
    if (unpacking)
        return error;
    if (cancelled)
        return QStringLiteral("The download of %1 was cancelled.").arg(source.name());
    return QStringLiteral("The download of %1 failed.").arg(source.name());
}

// An empty error becomes a generic phrase, so each line of the fetch report has a reason.
QString ArchiveFailure::reason() const {
    if (cancelled)
        return QStringLiteral("the download was cancelled");
    if (error.isEmpty())
        return QStringLiteral("the download failed");
    return error;
}

// ---------------------------------------------------------------------------

UpdateSequence::UpdateSequence(Plan plan, UpdateSteps steps, QObject* parent)
    : QObject(parent), m_plan(std::move(plan)), m_steps(std::move(steps)) {
    // The database file starts as the one in use; a swap may replace it.
    m_outcome.mode = m_plan.mode;
    if (m_plan.licences)
        m_outcome.databaseFile = m_plan.licences->fileName();
}

UpdateSequence::~UpdateSequence() = default;

void UpdateSequence::start() {
    if (m_running)
        return;
    // m_next is reset, so a start after the end begins again at the first archive.
    m_running = true;
    m_next = 0;
    goOn();
}

void UpdateSequence::goOn() {
    // Called from the event loop after an unpacking: nothing may unwind through it.
    try {
        nextArchive();
    } catch (const std::exception& e) {
        if (!m_running)
            throw;   // from whoever heard the end, not from the sequence
        stop(errorInWords(e));
    }
}

void UpdateSequence::nextArchive() {
    while (m_next < m_plan.archives.size()) {
        const ArchiveSource& a = m_plan.archives.at(m_next);
        if (m_plan.mode == UpdateMode::StartUp && QFileInfo::exists(a.marker)) {
            ++m_next;
            continue;
        }
        // Without a download step, every archive fails with an empty error.
        const DownloadOutcome got = m_steps.download ? m_steps.download(a) : DownloadOutcome::failed(QString());
        if (!got.ok) {
            ArchiveFailure f;
            f.source = a;
            f.cancelled = got.cancelled;
            f.error = got.error;
            // m_next moves on before archiveFailed, so the loop's continue goes to the next
            // archive.
            ++m_next;
            if (archiveFailed(f))
                continue;
            return;
        }
        // The job gets only the marker's file name; the thread is a child of the sequence and is
        // deleted in archiveUnpacked.
        m_extract = new ExtractThread(UnpackJob{a.zipFile, a.folder, QFileInfo(a.marker).fileName()}, this);
        // The sequence goes on from the event loop, not inside the worker's own signal (the next
        // step opens modal windows, and the worker object goes away).
        connect(m_extract, &ExtractThread::finished, this, &UpdateSequence::archiveUnpacked, Qt::QueuedConnection);
        emit unpacking(a.caption);
        m_extract->start();
        return;   // goes on in archiveUnpacked
    }
    // Other modes only fetch and unpack.
    if (m_plan.mode == UpdateMode::UpdateData)
        buildAndSwap();
    else
        end();
}

void UpdateSequence::archiveUnpacked(const QString& error) {
    // The archive is taken by value while m_next still points at it, before the increment.
    const ArchiveSource a = m_plan.archives.at(m_next);
    delete std::exchange(m_extract, nullptr);   // its thread has ended
    ++m_next;
    // Emitted before the error is handled, so a listener hears of every unpacking's end.
    emit unpacked();
    if (!error.isEmpty()) {
        ArchiveFailure f;
        f.source = a;
        f.unpacking = true;
        f.error = error;
        // False means stop has already emitted finished, so nothing more may run.
        if (!archiveFailed(f))
            return;
    }
    goOn();
}

// Every failure is kept for the outcome; the return value says whether the loop goes on.
bool UpdateSequence::archiveFailed(const ArchiveFailure& failure) {
    m_outcome.archiveFailures << failure;
    // At start-up each archive stands alone; an update needs all three.
    if (m_plan.mode == UpdateMode::StartUp)
        return true;
    stop(failure.sentence());
    return false;
}

// For a database file "x.db" the build goes to "x.db.new" and the old file is kept as "x.db.bak".
void UpdateSequence::buildAndSwap() {
    Database& inUse = *m_plan.licences;
    const QString current = inUse.fileName();
    const QString fresh = current + QStringLiteral(".new");
    const QString backup = current + QStringLiteral(".bak");
    m_outcome.backupFile = backup;

    // The new database is built beside the one in use, which stays searchable until the swap.
    QFile::remove(fresh);
    // Leftovers of an earlier build, SQLite journal included, would otherwise be opened as the new
    // database.
    QFile::remove(fresh + QStringLiteral("-journal"));
    ImportReport& report = m_outcome.imports;
    QList<TDataType> attempted;
    QStringList why;
    try {
        Database building;
        building.open(fresh);
        SchemaCheckPaths paths;
        paths.appDataPath = m_plan.appDataPath;
        bool allIn = true;
        try {
            // ImportsStopped ends the check at the first job whose source is missing or failed,
            // leaving allIn false. attempted records the kinds that were tried.
            runCheckDatabases(building, *m_plan.zips, paths, [&](const ImportJob& job) {
                attempted << job.kind;
                report.runOrNoteMissing(job, m_steps.import);
                if (!report.allImported())
                    throw ImportsStopped{};
            });
            // Indexes are settled only after every import has run.
            settlePendingIndexes(building);
        } catch (const ImportsStopped&) {
            allIn = false;
        }
        if (!report.missing.isEmpty())
            why << QStringLiteral("these files were not found: ") + report.missing.join(QStringLiteral(", "));
        if (!report.failedFiles().isEmpty())
            why << QStringLiteral("the import of these files failed: ") + report.failedFiles().join(QStringLiteral(", "));
        QStringList emptyTables;
        // Empty tables are counted only when every import ran; a stopped run leaves later tables
        // empty for that reason alone.
        for (const char* table : kLicenceTables)
            if (allIn && rowsIn(building, QLatin1String(table)) == 0)
                emptyTables << QLatin1String(table);
        if (!emptyTables.isEmpty())
            why << QStringLiteral("the table(s) %1 stayed empty").arg(emptyTables.join(QStringLiteral(", ")));
        // A source whose import failed is told with its reason above, not as one that gave no rows.
        QList<TDataType> failed;
        for (const ImportResult& r : report.results)
            if (!r.ok)
                failed << r.kind;
        QList<TDataType> compared;
        // After a stopped run, only the attempted sources are compared with the data in use.
        for (TDataType kind : sourcerecord::licenceSources())
            if ((allIn || attempted.contains(kind)) && !failed.contains(kind))
                compared << kind;
        why << sourceShortfalls(inUse, building, compared);
        // Fingerprints go in, in one transaction, only for a build that will be swapped in; an
        // archive without a fingerprint is left out.
        if (why.isEmpty() && allIn) {
            // Which copy of each archive this data was loaded from, for the next update to
            // compare with what the server then has.
            TransactionGuard tx(building);
            for (const ArchiveSource& a : m_plan.archives)
                if (const std::optional<QByteArray> fingerprint = archiveFingerprint(a.zipFile))
                    sourcerecord::recordArchive(building, a.name(), *fingerprint);
            tx.commit();
        }
    } catch (const std::exception& e) {
        // Any exception during the build throws away the partly built file, and the database in
        // use stays untouched.
        QFile::remove(fresh);
        stop(errorInWords(e));
        return;
    }
    if (!why.isEmpty()) {
        QFile::remove(fresh);
        // Reasons are joined into one sentence, such as "a; b.".
        stop(why.join(QStringLiteral("; ")) + QLatin1Char('.'));
        return;
    }

    // Swap: the old database becomes the backup, the new one takes its place.
    inUse.close();
    const SwapOutcome swapped = replaceDatabaseFile(current, fresh, backup);
    // OldUnderBackup leaves the old data under the backup name, so that file is reopened; in every
    // other case the usual path is reopened.
    const QString use = swapped == SwapOutcome::OldUnderBackup ? backup : current;
    m_outcome.databaseFile = use;
    try {
        // Reopened whatever the swap gave, so the program keeps a database to search.
        inUse.open(use);
    } catch (const DatabaseError& e) {
        stop(QStringLiteral("\"%1\" could not be opened: %2").arg(QDir::toNativeSeparators(use), e.reason()));
        return;
    }
    // OldUnderBackup still ends without a stop, but with its own result.
    switch (swapped) {
    case SwapOutcome::Swapped: end(); return;
    case SwapOutcome::BackupFailed:
        stop(QStringLiteral("\"%1\" could not be set aside as the backup.").arg(QDir::toNativeSeparators(current)));
        return;
    case SwapOutcome::KeptOld:
        stop(QStringLiteral("the new database could not be put in place of \"%1\".").arg(QDir::toNativeSeparators(current)));
        return;
    case SwapOutcome::OldUnderBackup:
        m_outcome.result = UpdateOutcome::Result::OldUnderBackup;
        end();
        return;
    }
}

void UpdateSequence::stop(const QString& reason) {
    m_outcome.result = UpdateOutcome::Result::Stopped;
    m_outcome.stopReason = reason;
    end();
}

void UpdateSequence::end() {
    // finished goes out once per start, even when stop follows end.
    if (!m_running)
        return;
    m_running = false;
    emit finished(m_outcome);
}

// ---------------------------------------------------------------------------

QStringList sourceShortfalls(Database& inUse, Database& fresh, const QList<TDataType>& kinds) {
    QStringList out;
    for (TDataType kind : kinds) {
        const qint64 now = inUse.isOpen() ? sourcerecord::sourceRows(inUse, kind) : 0;
        const qint64 got = sourcerecord::sourceRows(fresh, kind);
        // Half is far below any real change between two releases of a file, and far above a
        // file cut short or emptied by a fault.
        if (got > 0 && got * 2 >= now)
            continue;
        const QString source = QStringLiteral("the new %1 (from %2)").arg(dataTypeSourceFile(kind), archiveOf(kind));
        if (got == 0)
            out << QStringLiteral("%1 gave no rows, where the data in use holds %2").arg(source, rowsText(now));
        else
            out << QStringLiteral("%1 gave %2, far fewer than the %3 of the data in use").arg(source, rowsText(got), rowsText(now));
    }
    return out;
}

QString fetchFailureReport(const QList<ArchiveFailure>& failures, Database& condb, Database& zipdb) {
    QStringList lines;
    for (const ArchiveFailure& f : failures) {
        // An archive whose sources are all in already is fetched again at the next start, and
        // nothing is missing meanwhile.
        bool loaded = condb.isOpen();
        // A source that is not complete marks the archive as missing, and the && keeps it that
        // way. With the database closed, every failure is reported.
        for (TDataType kind : sourcerecord::licenceSources())
            if (loaded && archiveOf(kind) == f.source.name())
                loaded = sourcerecord::isComplete(condb, kind);
        if (!loaded)
            lines << f.source.name() + QStringLiteral(": ") + f.reason();
    }
    // An empty string means nothing the user needs is missing.
    if (lines.isEmpty())
        return QString();
    const QString zips = rowsIn(zipdb, zipTableName()) > 0 ? QStringLiteral("The zip code table is installed.")
                                                                        : QStringLiteral("The zip code table is not installed either.");
    return QStringLiteral("Some licence data could not be fetched, so its tables stay empty for now:\n%1\n\n%2\n"
                          "File > Update Data fetches the licence files later.")
        .arg(lines.join(QLatin1Char('\n')), zips);
}

QString licenceDataStatus(Database& condb) {
    bool us = false, canada = false;
    // A count that throws leaves its flag false, and the data is reported as missing.
    try {
        us = rowsIn(condb, QStringLiteral("FCC_EN")) > 0;
        canada = rowsIn(condb, QStringLiteral("canada")) > 0;
    } catch (const std::exception&) {
        // A database that cannot be read holds nothing to look up either.
    }
    if (us && canada)
        return QString();
    // Both missing, only US missing, or only Canadian missing; when both are present an empty
    // string was already returned.
    const QString which = !us && !canada ? QStringLiteral("No licence data yet") : !us ? QStringLiteral("No US data yet")
                                                                                     : QStringLiteral("No Canadian data yet");
    return which + QStringLiteral(": File > Update Data");
}
