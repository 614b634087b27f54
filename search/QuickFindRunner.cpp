#include "search/QuickFindRunner.h"

#include "search/QuickFindQuery.h"

#include <utility>

QuickFindRunner::QuickFindRunner(const QString& databaseFile, QObject* parent)
    : QObject(parent), m_file(databaseFile) {
    connect(&m_job, &BackgroundJob::finished, this, &QuickFindRunner::ended);
}

QuickFindRunner::~QuickFindRunner() {
    // The job's thread uses the connection: it ends before the connection goes.
    m_job.cancel();
    disconnect(&m_job, nullptr, this, nullptr);
}

void QuickFindRunner::find(const QString& text) {
    m_wanted = text;
    ++m_wantedSerial;
    if (m_job.isRunning())
        m_job.cancel();
    else
        start(Step::Rows);
}

void QuickFindRunner::releaseRows() {
    // Only a job uses the cache, and jobs start and end on this thread: with none running it is
    // free, else it is let go when the running one has ended.
    if (m_job.isRunning())
        m_releaseRows = true;
    else
        m_cache.clear();
}

void QuickFindRunner::openConnection() {
    const FileIdentity now = FileIdentity::of(m_file);
    if (m_db.isOpen() && now == m_identity)
        return;
    m_cache.clear();
    m_db.openReadOnly(m_file);
    // The index pages the typing visits again and again stay in memory.
    m_db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    m_identity = now;
}

void QuickFindRunner::start(Step step) {
    m_runningText = m_wanted;
    m_runningSerial = m_wantedSerial;
    m_runningStep = step;
    const QString text = m_runningText;
    m_job.start(QStringLiteral("quick find"), [this, step, text](JobControl& control) {
        try {
            openConnection();
            if (step == Step::Rows) {
                m_ready = quickFindReady(m_db);
                m_rows = std::make_shared<ResultTable>(m_ready ? quickFindRows(m_db, text, &control, kQuickFindShownRows, &m_cache) : ResultTable(quickFindColumns()));
            } else {
                m_count = quickFindCount(m_db, text, &control);
            }
        } catch (const DatabaseError&) {
            // A file swapped or damaged under the connection: the next text opens it afresh.
            m_db.close();
            m_cache.clear();
            throw;
        }
    });
}

void QuickFindRunner::ended(const JobOutcome& outcome) {
    // The worker is through with the cache.
    if (std::exchange(m_releaseRows, false))
        m_cache.clear();
    const bool current = m_runningSerial == m_wantedSerial;
    if (current && outcome.end == JobOutcome::End::Done) {
        if (m_runningStep == Step::Rows) {
            emit rowsFound(m_runningText, std::move(m_rows), m_ready);
            if (m_ready && m_runningSerial == m_wantedSerial) {
                start(Step::Count);
                return;
            }
        } else {
            emit countFound(m_runningText, m_count);
        }
    } else if (current && outcome.end == JobOutcome::End::Failed) {
        emit failed(m_runningText, outcome.error);
    }
    if (m_runningSerial != m_wantedSerial)
        start(Step::Rows);
}
