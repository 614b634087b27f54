#include "data/DailyChanges.h"

#include "core/ImportTypes.h"
#include "core/TextRoutines.h"
#include "data/ArchiveExtract.h"
#include "data/ImportEngine.h"
#include "data/LineReader.h"
#include "data/RecordParsers.h"
#include "data/UlsRecordAssembler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace {

const QString kDatesTable = QStringLiteral("quillmarsh_licence_dates");

QString serviceCode(DailyService service) { return service == DailyService::Amateur ? QStringLiteral("AMAT") : QStringLiteral("GMRS"); }

void ensureDatesTable(Database& db) {
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (service TEXT NOT NULL, kind TEXT NOT NULL, created TEXT NOT NULL,"
                           " applied TEXT NOT NULL)")
                .arg(kDatesTable));
}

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

// The FCC's unique system identifiers are numbers of up to about ten digits; eighteen keeps
// every real one and refuses what is no number at all.
bool isLicenceId(std::string_view id) {
    return !id.empty() && id.size() <= 18 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Field n (from 1) of a ULS record, as written.
std::string_view ulsField(std::string_view record, int n) {
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const size_t bar = record.find('|', start);
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
    }
    const size_t end = record.find('|', start);
    return record.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// HA and HV are the amateur services, ZA GMRS.
bool radioServiceBelongs(std::string_view code, DailyService service) {
    while (!code.empty() && code.front() == ' ')
        code.remove_prefix(1);
    while (!code.empty() && code.back() == ' ')
        code.remove_suffix(1);
    if (code.size() != 2)
        return false;
    const char a = char(code[0] & ~0x20), b = char(code[1] & ~0x20);
    if (service == DailyService::Amateur)
        return a == 'H' && (b == 'A' || b == 'V');
    return a == 'Z' && b == 'A';
}

} // namespace

QString dailyServiceName(DailyService service) { return service == DailyService::Amateur ? QStringLiteral("amateur") : QStringLiteral("GMRS"); }
QString dailyServiceTitle(DailyService service) {
    return service == DailyService::Amateur ? QStringLiteral("Amateur licences") : QStringLiteral("GMRS licences");
}
QString dateInWords(const QDate& d) { return QLocale(QLocale::English).toString(d, QStringLiteral("MMMM d, yyyy")); }

QDate countsCreationDate(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    qsizetype end = 0;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    const QByteArray line = text.first(end).toByteArray().trimmed();
    static const QByteArray kLabel = "file creation date:";
    if (!line.toLower().startsWith(kLabel))
        return {};
    // The date as the Unix date command writes it ("Sun Apr 12 07:02:11 EDT 2026"): the month's
    // name, the day after it and the year as the four-digit word; a "yyyy-mm-dd" word is read too.
    const QList<QByteArray> words = line.mid(kLabel.size()).simplified().split(' ');
    int month = 0, day = 0, year = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& w = words[i];
        const QDate iso = QDate::fromString(QString::fromLatin1(w), Qt::ISODate);
        if (w.size() == 10 && iso.isValid())
            return iso;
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
    return month && d.isValid() ? d : QDate();
}

QDate countsFileCreationDate(const QString& countsFile) {
    QFile f(countsFile);
    if (!QFileInfo(countsFile).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return countsCreationDate(f.read(4096));
}

ServiceStanding serviceStanding(Database& condb, DailyService service) {
    ServiceStanding s;
    if (!condb.tableExists(kDatesTable))
        return s;
    Statement st(condb, QStringLiteral("select kind, created from %1 where service = ?1 order by created").arg(kDatesTable));
    st.bind(1, serviceCode(service));
    while (st.step()) {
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
    return s;
}

void recordWeeklyLoad(Database& condb, DailyService service, const QDate& created) {
    ensureDatesTable(condb);
    Statement del(condb, QStringLiteral("delete from %1 where service = ?1").arg(kDatesTable));
    del.bind(1, serviceCode(service));
    del.execute();
    if (!created.isValid())
        return;
    Statement ins(condb, QStringLiteral("insert into %1 (service, kind, created, applied) values (?1, 'weekly', ?2, ?3)").arg(kDatesTable));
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
    return parts.isEmpty() ? QString() : QStringLiteral("Licence data of ") + parts.join(QStringLiteral(", "));
}

bool isPublishingDay(const QDate& day) { return day.dayOfWeek() >= Qt::Tuesday && day.dayOfWeek() <= Qt::Saturday; }

DailyPlan planDailyChain(const QDate& standing, const QList<QDate>& available) {
    DailyPlan plan;
    QList<int> order;
    for (int i = 0; i < available.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return available[a] < available[b]; });
    QDate at = standing;
    bool stopped = false;
    for (int i : order) {
        const QDate d = available[i];
        if (!d.isValid() || d <= at) {
            (stopped ? plan.afterGap : plan.older) << i;
            continue;
        }
        if (!stopped) {
            for (QDate between = at.addDays(1); between < d; between = between.addDays(1)) {
                if (isPublishingDay(between)) {
                    stopped = true;
                    plan.gapAfter = at;
                    break;
                }
            }
        }
        if (stopped) {
            plan.afterGap << i;
            continue;
        }
        plan.apply << i;
        at = d;
    }
    return plan;
}

QDate newerWeeklyShownBy(const QDate& weekly, const QList<QDate>& available) {
    if (!weekly.isValid())
        return {};
    const QDate next = weekly.addDays(7);
    for (const QDate& d : available)
        if (d.isValid() && d >= next)
            return next;
    return {};
}

// Published on the Sunday, in place by the Monday.
bool newerWeeklyDue(const QDate& weekly, const QDate& today) { return weekly.isValid() && today >= weekly.addDays(8); }

DayChanges readDayFolder(const QString& folder, DailyService service, const CountyTable& counties) {
    DayChanges day;
    day.service = service;
    const QString base = QDir(folder).absolutePath() + QLatin1Char('/');
    const QString counts = base + QStringLiteral("counts");
    if (!QFileInfo(counts).isFile())
        throw DailyRefused(QStringLiteral("the file \"counts\" is missing"));
    day.created = countsFileCreationDate(counts);
    if (!day.created.isValid())
        throw DailyRefused(QStringLiteral("its \"counts\" file carries no creation date"));

    struct Part {
        const char* file;
        TDataType kind;
        std::vector<std::vector<std::string>>* rows;
    };
    std::vector<Part> parts{{"EN.dat", service == DailyService::Amateur ? TDataType::AMT_EN : TDataType::GMRS_EN, &day.en},
                            {"HD.dat", service == DailyService::Amateur ? TDataType::AMT_HD : TDataType::GMRS_HD, &day.hd}};
    if (service == DailyService::Amateur)
        parts.push_back({"AM.dat", TDataType::AMT_AM, &day.am});
    // Licence records of the kind the other service's archives carry mean the archive is not
    // this service's, whatever its name says.
    if (service == DailyService::Gmrs && QFileInfo(base + QStringLiteral("AM.dat")).size() > 0)
        throw DailyRefused(QStringLiteral("it holds amateur records (AM.dat), so it is no GMRS archive"));
    for (const Part& part : parts) {
        const QString file = base + QLatin1String(part.file);
        if (!QFileInfo(file).isFile())
            throw DailyRefused(QStringLiteral("the record file %1 is missing").arg(QLatin1String(part.file)));
        try {
            LineReader reader(file);
            UlsRowVisitor visit;
            visit.row = [&](const UlsRecordAssembler::Record& rec, const RowValues& row) {
                // The id selects what the day deletes: anything but a number would delete
                // nothing or another licence's rows and leave the named one half changed.
                if (!isLicenceId(row.value(0)))
                    throw DailyRefused(QStringLiteral("line %1 of %2 names no licence by number").arg(rec.firstLine).arg(QLatin1String(part.file)));
                if (part.kind == TDataType::AMT_HD || part.kind == TDataType::GMRS_HD) {
                    const std::string_view code = ulsField(rec.text, 7);
                    if (!radioServiceBelongs(code, service))
                        throw DailyRefused(QStringLiteral("line %1 of HD.dat is a licence of the radio service \"%2\", not of the %3 service")
                                               .arg(rec.firstLine)
                                               .arg(QString::fromUtf8(code.data(), qsizetype(code.size())).left(8), dailyServiceName(service)));
                }
                std::vector<std::string> values;
                values.reserve(std::size_t(row.count()));
                for (int i = 0; i < row.count(); ++i)
                    values.emplace_back(row.value(i));
                day.licences.insert(values.front());
                part.rows->push_back(std::move(values));
            };
            // A licence whose record cannot be read would be left half changed: the day is refused.
            visit.skipped = [&](const UlsRecordAssembler::Record& rec, const char* reason) {
                throw DailyRefused(QStringLiteral("line %1 of %2 is damaged (%3)")
                                       .arg(rec.firstLine)
                                       .arg(QLatin1String(part.file), QString::fromLatin1(reason)));
            };
            readUlsRows(reader, part.kind, counties, visit);
        } catch (const DailyRefused&) {
            throw;
        } catch (const std::exception& e) {
            throw DailyRefused(QString::fromUtf8(e.what()));
        }
    }
    return day;
}

void applyDay(Database& condb, const DayChanges& day, JobControl* control) {
    const bool amateur = day.service == DailyService::Amateur;
    // Changed pages stay in memory until the commit instead of spilling into the file under an
    // exclusive lock: the look-ups on other connections go on reading meanwhile. A larger cache
    // than the default 2 MB keeps the index pages a day's deletes and inserts visit again and again.
    condb.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    condb.exec(QStringLiteral("PRAGMA cache_size = -131072"));
    ensureDatesTable(condb);
    // Where the service stands is read under the write lock: another run that applied a day
    // meanwhile is seen here, not overwritten by an older one.
    TransactionGuard tx(condb, Database::Begin::Immediate);
    const ServiceStanding standing = serviceStanding(condb, day.service);
    if (!standing.weekly.isValid())
        throw DailyRefused(QStringLiteral("the date of the weekly %1 data is not known").arg(dailyServiceName(day.service)));
    if (day.created <= standing.current())
        throw DayAlreadyApplied(QStringLiteral("the %1 changes of %2 are in already").arg(dailyServiceName(day.service), dateInWords(day.created)));
    if (planDailyChain(standing.current(), {day.created}).apply.isEmpty())
        throw DailyRefused(QStringLiteral("a day before %1 is missing").arg(dateInWords(day.created)));
    const QString code = serviceCode(day.service);
    // A licence id the other service holds keeps its rows; the day's rows for it are not written.
    std::set<std::string> foreign;
    {
        Statement other(condb, QStringLiteral("select 1 from FCC_EN where unique_system_identifier = ?1 and service <> ?2 limit 1"));
        for (const std::string& usi : day.licences) {
            other.bindStaticText(1, usi.data(), int(usi.size()));
            other.bind(2, code);
            if (other.step())
                foreign.insert(usi);
            other.reset();
        }
    }
    if (!foreign.empty())
        throw DailyRefused(QStringLiteral("%1 of its licences belong to the other service (licence %2 among them)")
                               .arg(foreign.size())
                               .arg(QString::fromStdString(*foreign.begin())));
    {
        // The licence's other rows go only when no entity row of the other service claims it.
        Statement en(condb, QStringLiteral("delete from FCC_EN where unique_system_identifier = ?1 and service = ?2"));
        const QString notOther = QStringLiteral(" where unique_system_identifier = ?1 and not exists (select 1 from FCC_EN o"
                                                " where o.unique_system_identifier = ?1 and o.service <> ?2)");
        Statement hd(condb, QStringLiteral("delete from FCC_HD") + notOther);
        Statement am(condb, QStringLiteral("delete from FCC_AM") + notOther);
        qint64 n = 0;
        for (const std::string& usi : day.licences) {
            for (Statement* st : {&en, &hd, &am}) {
                st->bindStaticText(1, usi.data(), int(usi.size()));
                st->bind(2, code);
                st->execute();
            }
            if (control && (++n & 0xFF) == 0)
                control->checkCancelled();
        }
    }
    auto insertAll = [&](TDataType kind, const std::vector<std::vector<std::string>>& rows) {
        Statement ins(condb, importInsertSql(kind));
        qint64 n = 0;
        for (const std::vector<std::string>& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                ins.bindStaticText(int(i) + 1, row[i].data(), int(row[i].size()));
            ins.execute();
            if (control && (++n & 0xFF) == 0)
                control->checkCancelled();
        }
    };
    insertAll(amateur ? TDataType::AMT_EN : TDataType::GMRS_EN, day.en);
    insertAll(amateur ? TDataType::AMT_HD : TDataType::GMRS_HD, day.hd);
    if (amateur)
        insertAll(TDataType::AMT_AM, day.am);
    Statement rec(condb, QStringLiteral("insert into %1 (service, kind, created, applied) values (?1, 'daily', ?2, ?3)").arg(kDatesTable));
    rec.bindAll({code, dateText(day.created), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    rec.execute();
    if (control)
        control->checkCancelled();
    tx.commit();
}

namespace {

// A daily archive holds a few megabytes; anything far larger is not one.
constexpr quint64 kMaxDailyMember = quint64(256) * 1024 * 1024;

// An error text of the unpacking names the file it was given; the person knows it by its name.
QString withoutFolder(QString text, const QString& path, const QString& name) {
    text.replace(path, name);
    text.replace(QDir::toNativeSeparators(path), name);
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

DailyInput prepareDailyInput(const QString& path, const QString& workFolder) {
    DailyInput in;
    const QFileInfo info(path);
    in.name = info.fileName();
    in.path = path;
    if (info.isDir()) {
        in.folder = info.absoluteFilePath();
    } else if (info.isFile()) {
        static std::atomic<int> serial = 0;
        in.folder = QDir(workFolder).absoluteFilePath(QStringLiteral("day-%1").arg(++serial));
        try {
            QDir().mkpath(in.folder);
            extractArchive(info.absoluteFilePath(), in.folder, kMaxDailyMember);
        } catch (const std::exception& e) {
            // A web page served in its place is no day at all: not a gap in the chain.
            in.problem = QStringLiteral("it could not be read: %1").arg(withoutFolder(QString::fromUtf8(e.what()), info.absoluteFilePath(), in.name));
            return in;
        }
    } else if (info.exists() || info.isSymLink()) {
        in.problem = QStringLiteral("it is not a regular file");
        return in;
    } else {
        in.problem = QStringLiteral("there is no such file or folder");
        return in;
    }
    const QString lower = in.name.toLower();
    if (lower.startsWith(QLatin1String("l_am")))
        in.service = DailyService::Amateur;
    else if (lower.startsWith(QLatin1String("l_gm")))
        in.service = DailyService::Gmrs;
    else
        in.service = QFileInfo(in.folder + QStringLiteral("/AM.dat")).isFile() ? DailyService::Amateur : DailyService::Gmrs;
    in.created = countsFileCreationDate(in.folder + QStringLiteral("/counts"));
    if (!in.created.isValid())
        in.problem = QStringLiteral("its \"counts\" file is missing or carries no creation date");
    return in;
}

namespace {

QString daysText(int n) { return n == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n); }

} // namespace

DailyRunReport applyDailyInputs(Database& condb, const CountyTable& counties, const QList<DailyInput>& inputs, JobControl* control) {
    DailyRunReport report;
    for (const DailyInput& in : inputs) {
        if (!in.problem.isEmpty()) {
            report.lines << QStringLiteral("Refused %1: %2.").arg(in.name, in.problem);
            report.refused = true;
        }
    }
    for (DailyService service : {DailyService::Amateur, DailyService::Gmrs}) {
        QList<int> mine;
        QList<QDate> dates;
        for (int i = 0; i < inputs.size(); ++i) {
            if (inputs[i].service == service && inputs[i].problem.isEmpty()) {
                mine << i;
                dates << inputs[i].created;
            }
        }
        if (mine.isEmpty())
            continue;
        const QString name = dailyServiceName(service);
        const QString title = dailyServiceTitle(service);
        const ServiceStanding standing = serviceStanding(condb, service);
        if (!standing.weekly.isValid()) {
            report.summary << QStringLiteral("%1: the date of the weekly data loaded is not known, so the complete weekly files must be loaded (File > Update Data).").arg(title);
            report.lines << QStringLiteral("The date of the weekly %1 data is not known: a full update is needed.").arg(name);
            report.gapServices << name;
            report.refused = true;
            continue;
        }
        const DailyPlan plan = planDailyChain(standing.current(), dates);
        for (int i : plan.older) {
            const DailyInput& in = inputs[mine[i]];
            report.lines << (in.created <= standing.current() && (standing.days.contains(in.created) || in.created == standing.weekly)
                                 ? QStringLiteral("Skipped %1: the %2 changes of %3 are in already.").arg(in.name, name, dateInWords(in.created))
                             : in.created <= standing.weekly
                                 ? QStringLiteral("Skipped %1: its day, %2, is older than the weekly %3 data of %4.")
                                       .arg(in.name, dateInWords(in.created), name, dateInWords(standing.weekly))
                                 : QStringLiteral("Skipped %1: the %2 changes of %3 came from another archive already.")
                                       .arg(in.name, name, dateInWords(in.created)));
        }
        int applied = 0;
        QString refusedDay;
        bool stopped = false;
        for (int i : plan.apply) {
            const DailyInput& in = inputs[mine[i]];
            if (stopped) {
                report.lines << QStringLiteral("Not applied %1: an earlier %2 day was not applied.").arg(in.name, name);
                continue;
            }
            if (control)
                control->checkCancelled();
            try {
                const DayChanges day = readDayFolder(in.folder, service, counties);
                if (day.created != in.created)
                    throw DailyRefused(QStringLiteral("its date changed while it was read"));
                applyDay(condb, day, control);
                ++applied;
                ++report.applied;
                report.lines << QStringLiteral("Applied %1: the %2 changes of %3, %4 licences.")
                                    .arg(in.name, name, dateInWords(in.created))
                                    .arg(day.licences.size());
            } catch (const DayAlreadyApplied& e) {
                report.lines << QStringLiteral("Skipped %1: %2 (another update got there first).").arg(in.name, e.reason());
            } catch (const DailyRefused& e) {
                report.lines << QStringLiteral("Refused %1: %2.").arg(in.name, e.reason());
                refusedDay = QStringLiteral("the archive of %1 (%2) was refused: %3").arg(dateInWords(in.created), in.name, e.reason());
                report.refused = true;
                stopped = true;
            } catch (const DatabaseError& e) {
                // The days before are committed and stay; the report says so before the error.
                report.databaseError = QStringLiteral("The licence database failed while the %1 changes of %2 (%3) were applied: %4")
                                           .arg(name, dateInWords(in.created), in.name, e.reason());
                report.lines << report.databaseError;
                report.summary << QStringLiteral("%1: %2 applied before the database failed, now current to %3.")
                                      .arg(title, daysText(applied), dateInWords(serviceStanding(condb, service).current()));
                return report;
            }
        }
        const QDate now = serviceStanding(condb, service).current();
        QString sentence = applied ? QStringLiteral("%1: %2 applied, now current to %3").arg(title, daysText(applied), dateInWords(now))
                                   : QStringLiteral("%1: nothing new, current to %2").arg(title, dateInWords(now));
        if (!refusedDay.isEmpty())
            sentence += QStringLiteral("; ") + refusedDay;
        // The days still go in when their chain holds (they bring the same licences); the newer
        // weekly archive is the sounder base, so the full update is offered beside them.
        if (const QDate weekly = newerWeeklyShownBy(standing.weekly, dates); weekly.isValid()) {
            report.lines << QStringLiteral("A newer weekly file of %1 (of %2) is out: a full update is available.").arg(name, dateInWords(weekly));
            sentence += QStringLiteral("; a newer weekly file (of %1) is out").arg(dateInWords(weekly));
            report.newerWeekly << name;
        }
        if (plan.gapAfter.isValid()) {
            report.lines << QStringLiteral("The daily files of %1 have a gap after %2: a full update is needed.").arg(name, dateInWords(plan.gapAfter));
            for (int i : plan.afterGap)
                report.lines << QStringLiteral("Not applied %1: it lies after the gap.").arg(inputs[mine[i]].name);
            sentence += QStringLiteral("; a day after %1 is not published, so the complete weekly files are needed").arg(dateInWords(plan.gapAfter));
            report.gapServices << name;
            report.refused = true;
        }
        report.summary << sentence + QLatin1Char('.');
    }
    if (report.summary.isEmpty() && !report.refused)
        report.summary << QStringLiteral("Licence data is up to date.");
    return report;
}
