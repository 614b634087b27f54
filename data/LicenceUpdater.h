#pragma once
// LicenceUpdater: brings the licence data of a data folder up to date from the servers, with
// nothing downloaded twice and nothing lost. Under the folder's update lock it asks the FCC for
// each US service's daily archives with conditional requests (copies kept in <data>/daily), reads
// their dates and decides per service: a gap in the chain, a day that shows a newer weekly archive,
// a weekly date not known, or (once the calendar says one is out) a weekly archive newer than the
// one loaded means the complete weekly update (built beside the data in use, checked, swapped,
// backed up, as Update Data does); otherwise the days newer than where the service stands are
// applied in order. The Canadian list is reloaded only when the server's copy changed. A run that
// could not ask the server says so and changes nothing.
// Used by quillmarsh-import --update (and so the systemd timer), the window's Apply Daily Changes
// and its background updates (which leave a needed weekly load to Update Data).
// Collaborators: UpdateLock, FetchState/fetchIfChanged, DailyChanges, UpdateSequence (the weekly
// update), ImportEngine, ServiceConfig.

#include "core/Job.h"
#include "core/Services.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct UpdaterOptions {
    QString dataFolder;
    ServiceConfig services;
    // False: a needed weekly load is reported (weeklyNeeded), not done; the window offers Update Data.
    bool weeklyLoads = true;
    QDate today = QDate::currentDate();
};

struct UpdaterReport {
    enum class Result {
        Current,    // nothing new
        Applied,    // days applied or a weekly update loaded, nothing refused
        Refused,    // something was refused or is still needed; what went in before it stays
        Unusable,   // the folder, its data or the server could not be used: nothing changed
    };
    Result result = Result::Current;
    QStringList summary;        // one sentence per service, or the one sentence of an unusable run
    QStringList details;        // file by file
    QStringList weeklyNeeded;   // services whose complete weekly files must be loaded (Update Data)
    int daysApplied = 0;
    bool weeklyLoaded = false;
    bool changed() const { return daysApplied > 0 || weeklyLoaded; }
    // 0 applied or already current, 1 something refused, 2 nothing could be done.
    int exitStatus() const;
    QString text() const;       // the summary, then the details
    // A few words for a status bar ("Updated: 6 days"); the sentences go to its tool-tip.
    QString shortText() const;
};

UpdaterReport runLicenceUpdate(const UpdaterOptions& options, JobControl& control);

// Removes what a run that was killed left in the data folder: the work folders it unpacked days
// into. A folder of the same kind of name that the updater did not make, or a link, stays.
void removeUpdateLeftovers(const QString& dataFolder);
// A work folder for unpacking days in the data folder, marked as the updater's own; null, with
// the reason, when it cannot be made.
std::unique_ptr<QTemporaryDir> makeUpdateWorkFolder(const QString& dataFolder, QString* problem);
