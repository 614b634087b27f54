#include "data/LicenceUpdater.h"

#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Paths.h"
#include "core/SourceRecord.h"
#include "core/ZipCodes.h"
#include "data/ArchiveExtract.h"
#include "data/ConditionalFetch.h"
#include "data/DailyChanges.h"
#include "data/ImportEngine.h"
#include "data/RecordParsers.h"
#include "data/UpdateLock.h"
#include "data/UpdateSequence.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

namespace {

// Days the FCC keeps in its daily folder: one archive per weekday of each service.
constexpr int kWeekDays = 7;

struct KeptArchive {
    QString url;
    QString name;
    QString file;
    DailyService service = DailyService::Amateur;
    FetchOutcome got;
    QDate created;      // from its counts member, when the copy could be read
    QString problem;    // why the copy cannot be used
};

// A day after one whose archive could not be fetched or read: that one may be the day before it.
QString notAppliedAfterUnreadable() { return QStringLiteral("Not applied %1: the day before it may be the one that could not be fetched or read."); }

QString hostOf(const QString& url) {
    const QString host = QUrl(url).host();
    return host.isEmpty() ? url : host;
}

QString fileOf(const QString& url) { return url.section(QLatin1Char('/'), -1); }

// "Connection refused" reads on inside a sentence; "TLS …" keeps its capitals.
QString asClause(QString why) {
    if (why.size() > 1 && why[0].isUpper() && why[1].isLower())
        why[0] = why[0].toLower();
    return why;
}

// The reason a download failed as a clause for a sentence that names the file and the server
// already: "the server answered 500 Internal Server Error", "only 12 bytes arrived in 60 seconds".
QString failureReason(const FetchOutcome& got, const QString& url) {
    const QString file = fileOf(url);
    QString why = got.error;
    why.replace(QUrl(url).toDisplayString(), file);
    why.replace(QStringLiteral(" for ") + file, QString());
    const QString download = QStringLiteral("The download of ") + file;
    // "The download of l_am_mon.zip failed: Connection refused": the reason is after the colon.
    if (why.startsWith(download) && why.contains(QLatin1String(": ")))
        why = why.section(QStringLiteral(": "), 1);
    else if (why.startsWith(download + QLatin1Char(' ')))
        why = QStringLiteral("it") + why.mid(download.size());
    while (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    return why.isEmpty() ? QStringLiteral("no answer") : asClause(why);
}

// The archive's creation date; invalid with the problem told when it has none, cannot be read or
// is dated ahead of `today` (then `ahead` is set: it was read, and refused).
QDate archiveCreated(const QString& zip, const QDate& today, QString* problem, bool* ahead = nullptr) {
    try {
        const std::optional<QByteArray> counts = readArchiveMemberHead(zip, QStringLiteral("counts"), 4096);
        if (!counts) {
            *problem = QStringLiteral("it holds no \"counts\" file");
            return {};
        }
        const QDate d = countsCreationDate(*counts);
        if (!d.isValid())
            *problem = QStringLiteral("its \"counts\" file carries no creation date");
        if (datedAhead(d, today)) {
            *problem = datedAheadReason(d);
            if (ahead)
                *ahead = true;
            return {};
        }
        return d;
    } catch (const std::exception&) {
        // A web page served in its place, or a damaged copy: not a day, and not a gap either.
        *problem = QStringLiteral("it is not a zip archive");
        return {};
    }
}

QByteArray fileHash(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// The start of the day after `d`, as the server's clock would write it.
QByteArray dayAfter(const QDate& d) { return httpDate(QDateTime(d.addDays(1), QTime(0, 0), QTimeZone::utc())); }

QByteArray mtimeOf(const QString& file) {
    const QFileInfo info(file);
    // A copy written while the clock ran ahead: asked about by its date, the server would answer
    // 304 to every copy before it.
    if (!info.isFile() || info.lastModified() > QDateTime::currentDateTime())
        return {};
    return httpDate(info.lastModified());
}

QString sentenceCase(QString s) {
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

} // namespace

int UpdaterReport::exitStatus() const {
    switch (result) {
    case Result::Current:
    case Result::Applied: return 0;
    case Result::Refused: return 1;
    case Result::Unusable: break;
    }
    return 2;
}

QString UpdaterReport::text() const {
    QStringList all = summary;
    if (!details.isEmpty())
        all << QString() << details;
    return all.join(QLatin1Char('\n'));
}

QString UpdaterReport::shortText() const {
    switch (result) {
    case Result::Current: return weeklyNeeded.isEmpty() ? QStringLiteral("Checked: nothing new") : QStringLiteral("Weekly files needed");
    case Result::Applied:
        return weeklyLoaded ? QStringLiteral("Weekly files loaded")
                            : daysApplied == 1 ? QStringLiteral("Updated: 1 day") : QStringLiteral("Updated: %1 days").arg(daysApplied);
    case Result::Refused: return daysApplied || weeklyLoaded ? QStringLiteral("Partly updated") : QStringLiteral("Update refused");
    case Result::Unusable: break;
    }
    return summary.value(0).startsWith(QLatin1String(kAnotherUpdateRunning)) ? QStringLiteral("Another update runs") : QStringLiteral("Update failed");
}

namespace {

// The file that makes a work folder the updater's own.
const QString kWorkMark = QStringLiteral(".quillmarsh-work");

// Made by the updater: marked, or (made before the mark) holding nothing but unpacked days. A
// person's own "daily-backup" of downloaded archives is neither and stays.
bool isUpdateWorkFolder(const QString& path) {
    const QFileInfo mark(path + u'/' + kWorkMark);
    if (mark.isFile() && !mark.isSymLink())
        return true;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(entries.begin(), entries.end(), [](const QFileInfo& e) {
        return e.isDir() && !e.isSymLink() && e.fileName().startsWith(QLatin1String("day-"));
    });
}

} // namespace

void removeUpdateLeftovers(const QString& dataFolder) {
    // The work folders of a run that was killed (QTemporaryDir names: a prefix and six letters).
    // A link is never followed: removing "through" it would empty a folder elsewhere.
    QDir dir(dataFolder);
    const QFileInfoList found = dir.entryInfoList({QStringLiteral("daily-??????"), QStringLiteral("update-??????")},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : found) {
        if (!info.isSymLink() && isUpdateWorkFolder(info.absoluteFilePath()))
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

std::unique_ptr<QTemporaryDir> makeUpdateWorkFolder(const QString& dataFolder, QString* problem) {
    auto work = std::make_unique<QTemporaryDir>(withSlash(dataFolder) + QStringLiteral("update-XXXXXX"));
    QFile mark(work->isValid() ? work->filePath(kWorkMark) : QString());
    if (!work->isValid() || !mark.open(QIODevice::WriteOnly)) {
        if (problem)
            *problem = work->isValid() ? mark.errorString() : work->errorString();
        return nullptr;
    }
    return work;
}

UpdaterReport runLicenceUpdate(const UpdaterOptions& options, JobControl& control) {
    UpdaterReport report;
    auto unusable = [&](const QString& sentence) {
        report.result = UpdaterReport::Result::Unusable;
        report.summary = QStringList{sentence};
        return report;
    };
    const QFileInfo folder(options.dataFolder);
    if (!folder.isDir())
        return unusable(QStringLiteral("The data folder %1 does not exist, so nothing was updated.").arg(QDir::toNativeSeparators(options.dataFolder)));
    const QString base = withSlash(folder.absoluteFilePath());
    UpdateLock lock;
    QString lockProblem;
    if (!lock.tryLock(base, &lockProblem))
        return unusable(lockProblem + QStringLiteral("; nothing was changed."));
    removeUpdateLeftovers(base);

    const QString licences = DataFolder(base).licenceDatabase();
    const QString zips = DataFolder(base).zipDatabase();
    const bool haveData = QFileInfo(licences).isFile();
    if (!haveData && !options.weeklyLoads)
        return unusable(QStringLiteral("There is no licence data in %1 yet: File > Update Data loads it.").arg(QDir::toNativeSeparators(base)));

    FetchState state(DataFolder(base).fetchState());
    const QString kept = DataFolder(base).dailyArchives();
    QDir().mkpath(kept);
    control.setTotal(2 * kWeekDays + 1);

    // 1. The daily archives of both services, each only when it changed.
    QList<KeptArchive> days;
    int answered = 0;
    auto unreachable = [&](const QString& why) {
        state.save();
        return unusable(QStringLiteral("The FCC's server %1 could not be reached (%2), so nothing was checked or changed.")
                            .arg(hostOf(options.services.FccDataServer), why));
    };
    for (DailyService service : {DailyService::Amateur, DailyService::Gmrs}) {
        for (int day = 0; day < kWeekDays; ++day) {
            KeptArchive a;
            a.service = service;
            a.url = options.services.dailyArchiveUrl(service == DailyService::Amateur, day);
            a.name = fileOf(a.url);
            a.file = kept + a.name;
            a.got = fetchIfChanged(a.url, a.file, state, &control, {}, kMaxDailyArchiveBytes);
            control.add(1);
            if (a.got.localFile) {
                // Every other copy would fail here as well, and the server is not to blame.
                state.save();
                return unusable(QStringLiteral("The daily files cannot be saved in %1 (%2), so nothing was checked or changed.")
                                    .arg(QDir::toNativeSeparators(QDir::cleanPath(kept)), asClause(a.got.error.section(QStringLiteral(": "), -1))));
            }
            if (a.got.reached())
                ++answered;
            else if (answered == 0)
                // The first address got no answer at all. The others are on the same server, and
                // one that takes the connection and says nothing would keep each of them waiting
                // as long again: a quarter of an hour before the run could say so.
                return unreachable(failureReason(a.got, a.url));
            if (a.got.kind == FetchOutcome::Kind::NotPublished)
                QFile::remove(a.file);   // the server dropped it: the kept copy is of an old week
            days << a;
        }
    }
    state.save();

    Database condb;
    condb.open(licences);
    const bool haveTables = condb.tableExists(QStringLiteral("FCC_EN"));

    // 2. What each service needs, from the kept copies' dates.
    // A service with a day that could not be fetched or read is left as it is: the day's date is
    // not known, so neither the chain nor its gaps can be judged.
    QStringList weeklyWhy[2];
    QString blocked[2];
    QSet<QString> fetchedThisRun;
    QString weeklyRefused[2];
    for (KeptArchive& a : days) {
        const int s = int(a.service);
        if (a.got.kind == FetchOutcome::Kind::Failed) {
            if (blocked[s].isEmpty())
                blocked[s] = QStringLiteral("%1 could not be fetched from %2 (%3)").arg(a.name, hostOf(a.url), failureReason(a.got, a.url));
            report.details << QStringLiteral("Could not fetch %1 from %2: %3.").arg(a.name, hostOf(a.url), failureReason(a.got, a.url));
            continue;
        }
        if (!QFileInfo(a.file).isFile())
            continue;
        bool ahead = false;
        a.created = archiveCreated(a.file, options.today, &a.problem, &ahead);
        if (!a.problem.isEmpty()) {
            // Its validators came with a body that was cut or was never the archive: asked with
            // them, the server would say "not modified" and keep this copy for good. The copy goes
            // too: nothing would ever read it, and a server's pages could pile up in the folder.
            state.forget(a.url);
            QFile::remove(a.file);
            if (blocked[s].isEmpty())
                blocked[s] = (ahead ? QStringLiteral("%1 from %2 was refused: %3") : QStringLiteral("%1 from %2 could not be read: %3")).arg(a.name, hostOf(a.url), a.problem);
            report.details << QStringLiteral("Refused %1 from %2: %3.").arg(a.name, hostOf(a.url), a.problem);
        }
    }
    for (DailyService service : {DailyService::Amateur, DailyService::Gmrs}) {
        const int s = int(service);
        if (!blocked[s].isEmpty())
            continue;
        const ServiceStanding standing = haveTables ? serviceStanding(condb, service) : ServiceStanding{};
        QList<QDate> dates;
        for (const KeptArchive& a : days)
            if (a.service == service && a.created.isValid())
                dates << a.created;
        if (!standing.weekly.isValid()) {
            weeklyWhy[s] << QStringLiteral("the date of the weekly data loaded is not known");
            continue;
        }
        const QDate shown = newerWeeklyShownBy(standing.weekly, dates);
        const QDate gapAfter = planDailyChain(standing.current(), dates).gapAfter;
        if (shown.isValid()) {
            weeklyWhy[s] << QStringLiteral("a newer weekly file (of %1) is out").arg(dateInWords(shown));
            if (gapAfter.isValid())
                weeklyWhy[s] << QStringLiteral("a day after %1 is not published").arg(dateInWords(gapAfter));
        } else if (gapAfter.isValid() || newerWeeklyDue(standing.weekly, options.today)) {
            // A gap is mended only by a newer weekly file, and the calendar may say one is out
            // before any day shows it: ask for it, conditionally, so an unchanged one costs a
            // question and no download.
            const QString url = service == DailyService::Amateur ? options.services.amateurArchiveUrl() : options.services.gmrsArchiveUrl();
            const QString file = base + fileOf(url);
            const FetchOutcome got = fetchIfChanged(url, file, state, &control, dayAfter(standing.weekly));
            if (got.kind == FetchOutcome::Kind::Fetched)
                fetchedThisRun << url;
            state.save();
            if (got.kind == FetchOutcome::Kind::Failed) {
                report.details << QStringLiteral("Could not fetch %1 from %2: %3.").arg(fileOf(url), hostOf(url), failureReason(got, url));
            } else if (got.kind != FetchOutcome::Kind::NotPublished && QFileInfo(file).isFile()) {
                QString problem;
                const QDate created = archiveCreated(file, options.today, &problem);
                if (!problem.isEmpty()) {
                    // Said, and fetched whole next time: kept, it would be "not modified" by its
                    // validators or by its date.
                    state.forget(url);
                    QFile::remove(file);
                    report.details << QStringLiteral("Refused %1 from %2: %3.").arg(fileOf(url), hostOf(url), problem);
                    weeklyRefused[s] = QStringLiteral("the weekly file %1 from %2 was refused: %3").arg(fileOf(url), hostOf(url), problem);
                } else if (created > standing.weekly) {
                    weeklyWhy[s] << QStringLiteral("a newer weekly file (of %1) is out").arg(dateInWords(created));
                    if (gapAfter.isValid())
                        weeklyWhy[s] << QStringLiteral("a day after %1 is not published").arg(dateInWords(gapAfter));
                }
            }
        }
    }
    control.add(1);

    // The Canadian list: fetched when the server's copy changed, loaded when it differs.
    QString canadaWhy;
    {
        const QString url = options.services.canadianArchiveUrl();
        const QString file = base + fileOf(url);
        const QByteArray before = fileHash(file);
        const FetchOutcome got = fetchIfChanged(url, file, state, &control, mtimeOf(file));
        if (got.kind == FetchOutcome::Kind::Fetched)
            fetchedThisRun << url;
        if (got.kind == FetchOutcome::Kind::Fetched && (before.isEmpty() || fileHash(file) != before))
            state.setPending(url, true);
        state.save();
        if (got.kind == FetchOutcome::Kind::Failed)
            report.details << QStringLiteral("Could not fetch the Canadian list %1 from %2: %3.").arg(fileOf(url), hostOf(url), failureReason(got, url));
        // The data names the copy it was loaded from: a kept copy that differs is a list still to
        // load, whatever became of the fetch state (lost, or written before a kill). Data loaded
        // without that name falls back on the state's word.
        bool newer = state.isPending(url);
        if (haveTables) {
            const std::optional<QByteArray> loaded = sourcerecord::loadedArchive(condb, fileOf(url));
            const std::optional<QByteArray> kept = loaded ? archiveFingerprint(file) : std::nullopt;
            if (loaded && kept) {
                newer = *loaded != *kept;
                state.setPending(url, newer);
            }
            if (!condb.scalar(QStringLiteral("select exists (select 1 from canada)")).toBool())
                newer = true;
        }
        if (newer)
            canadaWhy = QStringLiteral("a newer list is out");
    }

    // 3. The complete weekly update, where one is needed.
    const bool weeklyWanted = !weeklyWhy[0].isEmpty() || !weeklyWhy[1].isEmpty() || !canadaWhy.isEmpty();
    bool weeklyStopped = false;
    if (weeklyWanted && options.weeklyLoads) {
        QStringList why;
        for (DailyService service : {DailyService::Amateur, DailyService::Gmrs})
            if (!weeklyWhy[int(service)].isEmpty())
                why << QStringLiteral("%1: %2").arg(dailyServiceTitle(service).replace(QStringLiteral("Amateur"), QStringLiteral("amateur")), weeklyWhy[int(service)].join(QStringLiteral(", ")));
        if (!canadaWhy.isEmpty())
            why << QStringLiteral("Canadian licences: %1").arg(canadaWhy);
        if (!haveTables)
            why = QStringList{QStringLiteral("no licence data is loaded yet")};
        report.details << QStringLiteral("The complete weekly files are needed (%1).").arg(why.join(QStringLiteral("; ")));
        Database zipdb;
        zipdb.open(zips);
        UpdateSequence::Plan plan;
        plan.mode = UpdateMode::UpdateData;
        plan.appDataPath = base;
        plan.archives = archiveSources(base, options.services);
        plan.licences = &condb;
        plan.zips = &zipdb;
        UpdateSteps steps;
        steps.download = [&](const ArchiveSource& a) -> DownloadOutcome {
            control.checkCancelled();
            const FetchOutcome got = fetchIfChanged(a.url, a.zipFile, state, &control, mtimeOf(a.zipFile));
            state.save();
            if (got.kind == FetchOutcome::Kind::Fetched || (got.kind == FetchOutcome::Kind::NotModified && QFileInfo(a.zipFile).isFile())) {
                // Asked again moments after this run fetched it, the server says "not modified".
                const bool fetched = got.kind == FetchOutcome::Kind::Fetched || fetchedThisRun.contains(a.url);
                report.details << (fetched ? QStringLiteral("Fetched %1.") : QStringLiteral("Kept %1: the server has no newer one.")).arg(a.name());
                return true;
            }
            return DownloadOutcome::failed(got.kind == FetchOutcome::Kind::NotPublished
                                               ? QStringLiteral("%1 is not published on %2").arg(a.name(), hostOf(a.url))
                                               : QStringLiteral("%1 could not be fetched from %2: %3").arg(a.name(), hostOf(a.url), failureReason(got, a.url)));
        };
        steps.import = [&](const ImportJob& job) {
            control.checkCancelled();
            ImportEngine engine(job);
            return engine.run(control);
        };
        UpdateSequence sequence(plan, steps);
        UpdateOutcome outcome;
        QEventLoop loop;
        bool ended = false;
        QObject::connect(&sequence, &UpdateSequence::finished, &loop, [&](const UpdateOutcome& o) {
            outcome = o;
            ended = true;
            loop.quit();
        });
        sequence.start();
        if (!ended)
            loop.exec();
        // A cancel inside an import stopped the sequence before its swap: the data is as it was.
        control.checkCancelled();
        if (outcome.result == UpdateOutcome::Result::Completed) {
            report.weeklyLoaded = true;
            state.setPending(options.services.canadianArchiveUrl(), false);
            report.summary << (haveTables ? QStringLiteral("The complete weekly licence files were loaded; the data before them is kept as %1.")
                                                .arg(QFileInfo(outcome.backupFile).fileName())
                                          : QStringLiteral("The complete weekly licence files were loaded."));
        } else {
            weeklyStopped = true;
            for (const ArchiveFailure& failure : outcome.archiveFailures)
                if (failure.unpacking) {
                    state.forget(failure.source.url);
                    QFile::remove(failure.source.zipFile);
                }
            QString why = outcome.stopReason;
            while (why.endsWith(QLatin1Char('.')))
                why.chop(1);
            report.summary << QStringLiteral("The complete weekly update was stopped (%1); the data in use is unchanged.").arg(why);
        }
        state.save();
        if (!condb.isOpen())
            condb.open(licences);
    } else if (weeklyWanted) {
        for (DailyService service : {DailyService::Amateur, DailyService::Gmrs})
            if (!weeklyWhy[int(service)].isEmpty())
                report.weeklyNeeded << dailyServiceName(service);
        if (!canadaWhy.isEmpty())
            report.weeklyNeeded << QStringLiteral("Canadian");
    }

    // 4. The days newer than where each service now stands, in order.
    if (condb.tableExists(QStringLiteral("FCC_EN")) && !weeklyStopped) {
        QString workProblem;
        const std::unique_ptr<QTemporaryDir> work = makeUpdateWorkFolder(base, &workProblem);
        if (!work) {
            const QString sentence = QStringLiteral("No folder for unpacking the daily files could be made in %1 (%2)")
                                         .arg(QDir::toNativeSeparators(base), workProblem);
            if (!report.weeklyLoaded)
                return unusable(sentence + QStringLiteral("; nothing was changed."));
            // The weekly files went in: that is said, and the days wait for the next run.
            report.summary << sentence + QStringLiteral(", so the daily files were not applied.");
            report.result = UpdaterReport::Result::Refused;
            state.save();
            for (QString& s : report.summary)
                s = sentenceCase(s);
            return report;
        }
        CountyTable counties;
        if (QFileInfo(zips).isFile()) {
            Database zipdb;
            zipdb.openReadOnly(zips);
            if (zipTableExists(zipdb))
                counties.load(zipdb);
        }
        QList<DailyInput> inputs;
        for (DailyService service : {DailyService::Amateur, DailyService::Gmrs}) {
            const int s = int(service);
            const ServiceStanding standing = serviceStanding(condb, service);
            if (!standing.weekly.isValid())
                continue;
            QList<const KeptArchive*> newer;
            QList<QDate> dates;
            for (const KeptArchive& a : days) {
                if (a.service == service && a.created.isValid() && a.created > standing.current()) {
                    newer << &a;
                    dates << a.created;
                }
            }
            // With a day that could not be fetched or read, the days that follow on from where the
            // service stands still go in: whatever that archive holds, it cannot belong before
            // them. Beyond them it may be the missing day, so nothing there is applied or called
            // a gap.
            if (!blocked[s].isEmpty()) {
                const DailyPlan plan = planDailyChain(standing.current(), dates);
                QList<const KeptArchive*> chain;
                for (int i : plan.apply + plan.older)
                    chain << newer[i];
                for (int i : plan.afterGap)
                    report.details << notAppliedAfterUnreadable().arg(newer[i]->name);
                newer = chain;
            }
            QList<DailyInput> mine;
            QDate unreadable;   // the first day whose archive could not be unpacked
            QString unpackBlocked;
            for (const KeptArchive* a : newer) {
                control.checkCancelled();
                DailyInput in = prepareDailyInput(a->file, work->path());
                in.service = service;
                if (!in.problem.isEmpty()) {
                    // Its counts member was read, the rest could not be unpacked (damaged, too
                    // large, no room): it holds the service back from its day on, as one that
                    // could not be read at all does, and the copy is fetched whole next time.
                    state.forget(a->url);
                    report.details << QStringLiteral("Refused %1 from %2: %3.").arg(a->name, hostOf(a->url), in.problem);
                    if (!unreadable.isValid() || a->created < unreadable) {
                        unreadable = a->created;
                        unpackBlocked = QStringLiteral("%1 from %2 was refused: %3").arg(a->name, hostOf(a->url), in.problem);
                    }
                    continue;
                }
                mine << in;
            }
            if (unreadable.isValid()) {
                QList<DailyInput> before;
                for (const DailyInput& in : mine) {
                    if (in.created < unreadable)
                        before << in;
                    else
                        report.details << notAppliedAfterUnreadable().arg(in.name);
                }
                mine = before;
                if (blocked[s].isEmpty())
                    blocked[s] = unpackBlocked;
            }
            if (!blocked[s].isEmpty()) {
                inputs << mine;
                continue;
            }
            if (mine.isEmpty() && !(weeklyWanted && !options.weeklyLoads && !weeklyWhy[s].isEmpty()))
                report.summary << QStringLiteral("%1: nothing new, current to %2.").arg(dailyServiceTitle(service), dateInWords(standing.current()));
            inputs << mine;
        }
        control.setTotal(control.done() + inputs.size());
        if (!inputs.isEmpty()) {
            const DailyRunReport applied = applyDailyInputs(condb, counties, inputs, &control);
            report.summary << applied.summary;
            report.details << applied.lines;
            report.daysApplied = applied.applied;
            if (!applied.databaseError.isEmpty())
                report.result = UpdaterReport::Result::Refused;
            if (!options.weeklyLoads)
                for (const QString& name : applied.gapServices + applied.newerWeekly)
                    if (!report.weeklyNeeded.contains(name))
                        report.weeklyNeeded << name;
            if (applied.refused && options.weeklyLoads)
                report.result = UpdaterReport::Result::Refused;
            for (const QString& line : applied.lines)
                if (line.startsWith(QLatin1String("Refused")))
                    report.result = UpdaterReport::Result::Refused;
        }
        control.add(inputs.size());
        // The days that went in are told first, then what was refused.
        for (DailyService service : {DailyService::Amateur, DailyService::Gmrs}) {
            QStringList clauses;
            for (const QString& clause : {blocked[int(service)], weeklyRefused[int(service)]})
                if (!clause.isEmpty())
                    clauses << clause;
            if (clauses.isEmpty())
                continue;
            const QString why = clauses.join(QStringLiteral("; "));
            const QString title = dailyServiceTitle(service);
            bool told = false;
            for (QString& sentence : report.summary) {
                if (sentence.startsWith(title + QLatin1Char(':')) && sentence.endsWith(QLatin1Char('.'))) {
                    sentence = sentence.chopped(1) + QStringLiteral("; ") + why + QLatin1Char('.');
                    told = true;
                }
            }
            if (told)
                continue;
            // In the services' order, whatever went into the summary first.
            qsizetype at = report.summary.size();
            if (service == DailyService::Amateur)
                for (qsizetype i = report.summary.size() - 1; i >= 0; --i)
                    if (report.summary[i].startsWith(dailyServiceTitle(DailyService::Gmrs) + QLatin1Char(':')))
                        at = i;
            report.summary.insert(at, QStringLiteral("%1: %2, so nothing was changed.").arg(title, why));
        }
    }
    if (!options.weeklyLoads) {
        for (DailyService service : {DailyService::Amateur, DailyService::Gmrs}) {
            const int s = int(service);
            if (!weeklyWhy[s].isEmpty() && !report.summary.join(QLatin1Char('\n')).contains(dailyServiceTitle(service)))
                report.summary << QStringLiteral("%1: %2, so the complete weekly files are needed (File > Update Data).")
                                      .arg(dailyServiceTitle(service), weeklyWhy[s].join(QStringLiteral(", ")));
        }
        if (!canadaWhy.isEmpty())
            report.summary << QStringLiteral("Canadian licences: a newer list is out (File > Update Data loads it).");
    }
    state.save();

    for (const QString& line : report.details)
        if (line.startsWith(QLatin1String("Could not fetch")) || line.startsWith(QLatin1String("Refused")))
            report.result = UpdaterReport::Result::Refused;
    if (!blocked[0].isEmpty() || !blocked[1].isEmpty() || weeklyStopped)
        report.result = UpdaterReport::Result::Refused;
    if (report.result == UpdaterReport::Result::Current && report.changed())
        report.result = UpdaterReport::Result::Applied;
    for (QString& s : report.summary)
        s = sentenceCase(s);
    return report;
}
