/*
 * Keeps notes, in two small tables of the same database, of which sources were loaded completely
 * (kind, table, service, row count, UTC load time) and which archive, by name and fingerprint,
 * each load came from. markComplete and recordArchive write with insert or replace, so loading a
 * source again replaces its note, and isComplete, loadedArchive and sourceRows read the notes
 * back. adoptLoadedTables runs for a database without the notes table: it derives counts from the
 * data tables through derivedRows and notes each source found. Once the notes table exists,
 * adoption does nothing and sourceRows goes by the notes alone.
 */
#include "core/SourceRecord.h"

#include "core/ZipCodes.h"

#include <QDateTime>

namespace {

// Notes table with one row per kind, since kind is its primary key.
const QString kNotes = QStringLiteral("quillmarsh_source");

void createNotes(Database& db) {
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (kind TEXT PRIMARY KEY, tbl TEXT NOT NULL, service TEXT NOT NULL, "
                           "rows INTEGER NOT NULL, loaded TEXT NOT NULL)")
                .arg(kNotes));
}

// A query with no row gives a null value, which converts to 0, so an unnoted kind reads as 0 rows.
qint64 count(Database& db, const QString& sql, const QVariantList& params = {}) { return db.scalar(sql, params).toLongLong(); }

// What the tables hold for a source, for data loaded without notes.
qint64 derivedRows(Database& db, TDataType kind) {
    // A missing table gives 0, so adoption leaves that source unnoted and the database check
    // imports it.
    const QString table = dataTypeTable(kind);
    if (!db.tableExists(table))
        return 0;
    const QString service = dataTypeService(kind);
    switch (kind) {
    case TDataType::AMT_EN:
    case TDataType::GMRS_EN: return count(db, QStringLiteral("select count(1) from FCC_EN where service=?1"), {service});
    case TDataType::AMT_HD:
    case TDataType::GMRS_HD:
        // Header rows carry no service; their licence's entity row tells it. Without entity rows
        // the table cannot be split, and counts for the amateur file (which comes first).
        if (db.tableExists(QStringLiteral("FCC_EN")) && count(db, QStringLiteral("select count(1) from FCC_EN")) > 0)
            return count(db,
                         QStringLiteral("select count(1) from FCC_HD where unique_system_identifier in "
                                        "(select unique_system_identifier from FCC_EN where service=?1)"),
                         {service});
        // With no entity rows, the amateur header kind counts the whole of FCC_HD and the GMRS
        // header kind counts 0: with 500 header rows, AMT_HD gets 500 and GMRS_HD gets 0.
        return kind == TDataType::AMT_HD ? count(db, QStringLiteral("select count(1) from FCC_HD")) : 0;
    // GMRS_AM never counts as holding rows, so adoption never notes it.
    case TDataType::GMRS_AM: return 0;
    case TDataType::AMT_AM:
    case TDataType::CDN:
    case TDataType::ZIP: break;
    }
    // Sources with a table of their own count that whole table.
    return count(db, QStringLiteral("select count(1) from %1").arg(table));
}

} // namespace

namespace sourcerecord {

QList<TDataType> licenceSources() {
    return {TDataType::CDN, TDataType::AMT_AM, TDataType::AMT_HD, TDataType::GMRS_HD, TDataType::AMT_EN, TDataType::GMRS_EN};
}

// Creates the notes table first, so this also works on a database that never had notes, and a
// second load of a kind overwrites its earlier count and time.
void markComplete(Database& db, TDataType kind, qint64 rows) {
    createNotes(db);
    Statement st(db, QStringLiteral("insert or replace into %1 (kind, tbl, service, rows, loaded) values(?1, ?2, ?3, ?4, ?5)").arg(kNotes));
    st.bind(1, dataTypeName(kind));
    st.bind(2, dataTypeTable(kind));
    st.bind(3, dataTypeService(kind));
    st.bind(4, rows);
    st.bind(5, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    st.execute();
}

namespace {

const QString kArchives = QStringLiteral("quillmarsh_source_archive");

} // namespace

// The fingerprint is kept as Latin-1 text under the archive's name, so one archive name holds one
// fingerprint.
void recordArchive(Database& db, const QString& name, const QByteArray& fingerprint) {
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, loaded TEXT NOT NULL)").arg(kArchives));
    Statement st(db, QStringLiteral("insert or replace into %1 (name, fingerprint, loaded) values(?1, ?2, ?3)").arg(kArchives));
    st.bind(1, name);
    st.bind(2, QString::fromLatin1(fingerprint));
    st.bind(3, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    st.execute();
}

std::optional<QByteArray> loadedArchive(Database& db, const QString& name) {
    if (!db.tableExists(kArchives))
        return std::nullopt;
    const QVariant v = db.scalar(QStringLiteral("select fingerprint from %1 where name = ?1").arg(kArchives), {name});
    // An empty stored fingerprint counts as none, as well as a missing row.
    if (v.isNull() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString().toLatin1();
}

// Only the presence of a note decides, so a source noted with 0 rows is complete.
bool isComplete(Database& db, TDataType kind) {
    return db.tableExists(kNotes) &&
           count(db, QStringLiteral("select count(1) from %1 where kind=?1").arg(kNotes), {dataTypeName(kind)}) > 0;
}

// The "canada" table is taken as the sign that licence data was loaded, and with it every licence
// source is examined.
void adoptLoadedTables(Database& db) {
    if (db.tableExists(kNotes))
        return;
    const bool licences = db.tableExists(QStringLiteral("canada"));
    const bool zips = zipTableExists(db);
    TransactionGuard tx(db);
    // The notes table is made even when nothing is loaded yet: from now on its notes decide.
    createNotes(db);
    QList<TDataType> kinds;
    if (zips)
        kinds << TDataType::ZIP;
    if (licences)
        kinds << licenceSources();
    const bool headersFilled = licences && count(db, QStringLiteral("select count(1) from FCC_HD")) > 0;
    for (TDataType kind : std::as_const(kinds)) {
        const qint64 rows = derivedRows(db, kind);
        // A filled header table that cannot be split was taken as holding both files before.
        const bool unsplitHeaders = kind == TDataType::GMRS_HD && headersFilled &&
                                    count(db, QStringLiteral("select count(1) from FCC_EN")) == 0;
        // A source with no rows stays unnoted, and the check imports it. The one exception: with
        // FCC_HD filled and FCC_EN empty, GMRS_HD is noted with its 0 rows.
        if (rows > 0 || unsplitHeaders)
            markComplete(db, kind, rows);
    }
    tx.commit();
}

qint64 sourceRows(Database& db, TDataType kind) {
    if (!db.tableExists(kNotes))
        return derivedRows(db, kind);
    // Once the notes exist, a kind without a note reads as 0 rows, not as what the tables hold.
    return count(db, QStringLiteral("select rows from %1 where kind=?1").arg(kNotes), {dataTypeName(kind)});
}

} // namespace sourcerecord
