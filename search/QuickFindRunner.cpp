#include "search/QuickFindRunner.h"

#include "search/QuickFindQuery.h"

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

void QuickFindRunner::openConnection() {
    const FileIdentity now = FileIdentity::of(m_file);
    if (m_db.isOpen() && now == m_identity)
        return;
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
                m_rows = std::make_shared<ResultTable>(m_ready ? quickFindRows(m_db, text, &control) : ResultTable(quickFindColumns()));
            } else {
                m_count = quickFindCount(m_db, text, &control);
            }
        } catch (const DatabaseError&) {
            // A file swapped or damaged under the connection: the next text opens it afresh.
            m_db.close();
            throw;
        }
    });
}

void QuickFindRunner::ended(const JobOutcome& outcome) {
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
