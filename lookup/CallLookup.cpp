/*
 * Answers one typed call from the licence tables through find and renders the resulting
 * HamDbRecord as HamDB JSON or XML, Callook JSON or XML, or a batch CSV line. find walks the
 * candidate forms from callSignCandidates, taking each US or Canadian match through LicenceLookup
 * and filling position, grid and county through placeOf from the zip/postal table. The HamDB
 * writers share fieldsOf and the Callook writers share callookTop and callookGroups, so the JSON
 * and XML of one layout carry the same fields. The record is a plain value, so formatting needs no
 * connection.
 */
#include "lookup/CallLookup.h"

#include "core/CallSign.h"
#include "core/Services.h"
#include "core/TextRoutines.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace {

// The layout's dates are month/day/year; the licence tables hold year-month-day. Anything else
// (an empty date, a Canadian record) goes out as it is.
QString layoutDate(const QString& stored) {
    // Only an exact four-two-two digit date is rearranged, e.g. "2031-04-15" becomes "04/15/2031";
    // a partial or differently separated date passes through unchanged.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = iso.match(stored);
    return m.hasMatch() ? m.captured(2) + QLatin1Char('/') + m.captured(3) + QLatin1Char('/') + m.captured(1) : stored;
}

// The layout's field names, in its order, with the record's values.
std::vector<std::pair<const char*, QString>> fieldsOf(const HamDbRecord& r) {
    // Both hamDbJson and hamDbXml iterate this vector, so its order is the output order; the grid
    // is cased here, so the record itself may hold it in any case.
    return {{"call", r.call},   {"class", r.licenceClass}, {"expires", layoutDate(r.expires)}, {"status", r.status}, {"grid", maidenheadCase(r.grid)},
            {"lat", r.lat},     {"lon", r.lon},            {"fname", r.fname},     {"mi", r.mi},         {"name", r.name},
            {"suffix", r.suffix}, {"addr1", r.addr1},      {"addr2", r.addr2},     {"state", r.state},   {"zip", r.zip},
            {"country", r.country}};
}

// For a record not found every field is replaced, whatever value it holds.
QString notFoundOr(const HamDbRecord& r, const QString& value) { return r.found ? value : QStringLiteral("NOT_FOUND"); }

} // namespace

CallLookup::CallLookup(Database& condb, Database& zipdb) : m_licences(condb), m_zip(zipdb) {}

// When the key has no zip row the record keeps whatever lat, lon, grid and county it already had,
// which are empty for a fresh record.
void CallLookup::placeOf(HamDbRecord& r, const QString& key) {
    const ZipGeography g = m_zip.find(key);
    if (!g.found)
        return;
    r.lat = FloatText(g.latitude);
    r.lon = FloatText(g.longitude);
    r.grid = m_ham.LatLongToLocator(g.latitude, g.longitude);
    r.county = g.county;
}

// Any non-letter, digits included, starts a new word and a combining mark does not. Examples:
// "O'BRIEN" gives "O'Brien", "MCDONALD" gives "Mcdonald", "3RD ST" gives "3Rd St".
QString properCaseName(const QString& text) {
    QString out = text;
    bool afterLetter = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isLetter()) {
            out[i] = afterLetter ? c.toLower() : c.toUpper();
            afterLetter = true;
        } else if (c.isMark()) {
            // A combining accent belongs to the letter before it.
        } else {
            afterLetter = false;
        }
    }
    return out;
}

// "fn31PR" gives "FN31pr"; a grid of four characters or fewer is only upper-cased, and an empty
// one stays empty.
QString maidenheadCase(const QString& grid) { return grid.left(4).toUpper() + grid.mid(4).toLower(); }

namespace {

// The Canadian qualifications in words, so that no client reads them as an FCC class letter.
QString canadianQualifications(const CanadianLicence& c) {
    // Any non-blank mark counts as held, in the fixed order A to E. E.g. A and D set give "Basic,
    // Advanced"; none set gives an empty text.
    QStringList held;
    const std::pair<const QString*, const char*> marks[] = {
        {&c.qualA, "Basic"}, {&c.qualB, "Morse 5 wpm"}, {&c.qualC, "Morse 12 wpm"}, {&c.qualD, "Advanced"}, {&c.qualE, "Basic with Honours"}};
    for (const auto& [mark, words] : marks)
        if (!mark->trimmed().isEmpty())
            held << QLatin1String(words);
    return held.join(QStringLiteral(", "));
}

} // namespace

// Two passes over the candidates: the first takes an active amateur licence, then an active GMRS
// licence, then any Canadian row of each form in turn; the second, reached only when all of that
// failed, accepts a US licence of any status. An active licence of the base call therefore beats
// an expired one of the typed form.
HamDbRecord CallLookup::find(const QString& typed) {
    HamDbRecord r;
    const QStringList calls = callSignCandidates(typed);
    auto fromUs = [&](const UsLicence& l) {
        r.found = true;
        r.call = l.callSign;
        r.licenceClass = l.operatorClass;
        r.expires = l.expires;
        r.status = l.status;
        r.fname = properCaseName(l.firstName);
        r.mi = l.mi.toUpper();
        // A licence without a last name, such as a club, shows its entity name as the name.
        r.name = properCaseName(l.lastName.isEmpty() ? l.entityName : l.lastName);
        // The street is cased before the choice, while a box number goes out as stored, giving "PO
        // Box 12" when the street is empty.
        r.addr1 = streetOrPoBox(properCaseName(l.street), l.poBox);
        r.addr2 = properCaseName(l.city);
        r.state = l.state;
        r.zip = l.zip;
        r.country = QStringLiteral("United States");
        r.entityName = properCaseName(l.entityName);
        r.lastName = properCaseName(l.lastName);
        r.granted = l.granted;
        r.usi = l.usi;
        r.frn = l.frn;
        r.previousCall = l.previousCall;
        r.lastAction = l.lastAction;
        // This flag, with the status, decides whether the Callook layout answers VALID.
        r.amateur = l.service.compare(QLatin1String("AMAT"), Qt::CaseInsensitive) == 0;
        placeOf(r, usZipKey(l.zip));
    };
    // An active licence of any form of the call comes before an expired one of any.
    for (const QString& call : calls) {
        for (LicenceService service : {LicenceService::Amateur, LicenceService::Gmrs}) {
            if (const std::optional<UsLicence> l = m_licences.own(service, call, false)) {
                fromUs(*l);
                return r;
            }
        }
        if (const std::optional<CanadianLicence> c = m_licences.canadian(call)) {
            r.found = true;
            r.call = c->callSign;
            r.licenceClass = canadianQualifications(*c);
            r.fname = properCaseName(c->firstName);
            r.name = properCaseName(c->surname);
            // The Canadian surname also fills lastName so that the CSV Last Name column is not
            // empty; entityName stays empty.
            r.lastName = r.name;
            r.addr1 = properCaseName(c->address);
            r.addr2 = properCaseName(c->city);
            r.state = c->province;
            r.zip = c->postalCode;
            r.country = QStringLiteral("Canada");
            placeOf(r, canadianPostalKey(c->postalCode));
            // The postal table may supply a county, but a Canadian record shows none.
            r.county.clear();
            return r;
        }
    }
    // Canadian rows are not tried again here, since the first pass already took any row of any
    // candidate.
    for (const QString& call : calls) {
        for (LicenceService service : {LicenceService::Amateur, LicenceService::Gmrs}) {
            if (const std::optional<UsLicence> l = m_licences.own(service, call, true)) {
                fromUs(*l);
                return r;
            }
        }
    }
    // Nothing matched: found stays false and every text is empty.
    return r;
}

QByteArray jsonString(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + '"';
}

QByteArray hamDbJson(const HamDbRecord& r) {
    // Written by hand to keep the layout's order of keys (version, callsign, messages), which
    // some clients print as they come.
    const auto quoted = jsonString;
    // The opening of the hamdb and callsign objects; the field loop below fills the callsign
    // object.
    QByteArray out = R"({"hamdb":{"version":"1","callsign":{)";
    bool first = true;
    for (const auto& [name, value] : fieldsOf(r)) {
        if (!first)
            out += ',';
        first = false;
        out += quoted(QLatin1String(name)) + ':' + quoted(notFoundOr(r, value));
    }
    // Closes the messages, hamdb and outer objects with the three closing braces.
    out += R"(},"messages":{"status":)" + quoted(r.found ? QStringLiteral("OK") : QStringLiteral("NOT_FOUND")) + "}}}";
    return out;
}

QByteArray hamDbXml(const HamDbRecord& r) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // The version is an attribute here but a key in the JSON form; QXmlStreamWriter escapes the
    // texts.
    xml.writeStartElement(QStringLiteral("hamdb"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("callsign"));
    for (const auto& [name, value] : fieldsOf(r))
        xml.writeTextElement(QLatin1String(name), notFoundOr(r, value));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("messages"));
    xml.writeTextElement(QStringLiteral("status"), r.found ? QStringLiteral("OK") : QStringLiteral("NOT_FOUND"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QString hamDbCsvLine(const HamDbRecord& r) {
    // A missing call gives no line at all rather than a line of empty columns.
    if (!r.found)
        return {};
    const QChar comma = QLatin1Char(',');
    // Call Sign, Entity Name, Street Address, City, State, Zipcode, Grid, TenTen, VP, First Name,
    // Last Name, MI, County, Latitude, Longitude, Grant Date, Expired Date.
    return QStringList{CsvQuoted(r.call), CsvQuoted(r.entityName), CsvQuoted(r.addr1), CsvQuoted(r.addr2), CsvQuoted(r.state),
                       CsvQuoted(r.zip), r.grid, QString(), QString(), CsvQuoted(r.fname), CsvQuoted(r.lastName), CsvQuoted(r.mi),
                       CsvQuoted(r.county), r.lat.isEmpty() ? QString() : CsvQuoted(r.lat),
                       r.lon.isEmpty() ? QString() : CsvQuoted(r.lon), CsvQuoted(r.granted), CsvQuoted(r.expires)}
        .join(comma);
}

namespace {

QString callookClass(const QString& letter) {
    // Only the first letter counts after trimming and upper-casing, so "e" gives EXTRA; an empty
    // or unknown letter gives an empty class.
    const QString l = letter.trimmed().toUpper();
    switch (l.isEmpty() ? u' ' : l.at(0).unicode()) {
    case 'E': return QStringLiteral("EXTRA");
    case 'A': return QStringLiteral("ADVANCED");
    case 'G': return QStringLiteral("GENERAL");
    case 'P': return QStringLiteral("TECHNICIAN PLUS");
    case 'T': return QStringLiteral("TECHNICIAN");
    case 'N': return QStringLiteral("NOVICE");
    default: return QString();
    }
}

// A record found through the any-status pass (e.g. status "E") is reported as INVALID.
bool callookValid(const HamDbRecord& r) { return r.found && r.amateur && r.status.trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0; }

struct CallookGroup {
    const char* name;
    std::vector<std::pair<const char*, QString>> fields;
};

std::vector<std::pair<const char*, QString>> callookTop(const HamDbRecord& r) {
    // Empty parts are dropped so that "John", "", "Smith" gives "John Smith" without a double
    // space; without a last name the entity name is used. A missing first name marks the holder as
    // a club.
    QStringList name{r.fname, r.mi, r.lastName};
    name.removeAll(QString());
    const QString fullName = r.lastName.isEmpty() ? r.entityName : name.join(u' ');
    return {{"status", QStringLiteral("VALID")}, {"type", r.fname.isEmpty() ? QStringLiteral("CLUB") : QStringLiteral("PERSON")}, {"name", fullName}};
}

std::vector<CallookGroup> callookGroups(const HamDbRecord& r) {
    // E.g. "Springfield, IL 62701"; trimmed so that a missing zip leaves no trailing space, and
    // empty whenever the city is empty, even with a state.
    const QString line2 = r.addr2.isEmpty() ? QString() : QStringLiteral("%1, %2 %3").arg(r.addr2, r.state, r.zip).trimmed();
    return {{"current", {{"callsign", r.call}, {"operClass", callookClass(r.licenceClass)}}},
            {"previous", {{"callsign", r.previousCall}, {"operClass", QString()}}},
            {"trustee", {{"callsign", QString()}, {"name", QString()}}},
            {"address", {{"line1", r.addr1}, {"line2", line2}, {"attn", QString()}}},
            {"location", {{"latitude", r.lat}, {"longitude", r.lon}, {"gridsquare", maidenheadCase(r.grid)}}},
            {"otherInfo",
             {{"grantDate", layoutDate(r.granted)},
              {"expiryDate", layoutDate(r.expires)},
              {"lastActionDate", layoutDate(r.lastAction)},
              {"frn", r.frn},
              // The FCC's own page, as the layout's clients expect: the built-in site, not a personal override.
              {"ulsUrl", r.usi.isEmpty() ? QString() : ServiceConfig().ulsLicenceUrl(r.usi)}}}};
}

} // namespace

QByteArray callookJson(const HamDbRecord& r) {
    if (!callookValid(r))
        return R"({"status":"INVALID"})";
    // QJsonObject keeps its keys sorted, so this output is alphabetical rather than in the order
    // the groups are listed; Compact gives a single line.
    QJsonObject o;
    for (const auto& [name, value] : callookTop(r))
        o.insert(QLatin1String(name), value);
    for (const CallookGroup& g : callookGroups(r)) {
        QJsonObject inner;
        for (const auto& [name, value] : g.fields)
            inner.insert(QLatin1String(name), value);
        o.insert(QLatin1String(g.name), inner);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray callookXml(const HamDbRecord& r) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("callook"));
    // The invalid answer holds only a status element inside callook.
    if (!callookValid(r)) {
        xml.writeTextElement(QStringLiteral("status"), QStringLiteral("INVALID"));
    } else {
        // Unlike the JSON form, the elements come out in the listed order: top fields first, then
        // each group as a nested element.
        for (const auto& [name, value] : callookTop(r))
            xml.writeTextElement(QLatin1String(name), value);
        for (const CallookGroup& g : callookGroups(r)) {
            xml.writeStartElement(QLatin1String(g.name));
            for (const auto& [name, value] : g.fields)
                xml.writeTextElement(QLatin1String(name), value);
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
