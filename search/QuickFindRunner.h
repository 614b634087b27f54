#pragma once
// QuickFindRunner: runs Quick Find's queries as the text changes, never on the calling thread.
// Each text is one job on a worker (the rows first, then the count), on a read-only connection of
// the runner's own; a newer text cancels the running job (its statement is interrupted) and only
// the newest text's answers are told. The connection is opened afresh when Update Data replaced
// the file. The rows read for one text are kept for the next ones (a person's next key shares
// most of them) until the data changes or the window closes.
// Collaborators: quickFindRows/quickFindCount, BackgroundJob, TQuickFind (shows the answers),
// the Quick Find benchmark.

#include "core/BackgroundJob.h"
#include "core/Database.h"
#include "core/FileIdentity.h"
#include "core/ResultTable.h"
#include "search/QuickFindQuery.h"

#include <QObject>
#include <memory>

class QuickFindRunner : public QObject {
    Q_OBJECT
public:
    explicit QuickFindRunner(const QString& databaseFile, QObject* parent = nullptr);
    ~QuickFindRunner() override;

    // Asks for the answer of this text; what was asked before and not yet told is dropped.
    void find(const QString& text);
    // Asks again for the last text (the index became ready, the data changed).
    void refresh() { find(m_wanted); }
    bool isBusy() const { return m_job.isRunning(); }
    // Lets go of the rows kept from earlier texts (the window was closed); while a text's job runs,
    // once it has ended.
    void releaseRows();
    // How many rows are kept (-1 while a job runs: the worker has them).
    qsizetype keptRows() const { return m_job.isRunning() ? -1 : m_cache.rows.size(); }

signals:
    // The first rows of the text's answer, in order; `ready` false when the index is being
    // prepared (then no rows and no count follow).
    void rowsFound(const QString& text, std::shared_ptr<ResultTable> rows, bool ready);
    void countFound(const QString& text, qint64 count);
    void failed(const QString& text, const QString& message);

private:
    enum class Step { Rows, Count };
    void start(Step step);
    void ended(const JobOutcome& outcome);
    void openConnection();

    QString m_file;
    // Used by one job at a time, on its worker, with the rows it has read.
    Database m_db;
    QuickFindRowCache m_cache;
    bool m_releaseRows = false;   // asked while a job ran: done when it has ended
    FileIdentity m_identity;
    QString m_wanted;
    quint64 m_wantedSerial = 0;
    // What the running job answers.
    QString m_runningText;
    quint64 m_runningSerial = 0;
    Step m_runningStep = Step::Rows;
    std::shared_ptr<ResultTable> m_rows;
    qint64 m_count = 0;
    bool m_ready = false;
    // Last: destroyed first, it waits for its worker, which uses the members above.
    BackgroundJob m_job;
};
