#pragma once
// The daily licence changes the FCC publishes between its weekly complete archives: where each
// US service stands (the weekly archive loaded and the days applied since, kept in the licence
// database), which of the published days to apply, reading one day's record files with the
// weekly load's own rules, and applying a day in one transaction.
// Collaborators: readUlsRows and the row builders (the weekly load's parsers), LicenceRowWriter
// (the rows' SQL, shared with the weekly load), LicenceDates (where each service stands),
// LicenceUpdater, quillmarsh-import --daily.

#include "core/Database.h"
#include "core/Job.h"
#include "data/LicenceDates.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/RecordParsers.h"

// A daily archive holds a few megabytes; anything far larger is not one (nor any member of one).
constexpr qint64 kMaxDailyArchiveBytes = qint64(256) * 1024 * 1024;

// The FCC creates daily archives on Tuesday to Saturday mornings; a day in that range that is
// missing from the chain is a gap.
bool isPublishingDay(const QDate& day);

// Which of the available daily archives (their creation dates) to apply, in order, from where the
// service stands: the newer ones, as long as no publishing day between two of them (or between the
// standing and the first) is missing. `older` are those not newer than the standing (or the same
// day twice); after a gap, `gapAfter` is the last date the chain reaches and the rest is left.
struct DailyPlan {
    QList<int> apply;
    QList<int> older;
    QList<int> afterGap;
    QDate gapAfter;   // valid when there is a gap
};
DailyPlan planDailyChain(const QDate& standing, const QList<QDate>& available);
// The FCC makes a complete weekly archive every Sunday. A daily archive dated on or after the day
// of the next one after `weekly` shows that a newer weekly archive than the one loaded is out:
// that day, or an invalid date.
QDate newerWeeklyShownBy(const QDate& weekly, const QList<QDate>& available);
// By the calendar alone: on `today` the weekly archive after `weekly` has surely been published.
bool newerWeeklyDue(const QDate& weekly, const QDate& today);

// Why a day's archive is not applied.
class DailyRefused : public std::runtime_error {
public:
    explicit DailyRefused(const QString& why) : std::runtime_error(why.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};
// The day was applied already (from another archive of the same day, or by another run that got
// there first): nothing to do, nothing wrong.
class DayAlreadyApplied : public DailyRefused {
public:
    using DailyRefused::DailyRefused;
};

// One day's rows, read from its extracted folder (EN.dat, HD.dat, for amateur AM.dat, counts).
// An order-free digest of a set of rows: their count and the sum of each row's hash.
struct RowsDigest {
    quint64 count = 0;
    quint64 sum = 0;
    void add(quint64 rowHash) {
        ++count;
        sum += rowHash;
    }
    bool operator==(const RowsDigest&) const = default;
};

// One day, read and checked whole: its date and every licence it names. Its rows are read again
// from the folder while they are written, so a day never needs memory for all of them at once.
struct DayChanges {
    DailyService service = DailyService::Amateur;
    QDate created;
    QString folder;
    std::shared_ptr<const CountyTable> counties;
    std::set<std::string, std::less<>> licences;   // every unique_system_identifier the day names
    qint64 rows = 0;
    // Per licence and table (EN, HD, AM): a digest of the day's rows, so that rows the day leaves
    // as they are need not be deleted and written again (each EN row sits in seven indexes).
    std::map<std::string, std::array<RowsDigest, 3>, std::less<>> digests;
    // The licences with an active HD row in the day: Quick Find ranks by it, so a licence whose
    // entity rows stay and whose activity stays (a renewal) keeps its entries.
    std::set<std::string, std::less<>> active;
};
// Throws DailyRefused when a record file or the counts file is missing or unreadable, a record
// is damaged beyond the import's rules, a licence id is not a number, or a record belongs to the
// other service (an HD record's radio service code, AM records in a GMRS day).
DayChanges readDayFolder(const QString& folder, DailyService service, const CountyTable& counties);

// Replaces the rows of every licence the day names by the day's rows (none where the day has none
// of a kind) and records the day, in one transaction: a failure or a cancel leaves the database
// as it was. The transaction takes the write lock first and reads where the service stands
// inside it: a day not newer than that throws DayAlreadyApplied, a day that does not follow it
// (a publishing day missing between) DailyRefused. Rows of a licence held by the other service
// are never touched.
void applyDay(Database& condb, const DayChanges& day, JobControl* control = nullptr);

// A daily archive or its extracted folder, ready to be placed in its service's chain.
struct DailyInput {
    QString name;      // as given (file or folder name)
    QString path;      // as given
    QString folder;    // the extracted record files
    DailyService service = DailyService::Amateur;
    QDate created;     // invalid when `problem` says why it cannot be used
    QString problem;
};
// Extracts an archive into a new folder under `workFolder` (a folder is used as it is). The
// service is the name's (l_am_…, l_gm_…), else amateur when an AM.dat is there.
DailyInput prepareDailyInput(const QString& path, const QString& workFolder);

// What applying a set of daily inputs did: one sentence per service a person reads first
// ("Amateur licences: 3 days applied, now current to December 10, 2026."), and the file by file
// detail, each line a sentence.
struct DailyRunReport {
    QStringList summary;
    QStringList lines;
    int applied = 0;
    bool refused = false;       // an input, a day or a chain was refused (also a gap)
    QStringList gapServices;    // services whose chain broke: a full update is needed
    QStringList newerWeekly;    // services with a newer weekly archive out: a full update is available
    QString databaseError;      // the database failed part-way: what went before is kept and told
};
// For each service: the inputs newer than where it stands, in date order, as long as the chain
// holds; each day in its own transaction; a refused day stops its service's chain there. A cancel
// (JobCancelled) between days keeps the days applied; inside one it rolls that day back.
DailyRunReport applyDailyInputs(Database& condb, const CountyTable& counties, const QList<DailyInput>& inputs,
                                JobControl* control = nullptr);
