/*
 * Runs one import on a worker thread and mirrors its progress in a small modal window. The
 * constructor copies the job and puts the window's kind and file into it. The first show starts an
 * ImportThread and a 100 ms timer that polls the thread's job control. When the worker's finished
 * signal arrives, the timer stops and QueryFinished stores the result, emits importFinished,
 * reports a failure or skipped lines, and ends the dialog. Escape and window closing are held back
 * until that result has arrived; while the worker runs, they only offer to cancel it.
 */
#include "data/TfrmDataProcess.h"

#include "ui/MessageDialog.h"
#include "ui/WindowLook.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TfrmDataProcess::TfrmDataProcess(QWidget* owner, TDataType dataType, const QString& fileName, const ImportJob& job)
    : QDialog(owner), m_dataType(dataType), m_fileName(fileName), m_job(job) {
    // The kind and file overwrite the job's own, so the worker imports what the window shows;
    // m_result gets them too, so it names the file even before the worker reports.
    m_job.kind = dataType;
    m_job.sourceFile = fileName;
    m_result.kind = dataType;
    m_result.file = fileName;

    setObjectName(QStringLiteral("frmDataProcess"));
    setWindowTitle(QStringLiteral("Data Processor"));
    setModal(true);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    auto addRow = [&](int row, const char* captionName, const QString& caption, QLabel*& value, const char* valueName) {
        QLabel* c = namedLabel(this, captionName, caption);
        value = namedLabel(this, valueName, QString());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // chopped(1) drops the caption's colon, so "File Name:" is read out as "File Name".
        value->setAccessibleName(caption.chopped(1));
        c->setBuddy(value);
        grid->addWidget(c, row, 0);
        grid->addWidget(value, row, 1);
    };
    addRow(0, "lblFileName", QStringLiteral("File Name:"), txtFileName, "txtFileName");
    addRow(1, "lblRecordType", QStringLiteral("Record Type:"), txtRecordType, "txtRecordType");
    addRow(2, "lblRecords", QStringLiteral("Number of Records:"), txtRecords, "txtRecords");
    txtRecords->setText(QStringLiteral("0"));

    lblCommit = boldLabel(this, "lblCommit", QStringLiteral("Commit Data"));
    lblCommit->setVisible(false);
    grid->addWidget(lblCommit, 2, 2, Qt::AlignRight);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    // A range of 0..1 stands until a total is known; showTotal widens it.
    pb1->setRange(0, 1);
    pb1->setValue(0);
    pb1->setTextVisible(false);

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addStretch(1);
    column->addWidget(pb1);
    resize(635, 134);
}

TfrmDataProcess::TfrmDataProcess(QWidget* owner, const ImportJob& job) : TfrmDataProcess(owner, job.kind, job.sourceFile, job) {}

bool TfrmDataProcess::isRunning() const { return m_worker && m_worker->isRunning(); }

void TfrmDataProcess::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag keeps a window that is hidden and shown again from starting a second worker.
    if (!m_started) {
        m_started = true;
        FormShow();
    }
}

void TfrmDataProcess::FormShow() {
    txtFileName->setText(m_fileName);
    txtRecordType->setText(importCaption(m_dataType));
    m_worker = new ImportThread(m_job, this);
    // The connection is made before start(), so a worker that ends at once still reaches
    // QueryFinished.
    connect(m_worker, &ImportThread::finished, this, &TfrmDataProcess::QueryFinished);
    m_worker->start();
    // The figures come from the import's job control, read a few times a second.
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, &TfrmDataProcess::showProgress);
    connect(m_worker, &ImportThread::finished, tick, &QTimer::stop);
    tick->start(100);
}

void TfrmDataProcess::showProgress() {
    if (!m_worker)
        return;
    const JobControl& control = m_worker->control();
    const qint64 done = control.done(), total = control.total();
    // A total still being counted can lag behind done; with total 900 and done 1000 the window
    // shows 1000. A total of 0 leaves the figure as it was.
    if (total > 0)
        showTotal(std::max(total, done));
    // A value above the maximum is clamped to it, so the bar shows full rather than ignoring the
    // value.
    pb1->setValue(int(std::min<qint64>(done, pb1->maximum())));
    // Once stage 1 is reported the Commit Data label appears and nothing hides it again.
    if (control.stage() == 1)
        lblCommit->setVisible(true);
}

void TfrmDataProcess::showTotal(qint64 lines) {
    txtRecords->setText(QString::number(lines));
    pb1->setMaximum(int(std::max<qint64>(1, lines)));
}

void TfrmDataProcess::QueryFinished(const ImportResult& result) {
    // The last poll can predate the worker's final figures, so the bar is refreshed once more
    // here.
    showProgress();   // where it ended, whatever the last tick saw
    m_result = result;
    m_ended = true;
    // On success the result's line count replaces the polled figure.
    if (result.ok)
        txtRecords->setText(QString::number(result.lines));
    // Listeners learn the outcome before a message box blocks this slot.
    emit importFinished(result);
    if (!result.ok)
        CenteredMessageDialog(this, result.failureText(m_setting), result.cancelled ? MsgKind::Information : MsgKind::Error, MsgButton::Ok);
    else if (result.hasNotes() && m_reportSkipped)
        CenteredMessageDialog(this, result.skippedText(), MsgKind::Information, MsgButton::Ok);
    done(result.ok ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmDataProcess::askToCancel() {
    const MsgButton answer = CenteredMessageDialog(
        this,
        m_setting == ImportSetting::Update
            ? QStringLiteral("Stop the import of \"%1\"? %2").arg(m_fileName, importFailureOutcome(m_setting))
            : QStringLiteral("Stop the import of \"%1\"? Nothing of this file will be kept; it will be imported again at the next start.")
                  .arg(m_fileName),
        MsgKind::Confirmation, MsgButton::Yes | MsgButton::No);
    // The worker may have ended while the question was open; then there is nothing to stop.
    if (answer == MsgButton::Yes && isRunning())
        m_worker->cancel();
}

void TfrmDataProcess::reject() {
    if (isRunning()) {
        askToCancel();
        return;
    }
    // Between the thread ending and its queued finished signal reaching QueryFinished, Escape is
    // ignored rather than closing without a result.
    if (m_started && !m_ended)
        return;   // the worker has not reported yet; the window closes when it does
    QDialog::reject();
}

void TfrmDataProcess::closeEvent(QCloseEvent* event) {
    // The same rule as reject: the close is refused until QueryFinished has run.
    if (isRunning() || (m_started && !m_ended)) {
        event->ignore();
        if (isRunning())
            askToCancel();
        return;
    }
    QDialog::closeEvent(event);
}
