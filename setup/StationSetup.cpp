/*
 * Carries out the setup dialog's rules apart from its widgets: formatting and reading coordinate
 * text in the user's locale, finding a code's place in the zip table, and reading and writing the
 * station, look-up service and data-currency settings. Each function keeps no state and works only
 * on what it is given. The dialog calls the read functions when it fills its boxes, and the store
 * functions only after its checks pass.
 */
#include "setup/StationSetup.h"

#include "core/ZipCodes.h"

#include <QLocale>

// rightJustified only pads and never cuts, so a text longer than eight characters, such as
// -110.875000, is kept whole.
QString fixedCoordinateText(double value) { return QLocale().toString(value, 'f', 6).rightJustified(8, QLatin1Char(' ')); }

std::optional<double> readCoordinate(const QString& text, Coordinate which) {
    bool ok = false;
    // The text is trimmed first, so " 32.5 " reads as 32.5. QLocale makes the decimal separator
    // the user's own, so a comma locale reads "32,5" as 32.5.
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    const double limit = which == Coordinate::Latitude ? 90.0 : 180.0;
    // The comparison also turns away NaN and the infinities.
    if (!ok || !(v >= -limit && v <= limit))
        return std::nullopt;
    return v;
}

QString coordinateProblem(const QString& text, Coordinate which) {
    return which == Coordinate::Latitude
               ? QStringLiteral("Latitude: \"%1\" is not a latitude. Enter a number from -90 to 90.").arg(text)
               : QStringLiteral("Longitude: \"%1\" is not a longitude. Enter a number from -180 to 180.").arg(text);
}

std::optional<PostalLocation> postalCodeLocation(Database& zipdb, const QString& code) {
    const ZipGeography g = zipGeography(zipdb, code);
    // A code that stands twice in the table gives no single place.
    if (!g.found || !g.unique)
        return std::nullopt;
    return PostalLocation{g.latitude, g.longitude};
}

// Nothing is checked here; the dialog's OK handler has already read both coordinates before it
// calls this.
void storeStation(TGlobalProps& props, TSettings& settings, const StationValues& values) {
    props.setLatitude(settings, values.latitude);
    props.setLongitude(settings, values.longitude);
    props.setGridSquare(settings, values.gridSquare);
    props.setIsUTC(settings, values.isUtc);
    props.setDisType(settings, values.disType);
}

LookupServiceChoice lookupServiceChoice(const TSettings& settings) {
    LookupServiceChoice choice;
    choice.serve = settings.GetSetting(QStringLiteral("ServeLookups"), false);
    // A stored port out of range (an edited file) is the default again, as the box would refuse it.
    const int port = settings.GetSetting(QStringLiteral("ServerPort"), 8888);
    // A stored 80 or 70000 gives 8888, and a stored 1024 stays 1024, the same bounds
    // readServerPort uses.
    choice.port = port >= 1024 && port <= 65535 ? static_cast<quint16>(port) : 8888;
    return choice;
}

void storeLookupServiceChoice(TSettings& settings, const LookupServiceChoice& choice) {
    settings.SaveSetting(QStringLiteral("ServeLookups"), choice.serve);
    // The port is stored as an int, so lookupServiceChoice reads it back against its int default.
    settings.SaveSetting(QStringLiteral("ServerPort"), static_cast<int>(choice.port));
}

bool keepDataCurrent(const TSettings& settings) { return settings.GetSetting(QStringLiteral("KeepDataCurrent"), false); }
void storeKeepDataCurrent(TSettings& settings, bool keep) { settings.SaveSetting(QStringLiteral("KeepDataCurrent"), keep); }

std::optional<quint16> readServerPort(const QString& text) {
    const QString t = text.trimmed();
    // More than five characters cannot be a port of at most 65535. This size limit also keeps
    // toInt away from a long run of digits.
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    // Only ASCII digits pass, so a sign, an inner blank or a group separator, as in "8,888", is
    // refused here rather than left to toInt.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int port = t.toInt();
    // "80" reads as 80 and is refused; "08888" passes the digit check and reads as 8888.
    if (port < 1024 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

QString serverPortProblem(const QString& text) {
    return QStringLiteral("Server Port: \"%1\" is not a port this program can use. Enter a whole number from 1024 to 65535.").arg(text);
}
