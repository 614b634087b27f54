#pragma once
// BatchRunner: runs one batch conversion on a worker thread, so the window that started it keeps
// painting and answering; the progress is read from the job's control, the end and a failure come
// back as a queued signal, and a cancel stops the run before anything is written. The worker opens
// its own connections.
// Collaborators: convertBatchFile (the work), BackgroundJob (its thread), TProcessBatch (starts it,
// shows its progress).

#include "batch/BatchConversion.h"
#include "core/BackgroundJob.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <atomic>
#include <memory>

class BatchRunner : public QObject {
    Q_OBJECT
public:
    explicit BatchRunner(QObject* parent = nullptr);
    ~BatchRunner() override;   // cancels and waits for a running worker

    void start(const BatchJob& job);
    void cancel() { m_worker.cancel(); }
    bool isRunning() const { return m_worker.isRunning(); }
    // Call signs converted of the total (0 until the input is read).
    const JobControl& control() const { return m_worker.control(); }

signals:
    void finished(const BatchResult& result);

private:
    // Declared before the worker, so it outlives its thread.
    BatchResult m_result;
    BackgroundJob m_worker;
};

Q_DECLARE_METATYPE(BatchResult)
