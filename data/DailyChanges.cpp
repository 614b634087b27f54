#include "data/DailyChanges.h"

#include "core/ImportTypes.h"
#include "core/TextRoutines.h"
#include "data/ArchiveExtract.h"
#include "data/LicenceRows.h"
#include "data/QuickFindIndex.h"
#include "data/LineReader.h"
#include "data/RecordParsers.h"
#include "data/UlsRecordAssembler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <atomic>
#include <optional>
#include <string_view>

namespace {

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

namespace {

struct DayPart {
    const char* file;
    TDataType kind;
};

int tableOf(TDataType kind) {
    return kind == TDataType::AMT_EN || kind == TDataType::GMRS_EN ? 0 : kind == TDataType::AMT_AM ? 2 : 1;
}

std::vector<DayPart> dayParts(DailyService service) {
    if (service == DailyService::Amateur)
        return {{"EN.dat", TDataType::AMT_EN}, {"HD.dat", TDataType::AMT_HD}, {"AM.dat", TDataType::AMT_AM}};
    return {{"EN.dat", TDataType::GMRS_EN}, {"HD.dat", TDataType::GMRS_HD}};
}

// Every row of the day's record files, checked by the rules a day must pass: a record that
// cannot be read, names no licence by number or belongs to the other service refuses the day
// (a licence left half changed would be worse than a day not applied).
void readDayRows(const QString& base, DailyService service, const CountyTable& counties,
                 const std::function<void(const DayPart&, const RowValues&)>& row) {
    for (const DayPart& part : dayParts(service)) {
        const QString file = base + QLatin1String(part.file);
        if (!QFileInfo(file).isFile())
            throw DailyRefused(QStringLiteral("the record file %1 is missing").arg(QLatin1String(part.file)));
        try {
            LineReader reader(file);
            UlsRowVisitor visit;
            visit.row = [&](const UlsRecordAssembler::Record& rec, const RowValues& values) {
                // The id selects what the day deletes: anything but a number would delete
                // nothing or another licence's rows and leave the named one half changed.
                if (!isLicenceId(values.value(0)))
                    throw DailyRefused(QStringLiteral("line %1 of %2 names no licence by number").arg(rec.firstLine).arg(QLatin1String(part.file)));
                if (part.kind == TDataType::AMT_HD || part.kind == TDataType::GMRS_HD) {
                    const std::string_view code = ulsField(rec.text, 7);
                    if (!radioServiceBelongs(code, service))
                        throw DailyRefused(QStringLiteral("line %1 of HD.dat is a licence of the radio service \"%2\", not of the %3 service")
                                               .arg(rec.firstLine)
                                               .arg(QString::fromUtf8(code.data(), qsizetype(code.size())).left(8), dailyServiceName(service)));
                }
                row(part, values);
            };
            visit.skipped = [&](const UlsRecordAssembler::Record& rec, const char* reason) {
                throw DailyRefused(QStringLiteral("line %1 of %2 is damaged (%3)")
                                       .arg(rec.firstLine)
                                       .arg(QLatin1String(part.file), QString::fromLatin1(reason)));
            };
            readUlsRows(reader, part.kind, counties, visit);
        } catch (const DailyRefused&) {
            throw;
        } catch (const JobCancelled&) {
            throw;
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw DailyRefused(QString::fromUtf8(e.what()));
        }
    }
}

} // namespace

DayChanges readDayFolder(const QString& folder, DailyService service, const CountyTable& counties) {
    DayChanges day;
    day.service = service;
    day.folder = QDir(folder).absolutePath() + QLatin1Char('/');
    const QString counts = day.folder + QStringLiteral("counts");
    if (!QFileInfo(counts).isFile())
        throw DailyRefused(QStringLiteral("the file \"counts\" is missing"));
    day.created = countsFileCreationDate(counts);
    if (!day.created.isValid())
        throw DailyRefused(QStringLiteral("its \"counts\" file carries no creation date"));
    // Licence records of the kind the other service's archives carry mean the archive is not
    // this service's, whatever its name says.
    if (service == DailyService::Gmrs && QFileInfo(day.folder + QStringLiteral("AM.dat")).size() > 0)
        throw DailyRefused(QStringLiteral("it holds amateur records (AM.dat), so it is no GMRS archive"));
    day.counties = std::make_shared<const CountyTable>(counties);
    std::vector<std::string_view> values;
    readDayRows(day.folder, service, counties, [&](const DayPart& part, const RowValues& row) {
        day.licences.emplace(row.value(0));
        ++day.rows;
        values.clear();
        for (int i = 0; i < row.count(); ++i)
            values.push_back(row.value(i));
        auto it = day.digests.find(row.value(0));
        if (it == day.digests.end())
            it = day.digests.emplace(std::string(row.value(0)), std::array<RowsDigest, 3>{}).first;
        it->second[size_t(tableOf(part.kind))].add(rowHash(values));
        if (tableOf(part.kind) == 1 && row.count() > 1 && row.value(1) == "A")
            day.active.emplace(row.value(0));
    });
    return day;
}

void applyDay(Database& condb, const DayChanges& day, JobControl* control) {
    // Changed pages stay in memory until the commit instead of spilling into the file under an
    // exclusive lock: the look-ups on other connections go on reading meanwhile. A larger cache
    // than the default 2 MB keeps the index pages a day's deletes and inserts visit again and again.
    condb.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    condb.exec(QStringLiteral("PRAGMA cache_size = -131072"));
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
    // A table whose rows of a licence the day leaves exactly as they are is not touched: a renewal
    // rewrites the HD row, not the entity row and its seven indexes. A licence's one row that the
    // day replaces by one row is rewritten in place, only the values that differ; other changes
    // delete the licence's rows of the table and insert the day's. Everything is read and decided
    // before anything is written.
    enum class Change : unsigned char { Keep, Rewrite, Replace };
    struct Plan {
        std::array<Change, 3> change{Change::Replace, Change::Replace, Change::Replace};
        std::array<bool, 3> held{};   // the licence has rows in the table now
        bool reindex = false;
    };
    std::map<std::string_view, Plan> changes;
    LicenceRemover remover(condb, day.service);
    // A licence id the other service holds keeps its rows; such a day is not this service's.
    qint64 foreign = 0;
    std::string_view firstForeign;
    qint64 n = 0;
    std::vector<std::string_view> values;
    for (const std::string& usi : day.licences) {
        const auto digest = day.digests.find(usi);
        Plan plan;
        bool wasActive = false, other = false;
        for (int table = 0; table < 3 && !other; ++table) {
            RowsDigest now;
            other = !remover.forEachRow(usi, table, [&](const Statement& st) {
                if (table == 1 && st.utf8(1) == "A")
                    wasActive = true;
                values.clear();
                for (int c = 0; c < st.columnCount(); ++c)
                    values.push_back(std::string_view(st.utf8(c).data(), size_t(st.utf8(c).size())));
                now.add(rowHash(values));
            });
            const RowsDigest next = digest != day.digests.end() ? digest->second[size_t(table)] : RowsDigest{};
            plan.held[size_t(table)] = now.count > 0;
            if (now.count > 0 && now == next)
                plan.change[size_t(table)] = Change::Keep;
            else if (now.count == 1 && next.count == 1)
                plan.change[size_t(table)] = Change::Rewrite;
        }
        if (other) {
            if (foreign++ == 0)
                firstForeign = usi;
            continue;
        }
        plan.reindex = plan.change[0] != Change::Keep || wasActive != day.active.contains(usi);
        changes.emplace(usi, plan);
        if (control && (++n & 0xFF) == 0)
            control->checkCancelled();
    }
    if (foreign > 0)
        throw DailyRefused(QStringLiteral("%1 of its licences belong to the other service (licence %2 among them)")
                               .arg(foreign)
                               .arg(QString::fromUtf8(firstForeign.data(), qsizetype(firstForeign.size()))));
    // Quick Find's entries of a licence whose entity rows change (its words) or whose activity
    // changes (its rank) go before the rows do and come back from the new rows, in this transaction.
    quickfind::QuickFindWriter quickFind(condb);
    std::vector<std::string_view> reindexed;
    for (const auto& [usi, plan] : changes) {
        // A new licence has nothing to take away.
        if (plan.reindex) {
            if (plan.held[0])
                quickFind.forget(usi);
            reindexed.push_back(usi);
        }
        for (int table = 0; table < 3; ++table) {
            if (plan.change[size_t(table)] == Change::Replace && plan.held[size_t(table)])
                remover.remove(usi, table);
        }
    }
    std::array<std::unique_ptr<LicenceRowWriter>, 3> writers;
    std::array<std::unique_ptr<LicenceRowUpdater>, 3> updaters;
    qint64 written = 0;
    readDayRows(day.folder, day.service, day.counties ? *day.counties : CountyTable(), [&](const DayPart& part, const RowValues& row) {
        const size_t i = size_t(tableOf(part.kind));
        // The files were checked when the day was read; one that changed since is not the day read.
        const auto change = changes.find(row.value(0));
        if (change == changes.end())
            throw DailyRefused(QStringLiteral("its record files changed while it was applied"));
        bool insert = change->second.change[i] == Change::Replace;
        if (change->second.change[i] == Change::Rewrite) {
            if (!updaters[i])
                updaters[i] = std::make_unique<LicenceRowUpdater>(condb, day.service, int(i));
            if (!updaters[i]->update(row.value(0), row)) {
                remover.remove(row.value(0), int(i));
                insert = true;
            }
            // Any further row of the licence in this table is one more row.
            change->second.change[i] = Change::Replace;
        }
        if (insert) {
            if (!writers[i])
                writers[i] = std::make_unique<LicenceRowWriter>(condb, part.kind);
            writers[i]->insert(row);
        }
        if ((++written & 0xFF) == 0 && control)
            control->checkCancelled();
    });
    if (written != day.rows)
        throw DailyRefused(QStringLiteral("its record files changed while it was applied"));
    for (std::string_view usi : reindexed)
        quickFind.add(usi);
    quickFind.finish();
    recordDailyLoad(condb, day.service, day.created);
    if (control)
        control->checkCancelled();
    tx.commit();
}

namespace {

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
            extractArchive(info.absoluteFilePath(), in.folder, quint64(kMaxDailyArchiveBytes));
        } catch (const std::exception& e) {
            // A web page served in its place is no day at all: not a gap in the chain. The folder
            // it was being unpacked into goes with the run; the person knows the one it lies in.
            QString text = QString::fromUtf8(e.what());
            const QString around = QFileInfo(QDir(workFolder).absolutePath()).absolutePath();
            text.replace(QDir::toNativeSeparators(in.folder), QDir::toNativeSeparators(around));
            in.problem = QStringLiteral("it could not be read: %1").arg(withoutFolder(text, info.absoluteFilePath(), in.name));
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
    else if (datedAhead(in.created))
        in.problem = datedAheadReason(in.created);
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
    // A database that fails when asked where a service stands: what went in before is still told,
    // then the failure, in words.
    auto standingOf = [&](DailyService service) -> std::optional<ServiceStanding> {
        try {
            return serviceStanding(condb, service);
        } catch (const DatabaseError& e) {
            report.databaseError = QStringLiteral("The licence database could not be read for the %1 changes: %2").arg(dailyServiceName(service), e.reason());
            report.lines << report.databaseError;
            report.summary << QStringLiteral("%1: the licence database could not be read (%2).").arg(dailyServiceTitle(service), e.reason());
            return std::nullopt;
        }
    };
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
        const std::optional<ServiceStanding> read = standingOf(service);
        if (!read)
            return report;
        const ServiceStanding standing = *read;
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
                // Where it stands now is read again, if the database still answers.
                QString now;
                try {
                    now = dateInWords(serviceStanding(condb, service).current());
                } catch (const DatabaseError&) {
                }
                report.summary << (now.isEmpty() ? QStringLiteral("%1: %2 applied before the database failed.").arg(title, daysText(applied))
                                                 : QStringLiteral("%1: %2 applied before the database failed, now current to %3.")
                                                       .arg(title, daysText(applied), now));
                return report;
            }
        }
        const std::optional<ServiceStanding> after = standingOf(service);
        if (!after)
            return report;
        const QDate now = after->current();
        QString sentence = applied ? QStringLiteral("%1: %2 applied, now current to %3").arg(title, daysText(applied), dateInWords(now))
                                   : QStringLiteral("%1: nothing new, current to %2").arg(title, dateInWords(now));
        if (!refusedDay.isEmpty())
            sentence += QStringLiteral("; ") + refusedDay;
        // The days still go in when their chain holds (they bring the same licences); the newer
        // weekly archive is the sounder base, so the full update is offered beside them.
        if (const QDate weekly = newerWeeklyShownBy(standing.weekly, dates); weekly.isValid()) {
            report.lines << QStringLiteral("A newer weekly %1 file (of %2) is out: a full update is available.").arg(name, dateInWords(weekly));
            sentence += QStringLiteral("; a newer weekly file (of %1) is out").arg(dateInWords(weekly));
            report.newerWeekly << name;
        }
        if (plan.gapAfter.isValid()) {
            report.lines << QStringLiteral("The %1 daily files have a gap after %2: the complete weekly files are needed.").arg(name, dateInWords(plan.gapAfter));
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
