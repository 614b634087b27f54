#include "batch/BatchRunner.h"


BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<BatchResult>();
    // Delivered on the window's thread, after the worker has let go of every file.
    connect(&m_worker, &BackgroundJob::finished, this, [this](const JobOutcome& outcome) {
        if (outcome.end == JobOutcome::End::Failed) {
            m_result = BatchResult{};
            m_result.error = outcome.error;
        }
        emit finished(m_result);
    });
}

BatchRunner::~BatchRunner() = default;   // the worker cancels and waits

void BatchRunner::start(const BatchJob& job) {
    if (m_worker.isRunning())
        return;
    m_result = BatchResult{};
    m_worker.start(QStringLiteral("batch"), [this, job](JobControl& control) { m_result = convertBatchFile(job, control); });
}
