/*
 * Loads one source file into one table within a single transaction, and turns the outcome into the
 * texts the window and the headless tool show. `run` wraps `load` so that every failure, cancel
 * included, ends up in an ImportResult. `load` opens the database, sets aside the table's indexes
 * and hands the lines to the loader for the kind. Each loader inserts rows, records skips through
 * `noteSkip` and reports progress and checks for a cancel through `lineDone` after every line or
 * record. The indexes are then built or left pending, the source is marked complete and the
 * transaction is committed. `ImportThread` runs one engine on a BackgroundJob and passes its
 * result on by a signal.
 */
#include "data/ImportEngine.h"

#include "core/Database.h"
#include "core/SourceRecord.h"
#include "core/ZipCodes.h"
#include "data/LicenceDates.h"
#include "data/LicenceRows.h"
#include "data/QuickFindIndex.h"
#include "data/ByteText.h"
#include "data/LineReader.h"
#include "data/RecordParsers.h"
#include "data/TableIndexes.h"
#include "data/UlsRecordAssembler.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QFileInfo>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Caps only the stored examples; the counts by reason keep growing past it.
constexpr int kMaxSkipExamples = 10;

} // namespace

// ---------------------------------------------------------------------------

QString ImportResult::failureText(ImportSetting setting) const {
    const QString where = errorLine > 0 ? QStringLiteral(" at line %1").arg(errorLine) : QString();
    const QString after = importFailureOutcome(setting);
    // A cancel has no reason text worth telling, so only the place and the outcome are given.
    if (cancelled)
        return QStringLiteral("The import of \"%1\" was cancelled%2. %3").arg(file, where, after);
    return QStringLiteral("The import of \"%1\" failed%2: %3\n%4").arg(file, where, error, after);
}

QString importFailureOutcome(ImportSetting setting) {
    // Only at start-up is a failed source imported again later; Update Data keeps the old data.
    if (setting == ImportSetting::Update)
        return QStringLiteral("The update stops; your data is unchanged.");
    return QStringLiteral("Nothing of this file was kept; it will be imported again at the next start.");
}

// One line per reason, giving the lines covered only when they differ from the count: 3 records
// covering 7 lines gives "reason: 3 (covering 7 lines)", and 3 covering 3 gives "reason: 3". A
// reason with no entry in skipReasonLines counts as covering its own count.
QStringList ImportResult::noteLines() const {
    QStringList out;
    for (auto it = skipReasons.cbegin(); it != skipReasons.cend(); ++it) {
        const qint64 covered = skipReasonLines.value(it.key(), it.value());
        out << (covered == it.value() ? QStringLiteral("%1: %2").arg(it.key()).arg(it.value())
                                      : QStringLiteral("%1: %2 (covering %3 lines)").arg(it.key()).arg(it.value()).arg(covered));
    }
    if (repaired > 0)
        out << QStringLiteral("records read after trimming a damaged start (a leading blank, control character or byte-order "
                              "mark, or a record type in lower case): %1")
                   .arg(repaired);
    if (badDates > 0)
        out << QStringLiteral("dates that are not real dates, stored as 1900-01-01: %1").arg(badDates);
    return out;
}

QString ImportResult::skippedText() const {
    // When nothing was skipped, the notes come from mends or bad dates alone.
    QString head = skipped > 0 ? QStringLiteral("%1 of %2 lines of \"%3\" were skipped:").arg(skippedLines).arg(lines).arg(file)
                               : QStringLiteral("\"%1\" was imported with these notes:").arg(file);
    return head + QLatin1Char('\n') + noteLines().join(QLatin1Char('\n'));
}

// GMRS_AM and any kind not listed give an empty caption.
QString importCaption(TDataType kind) {
    switch (kind) {
    case TDataType::AMT_EN: return QStringLiteral("Amateur EN Records");
    case TDataType::AMT_HD: return QStringLiteral("Amateur HD Records");
    case TDataType::AMT_AM: return QStringLiteral("Amateur AM Records");
    case TDataType::CDN: return QStringLiteral("Canadian Amateur Recrods");
    case TDataType::ZIP: return QStringLiteral("Zipcode Recrods");
    case TDataType::GMRS_EN: return QStringLiteral("GMRS EN Records");
    case TDataType::GMRS_HD: return QStringLiteral("GMRS HD Records");
    case TDataType::GMRS_AM: break;
    }
    return QString();
}

// ULS kinds report progress every 2000 lines, the others every 1000.
int importProgressStep(TDataType kind) { return isUlsKind(kind) ? 2000 : 1000; }

QString importTable(TDataType kind) { return dataTypeTable(kind); }

// ---------------------------------------------------------------------------

struct ImportEngine::Stats {
    // The result that run() returns, filled in place as the load goes on.
    ImportResult& result;
    // Filled only for the two entity kinds, and only when the zip database has its table.
    CountyTable counties;
    int step = 2000;
    // Starts equal to the step, so the first report comes after one full step.
    qint64 nextProgress = 2000;
    // Reset to 0 once reading ends, so later failures are not tied to a line.
    qint64 line = 0;   // line being worked on, for the failure report
};

// Registering the type lets ImportResult travel through queued signal connections between threads.
ImportEngine::ImportEngine(const ImportJob& job) : m_job(job) { qRegisterMetaType<ImportResult>(); }

ImportResult ImportEngine::run() {
    // A fresh JobControl that nothing cancels.
    JobControl control;
    return run(control);
}

ImportResult ImportEngine::run(JobControl& control) {
    QElapsedTimer timer;
    timer.start();
    ImportResult result;
    result.kind = m_job.kind;
    result.file = m_job.sourceFile;
    Stats st{result, {}, importProgressStep(m_job.kind), importProgressStep(m_job.kind), 0};
    // Declared outside the try, so the failure path can see whether it was opened.
    Database db;
    try {
        // A cancel made before the start is reported like any other, without touching the
        // database.
        control.checkCancelled();
        load(db, st, control);
        result.ok = true;
    } catch (const JobCancelled&) {
        result.cancelled = true;
        result.error = QStringLiteral("cancelled");
    } catch (const DatabaseError& e) {
        // SQLite's words, not the statement: the file is named where the error is told.
        result.error = e.reason();
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    } catch (...) {
        result.error = QStringLiteral("unexpected error");
    }
    if (!result.ok) {
        result.errorLine = st.line;
        result.rows = 0;   // rolled back
        // The rows an earlier load left without their indexes get them now, unless the user
        // asked to stop: then they stay pending and the database check builds them.
        if (!result.cancelled && (db.isOpen() || QFileInfo::exists(m_job.databaseFile))) {
            try {
                db.open(m_job.databaseFile);
                // The cancel callback lets the user stop this build too; the indexes then stay
                // pending.
                settlePendingIndexes(db, importTable(m_job.kind), [&control] { control.checkCancelled(); });
            } catch (const JobCancelled&) {
                result.cancelled = true;
            } catch (const DatabaseError& e) {
                // The index error is added to the load's reason instead of replacing it.
                result.error += QStringLiteral("; the table's indexes could not be built: %1").arg(e.reason());
            } catch (const std::exception& e) {
                result.error += QStringLiteral("; the table's indexes could not be built: %1").arg(QString::fromUtf8(e.what()));
            }
        }
    }
    // The time includes any index work done on the failure path.
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

void ImportEngine::load(Database& db, Stats& st, JobControl& control) {
    const TDataType kind = m_job.kind;
    licenceInsertSql(kind);   // refuses a kind without an import before anything is opened
    // A weekly entity file starts the service's data afresh: its archive's date is where the
    // daily changes continue from.
    const bool weeklyEntities = kind == TDataType::AMT_EN || kind == TDataType::GMRS_EN;
    // Only the entity kinds read the date, from the "counts" file beside the source file; other
    // kinds keep a null date.
    const QDate created = weeklyEntities ? countsFileCreationDate(QFileInfo(m_job.sourceFile).absolutePath() + QStringLiteral("/counts")) : QDate();
    // Refused before the source file is opened, so the failure has no line.
    if (datedAhead(created))
        throw std::runtime_error(QStringLiteral("its archive's \"counts\" file is dated %1, which has not come yet").arg(dateInWords(created)).toStdString());
    LineReader reader(m_job.sourceFile);

    // Without a zip database or its table, the counties stay empty and the load goes on.
    if ((kind == TDataType::AMT_EN || kind == TDataType::GMRS_EN) && !m_job.zipDatabaseFile.isEmpty() &&
        QFileInfo::exists(m_job.zipDatabaseFile)) {
        Database zipdb;
        zipdb.open(m_job.zipDatabaseFile);
        if (zipTableExists(zipdb))
            st.counties.load(zipdb);
    }

    db.openSingleThread(m_job.databaseFile);
    // Nothing is durable before the commit anyway, and a failed load is rolled back and redone.
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));

    control.setStage(0);
    control.setTotal(reader.estimatedTotalLines());
    control.setDone(0);
    // Everything from here to the commit is one transaction; an exception leaves before the commit
    // and the whole file is rolled back.
    TransactionGuard tx(db);
    const QString table = importTable(kind);
    // The live indexes are read before they are dropped. Together with any left pending by an
    // earlier load, they form the set to build after the rows are in, while the load runs without
    // them.
    const std::vector<TableIndex> live = tableindexes::live(db, table);
    std::vector<TableIndex> indexes = tableindexes::pending(db, table);
    indexes.insert(indexes.end(), live.begin(), live.end());
    tableindexes::drop(db, live);
    // Quick Find's part over this table is built again once the tables are in place, not here.
    if (kind == TDataType::CDN)
        quickfind::dropPart(db, quickfind::Part::Canada);
    else if (isUlsKind(kind) && kind != TDataType::AMT_AM)
        quickfind::dropPart(db, quickfind::Part::Us);

    if (isUlsKind(kind))
        loadUls(db, reader, st, control);
    else if (kind == TDataType::CDN)
        loadCanadian(db, reader, st, control);
    else
        loadZip(db, reader, st, control);
    st.result.lines = reader.lineNumber();
    st.line = 0;
    // A source that gives nothing is never a successful load: recorded as complete, it would
    // not be imported again.
    if (st.result.rows == 0)
        throw std::runtime_error(st.result.skipped > 0
                                     ? QStringLiteral("none of its %1 records could be imported").arg(st.result.skipped).toStdString()
                                     : std::string("the file holds no records"));
    control.setStage(1);
    // The GMRS file follows the amateur one into the same table: one index build serves both.
    if (kind == TDataType::AMT_EN || kind == TDataType::AMT_HD)
        tableindexes::leavePending(db, table, live);
    else
        tableindexes::build(db, table, indexes, [&control] { control.checkCancelled(); });
    // Marked inside the same transaction, so a rollback also forgets that the load completed.
    sourcerecord::markComplete(db, kind, st.result.rows);
    if (weeklyEntities)
        recordWeeklyLoad(db, kind == TDataType::AMT_EN ? DailyService::Amateur : DailyService::Gmrs, created);
    tx.commit();
}

void ImportEngine::noteSkip(Stats& st, const char* reason, qint64 line, qint64 lines) {
    ImportResult& r = st.result;
    ++r.skipped;
    r.skippedLines += lines;
    const QString text = QString::fromLatin1(reason);
    ++r.skipReasons[text];
    r.skipReasonLines[text] += lines;
    if (r.skipExamples.size() < kMaxSkipExamples)
        r.skipExamples << (lines > 1 ? QStringLiteral("lines %1-%2: %3").arg(line).arg(line + lines - 1).arg(text)
                                     : QStringLiteral("line %1: %2").arg(line).arg(text));
}

// With step 2000 and 4500 lines, the next report is at (4500 / 2000 + 1) * 2000 = 6000 and the
// done count is 4000. The total is never below the lines done. The cancel check runs on every
// call, so a cancel takes effect within one line or record.
void ImportEngine::lineDone(qint64 estimatedTotalLines, Stats& st, qint64 lines, JobControl& control) {
    st.result.lines = lines;
    if (lines >= st.nextProgress) {
        st.nextProgress = (lines / st.step + 1) * st.step;
        control.setTotal(std::max(estimatedTotalLines, lines));
        control.setDone(lines - lines % st.step);
    }
    control.checkCancelled();
}

void ImportEngine::loadUls(Database& db, LineReader& reader, Stats& st, JobControl& control) {
    LicenceRowWriter ins(db, m_job.kind);
    UlsRowVisitor visit;
    visit.row = [&](const UlsRecordAssembler::Record& rec, const RowValues& row) {
        // A failing insert reports the line where the record began.
        st.line = rec.firstLine;
        if (rec.pieces > 1)
            ++st.result.joined;
        ins.insert(row);
        ++st.result.rows;
        st.result.badDates += row.badDates();
        if (rec.repaired)
            ++st.result.repaired;
    };
    visit.skipped = [&](const UlsRecordAssembler::Record& rec, const char* reason) {
        st.line = rec.firstLine;
        noteSkip(st, reason, rec.firstLine, rec.lines());
    };
    visit.done = [&](qint64 lastLine, qint64 totalLines) { lineDone(totalLines, st, lastLine, control); };
    readUlsRowsAlongside(reader, m_job.kind, st.counties, visit);
}

void ImportEngine::loadCanadian(Database& db, LineReader& reader, Stats& st, JobControl& control) {
    LicenceRowWriter ins(db, TDataType::CDN);
    std::string_view line;
    // Title, blank, count and blank lines come before the records.
    for (int i = 0; i < 4 && reader.next(line); ++i) {
    }
    RowValues row;
    while (reader.next(line)) {
        st.line = reader.lineNumber();
        if (reader.lastLineTooLong()) {
            noteSkip(st, skip::TooLong, st.line);
        } else if (const SkipReason why = buildCanadianRow(line, row)) {
            noteSkip(st, why.text, st.line);
        } else {
            ins.insert(row);
            ++st.result.rows;
        }
        lineDone(reader.estimatedTotalLines(), st, reader.lineNumber(), control);
    }
}

void ImportEngine::loadZip(Database& db, LineReader& reader, Stats& st, JobControl& control) {
    // The zip rows go through their own statement, bound by position 1 to 6.
    Statement ins(db, licenceInsertSql(TDataType::ZIP));
    std::string_view physical;
    ZipRow row;
    while (reader.next(physical)) {
        st.line = reader.lineNumber();
        // A line too long to read is skipped as a whole, but still counts toward progress.
        if (reader.lastLineTooLong()) {
            noteSkip(st, skip::TooLong, st.line);
            lineDone(reader.estimatedTotalLines(), st, reader.lineNumber(), control);
            continue;
        }
        // A CR on its own ends a line of the zip list as well.
        size_t start = 0;
        // "a\rb" gives the pieces "a" and "b". A trailing CR gives an empty last piece, which
        // buildZipRow judges like any other. Every piece carries the same line number.
        for (;;) {
            const size_t cr = physical.find('\r', start);
            const std::string_view line = physical.substr(start, cr == std::string_view::npos ? std::string_view::npos : cr - start);
            if (const SkipReason why = buildZipRow(line, row)) {
                noteSkip(st, why.text, st.line);
            } else {
                ins.bind(1, row.zip);
                ins.bind(2, row.city);
                ins.bind(3, row.state);
                ins.bind(4, row.latitude);
                ins.bind(5, row.longitude);
                ins.bind(6, row.county);
                ins.execute();
                ++st.result.rows;
            }
            if (cr == std::string_view::npos)
                break;
            start = cr + 1;
        }
        lineDone(reader.estimatedTotalLines(), st, reader.lineNumber(), control);
    }
}

// ---------------------------------------------------------------------------

ImportThread::ImportThread(const ImportJob& job, QObject* parent)
    : QObject(parent), m_engine(std::make_unique<ImportEngine>(job)) {
    // Set ahead, so result() already names the kind and the file before the run ends.
    m_result.kind = job.kind;
    m_result.file = job.sourceFile;
    // Told once the worker has ended and let go of the database.
    connect(&m_worker, &BackgroundJob::finished, this, [this](const JobOutcome&) { emit finished(m_result); });
}

ImportThread::~ImportThread() = default;   // the worker cancels and waits

void ImportThread::start() {
    // One run per object, as the import window makes one for each import.
    if (m_started)
        return;
    m_started = true;
    // The engine's result replaces the preset one when the run ends on the worker thread.
    m_worker.start(QStringLiteral("import"), [this](JobControl& control) { m_result = m_engine->run(control); });
}

