#pragma once
// DataFolder: the layout of a data folder, in one place — where the program's, the tools' and the
// service's files are: the two databases, the updater's state, the update lock, the daily
// archives and the extracted weekly files. The program's own folder is
// $XDG_DATA_HOME/Quillmarsh (by default ~/.local/share/Quillmarsh).
// Collaborators: the main window, quillmarsh-import, quillmarsh-lookup, the updater, the update
// lock, the About box.

#include <QDir>
#include <QStandardPaths>
#include <QString>

class DataFolder {
public:
    explicit DataFolder(const QString& path) : m_base(QDir::cleanPath(path) + QLatin1Char('/')) {}
    // The program's own data folder.
    static DataFolder program() {
        return DataFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmarsh"));
    }

    // The folder, ending with '/'.
    QString path() const { return m_base; }
    QString licenceDatabase() const { return m_base + QStringLiteral("FCCdata.db"); }
    QString zipDatabase() const { return m_base + QStringLiteral("postal.db"); }
    QString fetchState() const { return m_base + QStringLiteral("fetch-state.json"); }
    QString updateLock() const { return m_base + QStringLiteral("update.lock"); }
    QString dailyArchives() const { return m_base + QStringLiteral("daily/"); }
    QString amateurEntities() const { return m_base + QStringLiteral("AMAT/EN.dat"); }
    QString gmrsEntities() const { return m_base + QStringLiteral("GMRS/EN.dat"); }
    QString canadianList() const { return m_base + QStringLiteral("CADN/amateur.txt"); }

private:
    QString m_base;
};
