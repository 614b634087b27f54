/*
 * Reads the creation date from a ULS counts member and keeps each service's load dates in a table
 * inside the licence database. recordWeeklyLoad clears all of a service's rows and then writes one
 * weekly row. recordDailyLoad appends one day. serviceStanding reads the rows back in date order
 * and keeps only the days after the weekly one, and licenceDataText builds its text from each
 * service's current date. Dates are stored as ISO text, so the SQL `order by` sorts them by date.
 */
#include "data/LicenceDates.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

const QString kDatesTable = QStringLiteral("quillmarsh_licence_dates");

// Only Amateur maps to AMAT; any other value gives GMRS.
QString serviceCode(DailyService service) { return service == DailyService::Amateur ? QStringLiteral("AMAT") : QStringLiteral("GMRS"); }

void ensureDatesTable(Database& db) {
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (service TEXT NOT NULL, kind TEXT NOT NULL, created TEXT NOT NULL,"
                           " applied TEXT NOT NULL)")
                .arg(kDatesTable));
}

// Compares the first three letters without regard to case, so "April" and "APR" both give 4. A
// word shorter than three letters, or one with no matching name, gives 0.
int monthOf(QByteArrayView word) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3)
        return 0;
    const QByteArray lower = word.first(3).toByteArray().toLower();
    for (int m = 0; m < 12; ++m)
        if (lower == names[m])
            return m + 1;
    return 0;
}

bool allDigits(QByteArrayView w) {
    return !w.isEmpty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString dateText(const QDate& d) { return d.toString(Qt::ISODate); }

} // namespace

QString dailyServiceName(DailyService service) { return service == DailyService::Amateur ? QStringLiteral("amateur") : QStringLiteral("GMRS"); }
QString dailyServiceTitle(DailyService service) {
    return service == DailyService::Amateur ? QStringLiteral("Amateur licences") : QStringLiteral("GMRS licences");
}
QString dateInWords(const QDate& d) { return QLocale(QLocale::English).toString(d, QStringLiteral("MMMM d, yyyy")); }

QDate countsCreationDate(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    // The first line ends at the first CR or LF, so any line ending works; text with neither is
    // read whole.
    qsizetype end = 0;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    const QByteArray line = text.first(end).toByteArray().trimmed();
    static const QByteArray kLabel = "file creation date:";
    // If the first line does not start with the label (in any case), there is no date.
    if (!line.toLower().startsWith(kLabel))
        return {};
    // The date as the Unix date command writes it ("Sun Apr 12 07:02:11 EDT 2026"): the month's
    // name, the day after it and the year as the four-digit word; a "yyyy-mm-dd" word is read too.
    const QList<QByteArray> words = line.mid(kLabel.size()).simplified().split(' ');
    int month = 0, day = 0, year = 0;
    // Traced on "Sun Apr 12 07:02:11 EDT 2026": "Sun" is no month. "Apr" is followed by "12",
    // which gives month 4 and day 12, and "12" is then skipped. The time and "EDT" match nothing,
    // and "2026" sets the year.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& w = words[i];
        const QDate iso = QDate::fromString(QString::fromLatin1(w), Qt::ISODate);
        // A ten-character word that QDate reads as ISO, such as "2026-04-12", ends the search at
        // once.
        if (w.size() == 10 && iso.isValid())
            return iso;
        // Only the first month name followed by a one- or two-digit word is taken. Any four-digit
        // word sets the year, and the last one wins.
        if (!month && w.size() <= 9 && monthOf(w) && !allDigits(w)) {
            if (i + 1 < words.size() && allDigits(words[i + 1]) && words[i + 1].size() <= 2) {
                month = monthOf(w);
                day = words[i + 1].toInt();
                ++i;
            }
        } else if (allDigits(w) && w.size() == 4) {
            year = w.toInt();
        }
    }
    const QDate d(year, month, day);
    // With no month the result is invalid even when a year was found. An impossible date such as
    // February 30 is invalid too.
    return month && d.isValid() ? d : QDate();
}

QDate countsFileCreationDate(const QString& countsFile) {
    QFile f(countsFile);
    // Only the first 4096 bytes are read, which is enough for the first line.
    if (!QFileInfo(countsFile).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return countsCreationDate(f.read(4096));
}

// With today April 10, an archive of April 12 passes and one of April 13 is ahead. An invalid date
// on either side is never ahead.
bool datedAhead(const QDate& created, const QDate& today) { return created.isValid() && today.isValid() && created > today.addDays(2); }

QString datedAheadReason(const QDate& created) {
    return QStringLiteral("it is dated %1, which has not come yet").arg(dateInWords(created));
}

ServiceStanding serviceStanding(Database& condb, DailyService service) {
    ServiceStanding s;
    // A database without the table has no recorded loads, so weekly stays invalid and days stays
    // empty.
    if (!condb.tableExists(kDatesTable))
        return s;
    Statement st(condb, QStringLiteral("select kind, created from %1 where service = ?1 order by created").arg(kDatesTable));
    st.bind(1, serviceCode(service));
    while (st.step()) {
        // Rows whose created text is not an ISO date are skipped.
        const QDate d = QDate::fromString(st.text(1), Qt::ISODate);
        if (!d.isValid())
            continue;
        if (st.text(0) == QLatin1String("weekly"))
            s.weekly = d;
        else
            s.days << d;
    }
    // Days older than the weekly load (an earlier week's, never expected) do not count.
    s.days.removeIf([&](const QDate& d) { return !s.weekly.isValid() || d <= s.weekly; });
    // Without a known weekly date every day was dropped above, so current() is invalid.
    return s;
}

void recordWeeklyLoad(Database& condb, DailyService service, const QDate& created) {
    ensureDatesTable(condb);
    // Every row of the service goes, days included, before the weekly row is written. With an
    // invalid date nothing is written, so the weekly date then reads as not known.
    Statement del(condb, QStringLiteral("delete from %1 where service = ?1").arg(kDatesTable));
    del.bind(1, serviceCode(service));
    del.execute();
    if (!created.isValid())
        return;
    Statement ins(condb, QStringLiteral("insert into %1 (service, kind, created, applied) values (?1, 'weekly', ?2, ?3)").arg(kDatesTable));
    // `applied` is the UTC time of recording, as ISO text.
    ins.bindAll({serviceCode(service), dateText(created), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    ins.execute();
}

QString licenceDataText(Database& condb) {
    QStringList parts;
    for (DailyService s : {DailyService::Amateur, DailyService::Gmrs}) {
        const QDate d = serviceStanding(condb, s).current();
        if (d.isValid())
            parts << QStringLiteral("%1 (%2)").arg(dateInWords(d), dailyServiceName(s));
    }
    // For example "Licence data of April 12, 2026 (amateur), April 10, 2026 (GMRS)". A service
    // with no known date is left out.
    return parts.isEmpty() ? QString() : QStringLiteral("Licence data of ") + parts.join(QStringLiteral(", "));
}

void recordDailyLoad(Database& condb, DailyService service, const QDate& created) {
    ensureDatesTable(condb);
    // A day is added as given. Days not after the weekly date stay in the table, but
    // serviceStanding drops them when reading.
    Statement rec(condb, QStringLiteral("insert into %1 (service, kind, created, applied) values (?1, 'daily', ?2, ?3)").arg(kDatesTable));
    rec.bindAll({serviceCode(service), dateText(created), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    rec.execute();
}
