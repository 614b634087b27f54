// quillmarsh-import: loads the data of a data folder without windows: every source not loaded yet
// from its extracted files, the daily archives given (--daily), or whatever the servers publish
// that is newer than the data (--update, which the systemd timer runs).

#include "core/CommandLine.h"
#include "core/Services.h"
#include "data/HeadlessImport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

const char kUsage[] =
    "Usage: quillmarsh-import DATA_DIR | --data DATA_DIR\n"
    "       quillmarsh-import DATA_DIR --daily ARCHIVE_OR_FOLDER...\n"
    "       quillmarsh-import --update [--quiet] [DATA_DIR | --data DATA_DIR]\n"
    "Creates FCCdata.db and postal.db in DATA_DIR when missing and imports every source not yet loaded from\n"
    "DATA_DIR/AMAT, DATA_DIR/GMRS, DATA_DIR/CADN/amateur.txt and the shipped postal_update.csv.\n"
    "With --daily, applies the FCC's daily archives (l_am_DAY.zip, l_gm_DAY.zip), their extracted\n"
    "folders or a folder the archives were downloaded into to the licences loaded in DATA_DIR, in\n"
    "date order from where each service stands.\n"
    "With --update, asks the FCC and Canadian servers for what is newer than the data (conditional\n"
    "requests: an unchanged archive is not downloaded again) and applies it: the daily changes, or the\n"
    "complete weekly files when the daily chain has a gap or a newer weekly file is out. DATA_DIR is\n"
    "then the program's data folder unless given ($XDG_DATA_HOME/Quillmarsh, by default\n"
    "~/.local/share/Quillmarsh).\n"
    "Only one update of a data folder runs at a time; another is refused.\n"
    "\n"
    "  --data DIR the data folder, instead of DATA_DIR\n"
    "  --update   fetch and apply what is new (see above)\n"
    "  --quiet    with --update: print nothing unless something was refused or failed\n"
    "  -h, --help this text\n"
    "  --version  the program's version\n"
    "\n"
    "Exit status: 0 done (or already current), 1 an import failed or something was refused (named),\n"
    "2 the command line, the data folder or the server could not be used (the data is untouched).\n";

} // namespace

// Checks which options were combined and then hands off to exactly one of runHeadlessUpdate,
// runHeadlessDailyImport or runHeadlessImport. Their return value becomes the exit status
// unchanged.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarsh-import"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    ProgramArguments arguments(QStringLiteral("quillmarsh-import"), QString::fromLatin1(kUsage));
    QCommandLineParser& parser = arguments.parser();
    const QCommandLineOption data = ProgramArguments::dataOption();
    // These three options are flags that take no value. The archives for --daily arrive as
    // positional arguments after the data folder.
    const QCommandLineOption daily(QStringLiteral("daily"));
    const QCommandLineOption update(QStringLiteral("update"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    parser.addOptions({data, daily, update, quiet});
    if (const std::optional<int> end = arguments.parse(QCoreApplication::arguments(), out, err))
        return *end;
    QStringList args = parser.positionalArguments();
    // --data names the folder the first argument would otherwise be.
    if (parser.isSet(data)) {
        // With --daily, with --update, or with no positional argument, the --data value becomes
        // args[0]. For example, "--data D --daily a.zip" gives [D, a.zip]. In a plain import with
        // a positional argument, that argument would be a second folder, so "--data D E" is
        // refused naming E.
        if (parser.isSet(daily) || parser.isSet(update) || args.isEmpty())
            args.prepend(parser.value(data));
        else
            return arguments.refuse(QStringLiteral("the data folder is given twice (--data and %1)").arg(args.first()), err);
    }
    // --update is handled first, so every later branch knows it is absent, and --quiet can then be
    // refused outside it.
    if (parser.isSet(update)) {
        if (parser.isSet(daily))
            return arguments.refuse(QStringLiteral("--update and --daily cannot be used together"), err);
        // --update accepts zero or one data folder, and zero means the default folder.
        if (args.size() > 1)
            return arguments.refuse(QStringLiteral("--update takes at most one data folder, not %1 arguments").arg(args.size()), err);
        QString notice;
        // The service configuration is loaded only on the update path, the only one here that
        // contacts servers.
        const ServiceConfig services = loadServiceConfig(&notice);
        return runHeadlessUpdate(args.isEmpty() ? ProgramArguments::defaultDataFolder() : args.first(), services, parser.isSet(quiet), out,
                                 err);
    }
    // Reaching here means --update was not given, so --quiet has no use.
    if (parser.isSet(quiet))
        return arguments.refuse(QStringLiteral("--quiet is only for --update"), err);
    if (parser.isSet(daily)) {
        // args[0] is the data folder and everything after it is the archive list passed on as
        // args.mid(1), so fewer than two arguments leaves nothing to apply.
        if (args.size() < 2)
            return arguments.refuse(QStringLiteral("--daily needs the data folder and at least one archive or folder"), err);
        return runHeadlessDailyImport(args.first(), args.mid(1), out, err);
    }
    // A plain import needs exactly one data folder, and the two refusals distinguish none from too
    // many.
    if (args.isEmpty())
        return arguments.refuse(QStringLiteral("the data folder is missing"), err);
    if (args.size() > 1)
        return arguments.refuse(QStringLiteral("one data folder is expected, not %1 arguments").arg(args.size()), err);
    return runHeadlessImport(args.first(), out, err);
}
