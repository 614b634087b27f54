/*
 * Builds the addresses of the outside services from the host fields of a ServiceConfig, and fills
 * that config from services.ini files. joinUrl is the single joining step: each address method
 * hands it a host and a fixed path. readServiceFile overwrites only the keys a file holds, so the
 * order of the list given to loadServiceConfig decides which file wins. loadServiceConfigFor picks
 * the system file (the installed copy, else the shipped one), lays the user's file over it, and
 * falls back to the built-in values with a notice. isUpdateAvailable compares two four-part
 * version texts.
 */
#include "core/Services.h"

#include "core/Paths.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {
QString joinUrl(const QString& host, const char* path) {
    QString h = host.trimmed();
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h + QLatin1String(path);
}

// Drops every code unit at or below 32 from both ends: spaces, and also NUL or other control
// characters that trimmed() leaves in place.
QString trimControl(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// Reads the first four dot-separated parts as plain ASCII decimal numbers, and parts after the
// fourth are ignored. "1.2.3.4.5" gives 1, 2, 3, 4, while "1.2.3", "1.2.x.4" or "1..3.4" give
// nothing. Digits outside ASCII are refused before toLongLong sees them, and a part too large for
// qint64 fails there.
std::optional<QList<qint64>> fourNumbers(const QString& text) {
    const QStringList parts = trimControl(text).split(QLatin1Char('.'));
    if (parts.size() < 4)
        return std::nullopt;
    QList<qint64> out;
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts.at(i);
        bool ok = !p.isEmpty();
        for (QChar c : p)
            ok = ok && c.isDigit() && c.unicode() < 128;
        if (!ok)
            return std::nullopt;
        const qint64 v = p.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        out << v;
    }
    return out;
}
} // namespace

QString ServiceConfig::amateurArchiveUrl() const { return joinUrl(FccDataServer, "/download/pub/uls/complete/l_amat.zip"); }
QString ServiceConfig::gmrsArchiveUrl() const { return joinUrl(FccDataServer, "/download/pub/uls/complete/l_gmrs.zip"); }
QString ServiceConfig::dailyArchiveUrl(bool amateur, int dayOfWeek) const {
    static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    // Brings any day into 0..6, negative ones included: -1 gives ((-1 % 7) + 7) % 7 = 6, "sat",
    // and 8 gives 1, "mon".
    const QByteArray path = QByteArray("/download/pub/uls/daily/l_") + (amateur ? "am_" : "gm_") + kDays[((dayOfWeek % 7) + 7) % 7] + ".zip";
    return joinUrl(FccDataServer, path.constData());
}

QString ServiceConfig::canadianArchiveUrl() const { return joinUrl(CanadaDataServer, "/datafiles/amateur.zip"); }
QString ServiceConfig::versionFileUrl() const {
    return UpdateSite.trimmed().isEmpty() ? QString() : joinUrl(UpdateSite, "/files/quillmarsh.version");
}
QString ServiceConfig::setupDownloadUrl() const { return joinUrl(UpdateSite, "/files/quillmarsh_setup.exe"); }
QString ServiceConfig::qrzPageUrl(const QString& callsign) const { return joinUrl(QrzSite, "/db/") + callsign; }
QString ServiceConfig::ulsLicenceUrl(const QString& usi) const {
    return joinUrl(UlsSite, "/UlsApp/UlsSearch/license.jsp?licKey=") + usi;
}
QString ServiceConfig::staticMapTemplate() const {
    return joinUrl(StaticMapService, "/maps/api/staticmap?center=myaddress&zoom=16&size=_widthx_height&maptype=roadmap"
                                     "&markers=color:blue%7Clabel:S%7Cmyaddress&sensor=false&key=");
}

namespace {

void readServiceFile(ServiceConfig& c, const QString& iniFile) {
    if (!QFileInfo(iniFile).isFile())
        return;
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Services"));
    auto read = [&](const char* key, QString& field) {
        const QString k = QLatin1String(key);
        if (!ini.contains(k))
            return;
        // An unquoted value with a comma comes back as a list; the text is meant whole.
        const QVariant v = ini.value(k);
        field = (v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString()).trimmed();
    };
    read("FccDataServer", c.FccDataServer);
    read("CanadaDataServer", c.CanadaDataServer);
    read("UpdateSite", c.UpdateSite);
    read("StaticMapService", c.StaticMapService);
    read("StaticMapKey", c.StaticMapKey);
    read("QrzSite", c.QrzSite);
    read("UlsSite", c.UlsSite);
    read("MapTileUrl", c.MapTileUrl);
    read("MapTileAttribution", c.MapTileAttribution);
    read("MapImageryTileUrl", c.MapImageryTileUrl);
    read("MapImageryAttribution", c.MapImageryAttribution);
    auto readZoom = [&](const char* key, int& field) {
        bool ok = false;
        // A missing key reads as empty text and fails toInt, as does any text that is not a
        // number; either leaves the field as it was. A number is clamped: 25 becomes 21 and -3
        // becomes 0.
        const int v = ini.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
        if (ok)
            field = std::clamp(v, 0, 21);
    };
    readZoom("MapTileMaxZoom", c.MapTileMaxZoom);
    readZoom("MapImageryMaxZoom", c.MapImageryMaxZoom);
}

} // namespace

ServiceConfig loadServiceConfig(const QStringList& iniFiles) {
    ServiceConfig c;
    for (const QString& file : iniFiles)
        readServiceFile(c, file);
    return c;
}

ServiceConfig loadServiceConfig(const QString& iniFile) { return loadServiceConfig(QStringList{iniFile}); }

QString systemServicesFile(const QString& programDir) {
    // The configuration of a program under /usr lives in /etc (the Filesystem Hierarchy
    // Standard); under any other prefix in that prefix's etc/.
    const QString prefix = QDir::cleanPath(programDir + QStringLiteral("/.."));
    const QString etc = prefix.endsWith(QLatin1String("/usr")) || prefix == QLatin1String("/usr")
                            ? QDir::cleanPath(prefix + QStringLiteral("/../etc"))
                            : prefix + QStringLiteral("/etc");
    return etc + QStringLiteral("/quillmarsh/services.ini");
}

QString userServicesFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quillmarsh/services.ini");
}

ServiceConfig loadServiceConfigFor(const QString& programDir, QString* notice) {
    QString system;
    // An installed system copy comes before the shipped one. With an empty programDir, only
    // findShippedFile's search is tried.
    if (!programDir.isEmpty() && QFileInfo(systemServicesFile(programDir)).isFile()) {
        system = systemServicesFile(programDir);
    } else {
        try {
            system = findShippedFile(QStringLiteral("services.ini"), shippedFileFolders(programDir));
        } catch (const std::runtime_error&) {
            // Reached when findShippedFile throws. The notice names the default hosts, which the
            // user's file may still override below.
            const ServiceConfig builtIn;
            if (notice)
                *notice = QStringLiteral("services.ini was not found: the built-in servers are used (%1, %2)")
                              .arg(builtIn.FccDataServer, builtIn.CanadaDataServer);
            return loadServiceConfig(userServicesFile());
        }
    }
    // The user's file comes second, so each key it holds overrides the system copy's.
    return loadServiceConfig(QStringList{system, userServicesFile()});
}

ServiceConfig loadServiceConfig(QString* notice) { return loadServiceConfigFor(programFolder(), notice); }

bool isUpdateAvailable(const QString& published, const QString& own) {
    const auto p = fourNumbers(published);
    const auto o = fourNumbers(own);
    if (!p || !o)
        return false;
    bool newer = false;
    for (int i = 0; i < 4; ++i)
        newer = newer || p->at(i) > o->at(i);
    return newer;
}
