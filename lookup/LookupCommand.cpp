#include "lookup/LookupCommand.h"
#include "core/DataFolder.h"

#include "core/CallSign.h"

#include "core/CommandLine.h"
#include "core/CsvFile.h"
#include "core/TextRoutines.h"
#include "lookup/CallLookup.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char kUsage[] =
    "Usage: quillmarsh-lookup [--json|--csv] [--data DIR] CALL...\n"
    "Prints the licence record of each CALL from the offline data (US amateur, then GMRS, then\n"
    "Canadian), as one JSON line each in the HamDB layout (the default) or as CSV with a header.\n"
    "A CALL of - reads call signs from standard input, one per line, answering each as it is read.\n"
    "Every call asked gets one line, in order: one not found keeps its line (JSON: \"NOT_FOUND\" with the\n"
    "asked call under \"query\"; CSV: a row holding only the asked call).\n"
    "\n"
    "  --json      one JSON object per line (the default)\n"
    "  --csv       the batch conversion's columns, with their header\n"
    "  --data DIR  the data folder (default: the program's, $XDG_DATA_HOME/Quillmarsh, that is\n"
    "              ~/.local/share/Quillmarsh unless XDG_DATA_HOME is set)\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n"
    "\n"
    "Exit status: 0 when every call was found, 1 when one was not, 2 when the data cannot be read, the\n"
    "output cannot be written or the command line is wrong.\n";

} // namespace

namespace {

// A call with designators is a few characters; a longer line is refused at once and never echoed whole.
constexpr int kLongestLine = 64;

// Standard input, a line at a time as it arrives, in bounded memory.
class LineSource {
public:
    explicit LineSource(QTextStream& in) : m_in(in) {}
    // The next line (trimmed); `tooLong` when it held more than kLongestLine characters (its first
    // ones kept). False at the end of input.
    bool next(QString& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        bool any = false;
        for (;;) {
            if (m_pos >= m_chunk.size()) {
                m_chunk = m_in.read(4096);
                m_pos = 0;
                if (m_chunk.isEmpty())
                    return any;
            }
            any = true;
            const QChar c = m_chunk.at(m_pos++);
            if (c == u'\n') {
                line = line.trimmed();
                return true;
            }
            if (line.size() < kLongestLine)
                line += c;
            else
                tooLong = true;
        }
    }

private:
    QTextStream& m_in;
    QString m_chunk;
    qsizetype m_pos = 0;
};

// What the data gives may hold stray control characters; a CSV line holds none.
QString withoutControls(QString text) {
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return text;
}

} // namespace

int runLookupCommand(const QStringList& args, const QString& defaultData, QTextStream& in, QTextStream& out, QTextStream& err) {
    ProgramArguments arguments(QStringLiteral("quillmarsh-lookup"), QString::fromLatin1(kUsage));
    QCommandLineParser& parser = arguments.parser();
    const QCommandLineOption json(QStringLiteral("json")), csvOption(QStringLiteral("csv"));
    const QCommandLineOption dataOption = ProgramArguments::dataOption();
    parser.addOptions({json, csvOption, dataOption});
    if (const std::optional<int> end = arguments.parse(QStringList{QStringLiteral("quillmarsh-lookup")} + args, out, err))
        return *end;
    if (parser.isSet(json) && parser.isSet(csvOption))
        return arguments.refuse(QStringLiteral("--json and --csv cannot be used together"), err);
    const bool csv = parser.isSet(csvOption);
    const QString data = parser.isSet(dataOption) ? parser.value(dataOption) : defaultData;
    // The calls in order; an empty entry stands for standard input at that place.
    QStringList calls;
    for (const QString& a : parser.positionalArguments())
        calls << (a == QLatin1String("-") ? QString() : a);
    if (calls.isEmpty()) {
        err << "quillmarsh-lookup: no call sign given (a call, or - to read them from standard input)\n"
               "Try 'quillmarsh-lookup --help'.\n";
        return 2;
    }
    const QString base = QDir(data).absolutePath() + QLatin1Char('/');
    const QString licences = DataFolder(base).licenceDatabase(), zips = DataFolder(base).zipDatabase();
    if (!QFileInfo(licences).isFile() || !QFileInfo(zips).isFile()) {
        err << "quillmarsh-lookup: no licence data in " << QDir::toNativeSeparators(base)
            << " (FCCdata.db and postal.db); start the program once, or give the folder with --data\n";
        return 2;
    }
    int missing = 0;
    // Every line is checked as it goes: a full disk or a closed pipe is told, not ignored.
    auto written = [&]() {
        out.flush();
        if (out.status() == QTextStream::Ok)
            return true;
        err << "quillmarsh-lookup: the output cannot be written (" << (out.device() ? out.device()->errorString() : QStringLiteral("write error"))
            << ")\n";
        err.flush();
        return false;
    };
    try {
        Database condb, zipdb;
        condb.openReadOnly(licences);
        zipdb.openReadOnly(zips);
        CallLookup lookup(condb, zipdb);
        if (csv) {
            out << batchHeader() << '\n';
            if (!written())
                return 2;
        }
        // One output line per call asked, in order: a call not found keeps its line, so output can
        // be joined back to input.
        auto answer = [&](const QString& asked, bool tooLong) {
            HamDbRecord r;
            if (tooLong)
                err << "quillmarsh-lookup: a line of more than " << kLongestLine << " characters is no call sign (it began \""
                    << asked.left(16) << "\")\n";
            else if (!callSignCandidates(asked).isEmpty())
                r = lookup.find(asked);
            if (!r.found)
                ++missing;
            if (csv) {
                out << (r.found ? withoutControls(hamDbCsvLine(r)) : CsvQuoted(withoutControls(tooLong ? QString() : asked.left(kLongestLine))))
                    << '\n';
            } else {
                QByteArray line = hamDbJson(r);
                // Which call was asked, beside the layout (the layout's own "call" is the call found).
                line.chop(1);
                line += ",\"query\":" + jsonString(tooLong ? QString() : asked) + "}";
                out << QString::fromUtf8(line) << '\n';
            }
            return written();
        };
        for (const QString& call : calls) {
            if (!call.isNull()) {
                if (!answer(call.trimmed(), call.size() > kLongestLine))
                    return 2;
                continue;
            }
            LineSource source(in);
            QString line;
            bool tooLong = false;
            while (source.next(line, tooLong)) {
                if (line.isEmpty() && !tooLong)
                    continue;
                if (!answer(line, tooLong))
                    return 2;
            }
        }
    } catch (const DatabaseError& e) {
        out.flush();
        err << "quillmarsh-lookup: the licence data in " << QDir::toNativeSeparators(base) << " cannot be read: " << e.reason() << '\n';
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        err << "quillmarsh-lookup: the licence data cannot be read: " << QString::fromUtf8(e.what()) << '\n';
        return 2;
    }
    return missing > 0 ? 1 : 0;
}
