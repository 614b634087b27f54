#pragma once
// The look-up other programs ask for: one call sign answered as one record in the widely used
// HamDB layout (every value a string) or the Callook layout, from the US amateur licences first,
// then GMRS, then the Canadian list: the call's active licence (the current holder of a
// reassigned call), else the most recent licence that held it, with its own status. The call
// asked is the call answered: never the previous-call fall-back nor another call of the holder
// (those are the window's). A call with a designator (W1AW/P, VE3/W1AW, W1AW-9) is looked up as
// typed, then as its base call. Names and places are cased for every letter ("José García"), the
// grid square in the Maidenhead convention (FN31pr); position from the zip/postal table as the
// record display computes it. Also the record as a line of the batch file's CSV columns.
// No widgets; each CallLookup holds its own prepared statements, so one per thread.
// Collaborators: LicenceLookup (licence), PreparedZipLookup (core/ZipCodes), THamUtil (grid),
// quillmarsh-lookup.

#include "core/Database.h"
#include "core/ZipCodes.h"
#include "geo/HamCalc.h"
#include "licence/LicenceQueries.h"

#include <QByteArray>
#include <QString>

struct HamDbRecord {
    bool found = false;
    QString call, licenceClass, expires, status, grid, lat, lon, fname, mi, name, suffix, addr1, addr2, state, zip, country;
    // Batch columns the layout has no place for.
    QString entityName, lastName, county, granted;
    // What the Callook layout adds.
    QString usi, frn, previousCall, lastAction;
    bool amateur = false;   // a US amateur licence (the only kind the Callook layout describes)
};

class CallLookup {
public:
    // Both connections must outlive it; one thread uses it at a time.
    CallLookup(Database& condb, Database& zipdb);
    // The call as typed; upper-cased here. Never a wildcard: % and _ are characters.
    HamDbRecord find(const QString& call);

private:
    void placeOf(HamDbRecord& r, const QString& key);
    LicenceLookup m_licences;
    PreparedZipLookup m_zip;
    THamUtil m_ham;
};

// {"hamdb":{"version":"1","callsign":{…},"messages":{"status":"OK"}}}; for a record not found
// every field is "NOT_FOUND" and so is the status. "expires" is month/day/year, as the layout's
// clients read it (the CSV line keeps the tables' year-month-day). One line, no trailing line end.
QByteArray hamDbJson(const HamDbRecord& record);
// A JSON string of the text (quotes, backslashes and control characters escaped).
QByteArray jsonString(const QString& text);
// The same fields as XML.
QByteArray hamDbXml(const HamDbRecord& record);
// The Callook layout: {"status":"VALID","type":"PERSON","current":{"callsign","operClass"},
// "previous":{…},"trustee":{…},"name","address":{"line1","line2","attn"},"location":{"latitude",
// "longitude","gridsquare"},"otherInfo":{"grantDate","expiryDate","lastActionDate","frn","ulsUrl"}};
// {"status":"INVALID"} for a call that holds no active US amateur licence.
QByteArray callookJson(const HamDbRecord& record);
QByteArray callookXml(const HamDbRecord& record);
// Every letter of a name or place in its case: capital after anything that is not a letter.
QString properCaseName(const QString& text);
// The grid square as Maidenhead writes it: field and square in capitals, subsquare in small letters.
QString maidenheadCase(const QString& grid);
// The record as a line of the batch file's columns (batchHeader()); empty when not found.
QString hamDbCsvLine(const HamDbRecord& record);
