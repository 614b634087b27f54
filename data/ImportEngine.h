#pragma once
// ImportEngine: loads one source file into one table (ImportJob) on whatever thread calls
// run(): its own connection, bulk-load settings, the table's indexes dropped before the load
// and built again after it in the same transaction (after the amateur file of FCC_HD and
// FCC_EN the build waits for the GMRS file, see TableIndexes), one prepared insert with bound
// values; a ULS file's records are read and built on a second thread meanwhile. Progress and
// cancel go through the JobControl it is given (lines read of the estimated
// total; stage 1 while it commits; a cancel is JobCancelled at the next line). A load that completes notes its source
// (sourcerecord) in its own transaction; a file that gives no rows is a failure. Any failure or
// a cancel rolls the whole file back; run() never throws and reports the file, the line and the
// reason instead.
// ImportThread: runs one engine on a BackgroundJob; its owner reads the progress from the job's
// control and hears the end by a signal.
// Collaborators: LineReader/UlsRecordAssembler (input), RecordParsers (rows), Database,
// TfrmDataProcess and the headless importer (callers).

#include "core/BackgroundJob.h"
#include "core/ImportTypes.h"

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class Database;
class LineReader;

// Where an import runs: at start-up a failed source is imported again at the next start; in
// Update Data a failure stops the update and the data in use stays.
enum class ImportSetting { StartUp, Update };

struct ImportResult {
    TDataType kind = TDataType::ZIP;
    QString file;
    bool ok = false;
    bool cancelled = false;
    QString error;              // why it failed (empty when ok)
    qint64 errorLine = 0;       // 1-based line of the source file; 0 when not tied to a line
    qint64 lines = 0;           // lines read
    qint64 rows = 0;            // rows written (and committed when ok)
    qint64 skipped = 0;         // records or runs of lines left out, by reason below
    qint64 skippedLines = 0;    // lines they covered
    qint64 joined = 0;          // records put together from several lines
    qint64 repaired = 0;        // records whose damaged start was read after trimming
    qint64 badDates = 0;        // dates that were not real dates, stored as "1900-01-01"
    QMap<QString, qint64> skipReasons;
    QMap<QString, qint64> skipReasonLines;
    QStringList skipExamples;   // the first few, "line N: reason" or "lines N-M: reason"
    double seconds = 0.0;

    // Something the user should hear about a successful import.
    bool hasNotes() const { return skipped > 0 || badDates > 0 || repaired > 0; }
    // The texts the window shows and the headless importer prints.
    QString failureText(ImportSetting setting = ImportSetting::StartUp) const;
    QString skippedText() const;
    // One line per reason and per kind of mend, for a terse report.
    QStringList noteLines() const;
};
Q_DECLARE_METATYPE(ImportResult)

// What a failure means for the user's data, in the setting.
QString importFailureOutcome(ImportSetting setting);
// The record type caption the import window shows for a kind.
QString importCaption(TDataType kind);
// Lines between two progress reports.
int importProgressStep(TDataType kind);
// The table a kind fills.
QString importTable(TDataType kind);

class ImportEngine {
public:
    explicit ImportEngine(const ImportJob& job);

    // Never throws: a failure or a cancel is in the result.
    ImportResult run(JobControl& control);
    ImportResult run();   // nothing to cancel, no one watching
    const ImportJob& job() const { return m_job; }

private:
    struct Stats;
    void load(Database& db, Stats& st, JobControl& control);
    void loadUls(Database& db, LineReader& reader, Stats& st, JobControl& control);
    void loadCanadian(Database& db, LineReader& reader, Stats& st, JobControl& control);
    void loadZip(Database& db, LineReader& reader, Stats& st, JobControl& control);
    void lineDone(qint64 estimatedTotalLines, Stats& st, qint64 lines, JobControl& control);
    void noteSkip(Stats& st, const char* reason, qint64 line, qint64 lines = 1);

    ImportJob m_job;
};

class ImportThread : public QObject {
    Q_OBJECT
public:
    explicit ImportThread(const ImportJob& job, QObject* parent = nullptr);
    ~ImportThread() override;   // cancels and waits for a running worker

    void start();
    void cancel() { m_worker.cancel(); }
    bool isRunning() const { return m_worker.isRunning(); }
    const ImportResult& result() const { return m_result; }
    // How far the running import has come: lines done of the estimated total, stage 1 when committing.
    const JobControl& control() const { return m_worker.control(); }

signals:
    void finished(const ImportResult& result);

private:
    // Declared before the worker, so they outlive its thread.
    std::unique_ptr<ImportEngine> m_engine;
    ImportResult m_result;
    bool m_started = false;
    BackgroundJob m_worker;
};
