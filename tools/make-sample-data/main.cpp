// make-sample-data OUT_DIR [--scale full|small] [--seed N] [--zips FILE] [--no-archives]
//                  [--daily DAYS [--missing-day DAY]]
// Writes a realistic licence data set (see SampleGenerator.h) and prints what it wrote.

#include "SampleGenerator.h"
#include "core/CommandLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <exception>

using namespace sampledata;

namespace {

// Returns `given` unchanged when it is non-empty, with no check that it exists. Otherwise it tries
// the bare file name first, which resolves against the working directory, and then the dist folder
// beside the executable. It throws std::runtime_error when neither exists, and main's try block
// turns that into a message on stderr and exit status 1.
QString findZipTable(const QString& given)
{
    if (!given.isEmpty())
        return given;
    const QString name = QStringLiteral("postal_update.csv");
    // The order matters: a postal_update.csv in the working directory wins over the one shipped
    // beside the program.
    const QStringList places = {name, QCoreApplication::applicationDirPath() + QStringLiteral("/dist/") + name};
    for (const QString& place : places)
        if (QFileInfo::exists(place))
            return place;
    // The message names the dist path that was actually searched, so the user can see where the
    // shipped table was expected.
    throw std::runtime_error("postal_update.csv not found in the current directory or in "
                             + (QCoreApplication::applicationDirPath() + QStringLiteral("/dist/")).toStdString()
                             + " (use --zips FILE)");
}

// This text is handed to ProgramArguments together with the program name, and the options declared
// in main must match it.
const char kUsage[] =
    "Usage: make-sample-data OUT_DIR [--scale full|small] [--seed N] [--zips postal_update.csv] [--no-archives]\n"
    "                        [--daily DAYS [--missing-day DAY]]\n"
    "Writes a realistic licence data set in the real formats (extracted files and archives) for\n"
    "benchmarks and end-to-end tests, and prints what it wrote.\n"
    "\n"
    "  --scale full|small  national size (about 1.6 million amateur lines) or a few thousand (default)\n"
    "  --seed N            the same seed gives the same bytes\n"
    "  --zips FILE         the zip table to draw places from (default: the shipped postal_update.csv)\n"
    "  --no-archives       only the extracted files\n"
    "  --daily DAYS        also DAYS (0-5) daily archives after the weekly set\n"
    "  --missing-day DAY   leave the DAYth of them out (a gap in the chain)\n"
    "  -h, --help          this text\n"
    "  --version           the program's version\n";

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before app.arguments() and before findZipTable calls
    // applicationDirPath().
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    ProgramArguments arguments(QStringLiteral("make-sample-data"), QString::fromLatin1(kUsage));
    QCommandLineParser& parser = arguments.parser();
    const QCommandLineOption scale(QStringLiteral("scale"), QString(), QStringLiteral("full|small"));
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("N"));
    const QCommandLineOption zipsOption(QStringLiteral("zips"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption daily(QStringLiteral("daily"), QString(), QStringLiteral("DAYS"));
    const QCommandLineOption missingDay(QStringLiteral("missing-day"), QString(), QStringLiteral("DAY"));
    const QCommandLineOption noArchives(QStringLiteral("no-archives"));
    parser.addOptions({scale, seed, zipsOption, daily, missingDay, noArchives});
    // A set value means the program ends here with that exit status. An empty optional means
    // parsing succeeded and the options can be read.
    if (const std::optional<int> end = arguments.parse(app.arguments(), out, err))
        return *end;
    SampleOptions options;
    const QStringList args = parser.positionalArguments();
    // Exactly one positional argument, the output folder, is required, and the two refusals
    // distinguish zero arguments from too many.
    if (args.size() != 1)
        return arguments.refuse(args.isEmpty() ? QStringLiteral("the output folder is missing")
                                               : QStringLiteral("one output folder is expected, not %1 arguments").arg(args.size()),
                                err);
    options.outDir = args.first();
    // When --scale is absent, options.scale keeps the default from SampleOptions.
    if (parser.isSet(scale)) {
        const QString v = parser.value(scale);
        if (v != QLatin1String("full") && v != QLatin1String("small"))
            return arguments.refuse(QStringLiteral("--scale is full or small, not \"%1\"").arg(v), err);
        options.scale = v == QLatin1String("full") ? Scale::Full : Scale::Small;
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // toULongLong accepts any unsigned 64-bit decimal and sets ok to false otherwise. For
        // example, "42" gives 42, while "-1" or "12x" is refused.
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return arguments.refuse(QStringLiteral("--seed takes a whole number, not \"%1\"").arg(parser.value(seed)), err);
    }
    // One loop checks both day options against the same 0 to 5 range. For --daily 3, n is 3, the
    // ternary writes options.dailyDays, and a bad value is reported under the option's own name.
    for (const QCommandLineOption* o : {&daily, &missingDay}) {
        if (!parser.isSet(*o))
            continue;
        bool ok = false;
        const int n = parser.value(*o).toInt(&ok);
        if (!ok || n < 0 || n > 5)
            return arguments.refuse(QStringLiteral("--%1 takes 0 to 5, not \"%2\"").arg(o->names().first(), parser.value(*o)), err);
        (o == &daily ? options.dailyDays : options.missingDay) = n;
    }
    // Archives are written unless --no-archives is given.
    options.archives = !parser.isSet(noArchives);
    // An unset --zips yields an empty string, which makes findZipTable search the default places.
    const QString zips = parser.value(zipsOption);

    // The zip search and the generation share one handler, so any std::exception from either ends
    // the program with status 1.
    try {
        options.zipTable = findZipTable(zips);
        // The timer starts after the zip table is found, so the reported time covers only
        // generateSampleData.
        QElapsedTimer timer;
        timer.start();
        const SampleSummary s = generateSampleData(options);
        const ServiceSummary& am = s.uls.amateur;
        const ServiceSummary& gm = s.uls.gmrs;
        out << "amateur: " << am.licences << " licences (" << am.active << " active, " << am.clubs << " clubs, "
            << am.previousCalls << " previous calls); lines EN " << am.enLines << ", HD " << am.hdLines << ", AM "
            << am.amLines << "\n";
        out << "GMRS: " << gm.licences << " licences (" << gm.active << " active, " << gm.sharedFrns
            << " sharing an FRN with an amateur licence); lines EN " << gm.enLines << ", HD " << gm.hdLines << "\n";
        out << "Canada: " << s.canada.records << " records (" << s.canada.clubs << " clubs), " << s.canada.lines
            << " lines\n";
        out << "look-up calls: " << s.uls.lookupCalls << "\n";
        // The daily line is printed only when the generator reported daily archives.
        if (!s.dailyArchives.isEmpty())
            out << "daily archives: " << s.dailyArchives.join(QStringLiteral(", ")) << " (the state they lead to in daily/end)\n";
        // elapsed() is in milliseconds and is printed in seconds with one decimal, so 1234 ms
        // prints "1.2 s".
        out << "written to " << QFileInfo(options.outDir).absoluteFilePath() << " in "
            << QString::number(double(timer.elapsed()) / 1000.0, 'f', 1) << " s\n";
    } catch (const std::exception& e) {
        err << "make-sample-data: " << QString::fromLocal8Bit(e.what()) << "\n";
        return 1;
    }
    return 0;
}
