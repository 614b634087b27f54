/*
 * Turns a text of call signs into CSV lines. The input is split into lines and, for a delimiter
 * other than line feed, into trimmed pieces, each upper-cased. BatchConverter looks each call up
 * in the licence database and its zip code in the postal database, then formats one line.
 * convertBatchFile reads the input, opens both databases read-only with one read transaction each,
 * and converts in order into a buffer that is flushed to a QSaveFile. It commits only at the end;
 * anything thrown becomes the result's error text.
 */
#include "batch/BatchConversion.h"

#include "core/Paths.h"
#include "core/TextRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

namespace {

const QString kCsv = QStringLiteral(".csv");

// A missing column throws, so BatchConverter's constructor fails at once instead of on the first
// look-up.
int column(const Statement& st, const char* name) {
    const int i = st.columnIndex(QLatin1String(name));
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
    return i;
}

// Blanks around a delimited piece: spaces and tabs, as a typed list holds them.
QString trimBlanks(const QString& piece) {
    // Example: "\t K1ABC " (size 8) ends with from=2, to=7 and gives "K1ABC"; an all-blank piece
    // ends with from equal to to and gives an empty text.
    qsizetype from = 0, to = piece.size();
    while (from < to && (piece.at(from) == u' ' || piece.at(from) == u'\t'))
        ++from;
    while (to > from && (piece.at(to - 1) == u' ' || piece.at(to - 1) == u'\t'))
        --to;
    return piece.mid(from, to - from);
}

} // namespace

QStringList splitInputLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // A lone CR or LF each end a line and CR LF ends one, so "a\r\rb" gives "a", "", "b"; an empty
    // text gives an empty list.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList batchCallSigns(const QString& text, QChar delimiter) {
    const QStringList lines = splitInputLines(text);
    QStringList calls;
    calls.reserve(lines.size());
    for (const QString& line : lines) {
        if (delimiter == u'\n') {
            calls << AsciiUpperCase(line);
            continue;
        }
        // The delimiter split is applied within each line, so a line end also separates calls
        // whatever the delimiter.
        for (const QString& piece : line.split(delimiter)) {
            const QString call = trimBlanks(piece);
            if (!call.isEmpty())
                calls << AsciiUpperCase(call);
        }
    }
    return calls;
}

QString proposedOutputName(const QString& inputFile) {
    const QFileInfo info(inputFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot > 0;
    const QString base = hasExtension ? name.left(dot) : name;
    // Examples: "calls.txt" gives "calls.csv", "calls.CSV" gives "calls-out.csv", and ".hidden"
    // (dot at 0) gives ".hidden.csv".
    const bool isCsv = hasExtension && name.mid(dot).compare(kCsv, Qt::CaseInsensitive) == 0;
    const QString outName = base + (isCsv ? QStringLiteral("-out") : QString()) + kCsv;
    // The folder is the input text before its file name, so a relative input yields a relative
    // proposal.
    const QString folder = inputFile.left(inputFile.size() - name.size());
    return folder + outName;
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    // Existing files are compared by canonical path, which resolves links and ".."; otherwise
    // cleaned absolute paths are compared, so an output not yet created is still matched against
    // the input by name.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

BatchConverter::BatchConverter(Database& condb, Database& zipdb) : m_lookup(condb, zipdb) {
    const Statement& r = m_lookup.licence();
    m_callSign = column(r, "call_sign");
    m_entityName = column(r, "entity_name");
    m_street = column(r, "street_address");
    m_poBox = column(r, "po_box");
    m_city = column(r, "city");
    m_state = column(r, "state");
    m_zip = column(r, "zip_code");
    m_first = column(r, "first_name");
    m_last = column(r, "last_name");
    m_mi = column(r, "mi");
    m_county = column(r, "county");
    m_grant = column(r, "grant_date");
    m_expired = column(r, "expired_date");
}

// A zip code that is not found is cached too, with empty fields, so it is not looked up again. The
// returned reference points into the hash, which an insert may rearrange, so ConvertCallsign uses
// it before any further call.
const BatchConverter::Place& BatchConverter::place(const QString& zipKey) {
    auto it = m_places.constFind(zipKey);
    if (it != m_places.constEnd())
        return *it;
    Place p;
    const ZipGeography g = m_lookup.zip(zipKey);
    if (g.found) {
        p.found = true;
        p.grid = m_ham.LatLongToLocator(g.latitude, g.longitude);
        p.latitude = CsvQuoted(FloatText(g.latitude));
        p.longitude = CsvQuoted(FloatText(g.longitude));
    }
    return *m_places.insert(zipKey, p);
}

QString BatchConverter::ConvertCallsign(const QString& callSign) {
    // The empty text is still written as a line by convertBatchFile, so output lines stay in step
    // with input calls.
    if (!m_lookup.find(callSign))
        return QString();
    const Statement& r = m_lookup.licence();
    const QChar comma = QLatin1Char(',');
    const Place& at = place(usZipKey(r.text(m_zip)));
    QString line;
    line.reserve(192);
    line += CsvQuoted(r.text(m_callSign)) + comma;
    line += CsvQuoted(r.text(m_entityName)) + comma;
    line += CsvQuoted(streetOrPoBox(r.text(m_street), r.text(m_poBox))) + comma;
    line += CsvQuoted(r.text(m_city)) + comma;
    line += CsvQuoted(r.text(m_state)) + comma;
    line += CsvQuoted(r.text(m_zip)) + comma;
    // Grid, latitude and longitude are empty when the zip code was not found. The two commas after
    // the grid leave two empty columns, making 17 fields in all.
    line += at.grid + comma;
    line += comma;   // TenTen
    line += comma;   // VP
    line += CsvQuoted(r.text(m_first)) + comma;
    line += CsvQuoted(r.text(m_last)) + comma;
    line += CsvQuoted(r.text(m_mi)) + comma;
    line += CsvQuoted(r.text(m_county)) + comma;
    line += at.latitude + comma;
    line += at.longitude + comma;
    line += CsvQuoted(r.text(m_grant)) + comma;
    line += CsvQuoted(r.text(m_expired));
    return line;
}

BatchResult convertBatchFile(const BatchJob& job, JobControl& control) {
    BatchResult result;
    try {
        // The total is set once the calls are counted, before the databases are opened.
        const QStringList calls = batchCallSigns(readTextFile(job.inputFile), job.delimiter);
        result.calls = calls.size();
        control.setDone(0);
        control.setTotal(result.calls);

        // These connections belong to this run and its thread; the window's own connections are
        // not used.
        Database condb, zipdb;
        condb.openReadOnly(job.licenceDatabase);
        zipdb.openReadOnly(job.zipDatabase);
        // Scattered look-ups over a large file read page by page into a large cache: a memory map
        // would be faster, but a file rewritten from outside meanwhile would kill the program.
        for (Database* db : {&condb, &zipdb})
            db->exec(QStringLiteral("PRAGMA cache_size=-262144"));
        // One read transaction for the whole run: without it SQLite takes and drops its file lock
        // and checks the file for changes around every single look-up.
        TransactionGuard licenceSnapshot(condb);
        TransactionGuard zipSnapshot(zipdb);
        // Declared after both guards, the converter and its prepared statements are destroyed
        // before the transactions end and the databases close.
        BatchConverter converter(condb, zipdb);

        // QSaveFile writes to a temporary file; the target is untouched until the commit.
        QSaveFile out(job.outputFile);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error(
                QStringLiteral("Cannot write \"%1\": %2").arg(job.outputFile, out.errorString()).toStdString());
        QByteArray buffer = batchHeader().toUtf8() + "\r\n";
        // A short write throws. The outer catch turns it into the error text, and the uncommitted
        // save file is discarded when out leaves scope.
        auto flush = [&] {
            if (out.write(buffer) != buffer.size())
                throw std::runtime_error(
                    QStringLiteral("Cannot write \"%1\": %2").arg(job.outputFile, out.errorString()).toStdString());
            buffer.clear();
        };
        // A cancel leaves the output file as it was: the save file is dropped unwritten.
        try {
            for (const QString& call : calls) {
                control.checkCancelled();
                buffer += converter.ConvertCallsign(call).toUtf8();
                buffer += "\r\n";
                // The buffer is written once it reaches 65536 bytes, keeping memory bounded on a
                // long input.
                if (buffer.size() >= 1 << 16)
                    flush();
                control.add(1);
            }
            // The last check lets a cancel that arrives during the final flush still discard the
            // output.
            flush();
            control.checkCancelled();
        } catch (const JobCancelled&) {
            // The result has cancelled set and ok left false, and no error text.
            out.cancelWriting();
            result.cancelled = true;
            return result;
        }
        QString reason;
        if (!commitSaveFile(out, reason))
            throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(job.outputFile, reason).toStdString());
        result.ok = true;
    } catch (const std::exception& e) {
        // Any std::exception thrown, from reading, opening, preparing or writing, ends here with
        // ok false.
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}
