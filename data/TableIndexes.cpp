#include "data/TableIndexes.h"

#include <QThread>

#include <algorithm>
#include <optional>

namespace {

const QString kPendingTable = QStringLiteral("quillmarsh_pending_index");

QString quotedIdentifier(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

std::vector<TableIndex> readIndexes(Database& db, const QString& sql, const QString& table) {
    std::vector<TableIndex> out;
    Statement st(db, sql);
    if (!table.isEmpty())
        st.bind(1, table);
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

// SQLite sorts an index build in pieces of the page cache's size; small pieces that stay in the
// processor's cache and are merged afterwards are several times faster than one big sort. Helper
// threads sort the pieces while the table is still being read (a fifth less time on two cores).
class SorterSettings {
public:
    explicit SorterSettings(Database& db)
        : m_db(db),
          m_cache(db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong()),
          m_threads(db.scalar(QStringLiteral("PRAGMA threads")).toLongLong()) {
        m_db.exec(QStringLiteral("PRAGMA cache_size=-2000"));
        const int cores = QThread::idealThreadCount();
        m_db.exec(QStringLiteral("PRAGMA threads=%1").arg(cores >= 2 ? std::min(cores, 4) : 0));
    }
    ~SorterSettings() {
        try {
            m_db.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_cache));
            m_db.exec(QStringLiteral("PRAGMA threads=%1").arg(m_threads));
        } catch (...) {
        }
    }

private:
    Database& m_db;
    qint64 m_cache, m_threads;
};

// An index SQLite builds in one sort fills every page to the brim, so each licence a day adds
// splits a page of each of the entity table's indexes: three or four pages rewritten per index
// instead of one, each written twice at the commit (the journal, then the file). Copies of every
// 64th row, in the table while its indexes are built and deleted afterwards, leave a few entries'
// room on every page for the week's new licences. The copies take rowids after the last row, so
// no row's rowid changes. Only the entity table: a day's other rows replace a licence's own rows
// in place or follow the newest licence at the end of their indexes.
class RoomForNewLicences {
public:
    RoomForNewLicences(Database& db, const QString& table) : m_db(db) {
        // With an index of the table already in place, the copies would go into it one by one
        // and leave it with pages half empty.
        if (table.compare(QLatin1String("FCC_EN"), Qt::CaseInsensitive) != 0 || !tableindexes::live(db, table).empty())
            return;
        m_last = db.scalar(QStringLiteral("select max(rowid) from FCC_EN")).toLongLong();
        m_db.exec(QStringLiteral("insert into FCC_EN select * from FCC_EN where rowid % %1 = 0").arg(kEvery));
        m_active = true;
    }
    // In the caller's transaction: a build that fails or is cancelled takes the copies with it.
    void removeCopies() {
        if (!m_active)
            return;
        Statement remove(m_db, QStringLiteral("delete from FCC_EN where rowid > ?1"));
        remove.bind(1, m_last);
        remove.execute();
        m_active = false;
    }

private:
    static constexpr int kEvery = 64;
    Database& m_db;
    qint64 m_last = 0;
    bool m_active = false;
};

} // namespace

namespace tableindexes {

std::vector<TableIndex> live(Database& db, const QString& table) {
    return readIndexes(db,
                       QStringLiteral("select name, sql from sqlite_master where type='index' and tbl_name=?1 collate nocase "
                                      "and sql is not null order by name"),
                       table);
}

std::vector<TableIndex> pending(Database& db, const QString& table) {
    if (!db.tableExists(kPendingTable))
        return {};
    return readIndexes(db, QStringLiteral("select name, sql from %1 where tbl=?1 collate nocase order by name").arg(kPendingTable), table);
}

void drop(Database& db, const std::vector<TableIndex>& indexes) {
    for (const TableIndex& index : indexes)
        db.exec(QStringLiteral("DROP INDEX %1").arg(quotedIdentifier(index.name)));
}

void leavePending(Database& db, const QString& table, const std::vector<TableIndex>& indexes) {
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl TEXT, name TEXT, sql TEXT)").arg(kPendingTable));
    Statement st(db, QStringLiteral("insert into %1 (tbl, name, sql) values(?1, ?2, ?3)").arg(kPendingTable));
    for (const TableIndex& index : indexes) {
        st.bind(1, table);
        st.bind(2, index.name);
        st.bind(3, index.sql);
        st.execute();
    }
}

void build(Database& db, const QString& table, const std::vector<TableIndex>& indexes, const std::function<void()>& stop) {
    SorterSettings sorter(db);
    std::optional<RoomForNewLicences> room;
    if (!indexes.empty())
        room.emplace(db, table);
    for (const TableIndex& index : indexes) {
        if (stop)
            stop();
        db.exec(index.sql);
    }
    if (room)
        room->removeCopies();
    if (db.tableExists(kPendingTable)) {
        Statement del(db, QStringLiteral("delete from %1 where tbl=?1 collate nocase").arg(kPendingTable));
        del.bind(1, table);
        del.execute();
        if (db.scalar(QStringLiteral("select count(1) from %1").arg(kPendingTable)).toLongLong() == 0)
            db.exec(QStringLiteral("DROP TABLE %1").arg(kPendingTable));
    }
}

} // namespace tableindexes

int pendingIndexCount(Database& db) {
    if (!db.tableExists(kPendingTable))
        return 0;
    return int(db.scalar(QStringLiteral("select count(1) from %1").arg(kPendingTable)).toLongLong());
}

void settlePendingIndexes(Database& db, const QString& table, const std::function<void()>& stop) {
    if (!db.tableExists(kPendingTable))
        return;
    std::vector<QString> tables;
    if (table.isEmpty()) {
        Statement st(db, QStringLiteral("select distinct tbl from %1").arg(kPendingTable));
        while (st.step())
            tables.push_back(st.text(0));
    } else {
        tables.push_back(table);
    }
    TransactionGuard tx(db);
    for (const QString& t : tables)
        tableindexes::build(db, t, tableindexes::pending(db, t), stop);
    tx.commit();
}
