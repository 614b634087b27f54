// Keeping the licence data current from the window: File > Apply Daily Changes runs the updater
// in one progress window and tells the outcome in one sentence per service (the file-by-file
// detail behind Show Details), offering Update Data when the complete weekly files are needed;
// with "Keep the licence data current" set, the updater runs in the background at start and
// every 12 hours and the status bar tells what it did. The status bar also follows changes made
// from outside (quillmarsh-import, the timer) while the window is open.
#include "app/Main.h"

#include "core/BackgroundJob.h"
#include "core/FileIdentity.h"
#include "data/DailyChanges.h"
#include "data/LicenceUpdater.h"
#include "setup/StationSetup.h"
#include "ui/JobRunner.h"
#include "ui/MessageDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr int kBackgroundUpdateMs = 12 * 60 * 60 * 1000;

UpdaterOptions windowUpdaterOptions(const QString& dataFolder, const ServiceConfig& services) {
    UpdaterOptions options;
    options.dataFolder = dataFolder;
    options.services = services;
    // The complete weekly load replaces the file the window reads: it is the user's choice, in
    // Update Data, never done behind their back.
    options.weeklyLoads = false;
    return options;
}

} // namespace

void TForm1::mnuApplyDailyChangesClick() {
    if (m_sequence)
        return;
    if (m_backgroundUpdate && m_backgroundUpdate->isRunning()) {
        CenteredMessageDialog(this, QStringLiteral("The licence data is being brought up to date in the background; try again when the status bar says it is done."),
                              MsgKind::Information, MsgButton::Ok);
        return;
    }
    stopQuickFindBuild();
    const UpdaterOptions options = windowUpdaterOptions(App.AppDataPath, m_services);
    UpdaterReport report;
    const bool finished = runJob(
        this, QStringLiteral("Bringing the licence data up to date"), [&](JobControl& control) { report = runLicenceUpdate(options, control); },
        QStringLiteral("steps"));
    reopenLicencesIfReplaced();
    if (finished)
        rememberUpdaterVerdict(report);
    showDataStatus();
    if (!finished) {
        setTransientStatus(QStringLiteral("Applying the daily changes was cancelled"));
        CenteredMessageDialog(this, QStringLiteral("Applying the daily changes was cancelled. The days applied before the cancel are kept; "
                                                   "the day under way was not applied."),
                              MsgKind::Information, MsgButton::Ok);
        return;
    }
    QString text = report.summary.join(QLatin1Char('\n'));
    const QString details = report.details.join(QLatin1Char('\n'));
    if (!report.weeklyNeeded.isEmpty() && report.result != UpdaterReport::Result::Unusable) {
        text += QStringLiteral("\n\nRun Update Data now to load the complete weekly files?");
        if (CenteredMessageDialog(this, text, MsgKind::Warning, MsgButton::Yes | MsgButton::No, details) == MsgButton::Yes)
            mnuUpdateDataClick();
        return;
    }
    const MsgKind kind = report.result == UpdaterReport::Result::Unusable ? MsgKind::Error
                         : report.result == UpdaterReport::Result::Refused ? MsgKind::Warning
                                                                            : MsgKind::Information;
    CenteredMessageDialog(this, text, kind, MsgButton::Ok, details);
}

void TForm1::applyKeepDataCurrent() {
    const bool keep = keepDataCurrent(*Settings);
    if (!keep) {
        if (m_updateTimer)
            m_updateTimer->stop();
        return;
    }
    if (!m_updateTimer) {
        m_updateTimer = new QTimer(this);
        m_updateTimer->setObjectName(QStringLiteral("tmrKeepCurrent"));
        connect(m_updateTimer, &QTimer::timeout, this, &TForm1::runBackgroundUpdate);
    }
    if (!m_updateTimer->isActive()) {
        m_updateTimer->start(kBackgroundUpdateMs);
        runBackgroundUpdate();
    }
}

void TForm1::runBackgroundUpdate() {
    if (m_sequence || (m_backgroundUpdate && m_backgroundUpdate->isRunning()))
        return;
    if (!m_backgroundUpdate) {
        m_backgroundUpdate = new BackgroundJob(this);
        connect(m_backgroundUpdate, &BackgroundJob::finished, this, [this](const JobOutcome& outcome) {
            const UpdaterReport report = std::exchange(m_backgroundReport, {});
            reopenLicencesIfReplaced();
            if (outcome.end == JobOutcome::End::Done)
                rememberUpdaterVerdict(report);
            showDataStatus();
            if (outcome.end == JobOutcome::End::Failed)
                setTransientStatus(QStringLiteral("Update failed"),
                                   QStringLiteral("The licence data could not be brought up to date: %1").arg(outcome.error));
            else if (outcome.end == JobOutcome::End::Done)
                setTransientStatus(report.shortText(), report.text());
            emit backgroundUpdateFinished();
        });
    }
    stopQuickFindBuild();
    setTransientStatus(QStringLiteral("Updating…"), QStringLiteral("The licence data is being brought up to date"));
    const UpdaterOptions options = windowUpdaterOptions(App.AppDataPath, m_services);
    m_backgroundUpdate->start(QStringLiteral("licence update"), [this, options](JobControl& control) {
        m_backgroundReport = runLicenceUpdate(options, control);
    });
}

void TForm1::rememberUpdaterVerdict(const UpdaterReport& report) {
    // A run that could not ask the server knows no more than the calendar.
    if (report.result == UpdaterReport::Result::Unusable || !DM.condb.isOpen())
        return;
    m_updaterVerdict.at = QDateTime::currentMSecsSinceEpoch();
    for (DailyService s : {DailyService::Amateur, DailyService::Gmrs})
        m_updaterVerdict.weekly[int(s)] = serviceStanding(DM.condb, s).weekly;
    m_updaterVerdict.weeklyNeeded = !report.weeklyNeeded.isEmpty();
    m_updaterVerdict.daysLeft = report.result == UpdaterReport::Result::Refused;
}

bool TForm1::backgroundUpdateRunning() const { return m_backgroundUpdate && m_backgroundUpdate->isRunning(); }

void TForm1::reopenLicencesIfReplaced() {
    // A complete weekly load from outside (quillmarsh-import --update) puts a new file under the
    // name; this connection would go on reading the old one.
    const QString file = DM.condb.fileName();
    if (file.isEmpty() || !DM.condb.isOpen() || m_sequence)
        return;
    const FileIdentity now = FileIdentity::of(file);
    if (!now.exists || now == m_licencesIdentity)
        return;
    if (m_licencesIdentity.exists) {
        try {
            DM.condb.close();
            DM.condb.open(file);
        } catch (const DatabaseError& e) {
            setTransientStatus(QStringLiteral("The licence data could not be opened again: %1").arg(e.reason()));
        }
    }
    m_licencesIdentity = FileIdentity::of(file);
}
