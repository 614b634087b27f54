#pragma once
// Where the licence data of each US service stands: the creation date of the weekly archive it
// was loaded from (read from the archive's "counts" member) and of each daily archive applied
// since, kept in the licence database beside the rows they describe, so that a swap or a rollback
// carries them along.
// Collaborators: ImportEngine (records a weekly load), DailyChanges (records each day, plans the
// chain), LicenceUpdater, the main window's status and About.

#include "core/Database.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

enum class DailyService { Amateur, Gmrs };
QString dailyServiceName(DailyService service);   // "amateur", "GMRS"
QString dailyServiceTitle(DailyService service);  // "Amateur licences", "GMRS licences"
QString dateInWords(const QDate& d);              // "December 10, 2026"

// The date on the first line of a ULS archive's "counts" member ("File Creation Date: Sun Apr 12
// 07:02:11 EDT 2026"); invalid when the text carries none.
QDate countsCreationDate(QByteArrayView countsText);
// The same read from a counts file (invalid when it is missing or unreadable).
QDate countsFileCreationDate(const QString& countsFile);
// An archive dated more than two days after `today` (the slack covers time zones and a clock a
// little behind) is not what the FCC wrote: a service standing at its date would pass over every
// real day and weekly file after it for good. Such an archive is refused.
bool datedAhead(const QDate& created, const QDate& today = QDate::currentDate());
QString datedAheadReason(const QDate& created);   // "it is dated April 12, 2099, which has not come yet"

// Where a service stands: the creation date of its weekly archive and of each day applied since,
// oldest first. An invalid weekly date: not known (data loaded before the dates were kept).
struct ServiceStanding {
    QDate weekly;
    QList<QDate> days;
    QDate current() const { return days.isEmpty() ? weekly : days.last(); }
};
ServiceStanding serviceStanding(Database& condb, DailyService service);
// A new weekly load of the service, in the caller's transaction: the days applied before are
// forgotten with the data they changed.
void recordWeeklyLoad(Database& condb, DailyService service, const QDate& created);
// "Licence data of <date>" for each US service whose date is known; empty when none is.
QString licenceDataText(Database& condb);

// A day applied, in the caller's transaction.
void recordDailyLoad(Database& condb, DailyService service, const QDate& created);
