/*
 * Builds and runs the SQL that writes the licence tables: an insert for each record kind, removal
 * of a licence's rows for one service, a read of a licence's current rows, and an in-place update
 * that sets only the columns that differ. Each class prepares its statements once and rebinds them
 * for each licence. The HD and AM deletes, and forEachRow's result, both respect an entity row of
 * the other service that carries the same id. rowHash gives the value for one row, for digests
 * that add row hashes together.
 */
#include "data/LicenceRows.h"

#include "core/ZipCodes.h"
#include "data/RecordParsers.h"

#include <QStringList>

#include <stdexcept>

namespace {

QString serviceCodeOf(DailyService service) { return service == DailyService::Amateur ? QStringLiteral("AMAT") : QStringLiteral("GMRS"); }

// The licence's other rows go only when no entity row of the other service claims the id.
const char kNotOther[] = " where unique_system_identifier = ?1 and not exists (select 1 from FCC_EN o"
                         " where o.unique_system_identifier = ?1 and o.service <> ?2)";

} // namespace

// GMRS_AM breaks out of the switch and reaches the throw. Every other kind returns a statement
// with one placeholder per value, for example 15 for an entity row.
QString licenceInsertSql(TDataType kind) {
    switch (kind) {
    case TDataType::AMT_AM: return QStringLiteral("insert into FCC_AM values(?1,?2,?3)");
    case TDataType::AMT_EN:
    case TDataType::GMRS_EN:
        return QStringLiteral("insert into FCC_EN values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    case TDataType::AMT_HD:
    case TDataType::GMRS_HD: return QStringLiteral("insert into FCC_HD values(?1,?2,?3,?4,?5,?6,?7)");
    case TDataType::CDN:
        return QStringLiteral("insert into canada values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)");
    case TDataType::ZIP: return zipInsertSql();
    case TDataType::GMRS_AM: break;
    }
    throw std::runtime_error("There is no import for GMRS AM records");
}

LicenceRowWriter::LicenceRowWriter(Database& db, TDataType kind) : m_insert(db, licenceInsertSql(kind)) {}

void LicenceRowWriter::insert(const RowValues& row) {
    // Value i is bound to placeholder i + 1, so values go in column order.
    for (int i = 0; i < row.count(); ++i) {
        const std::string_view v = row.value(i);
        m_insert.bindStaticText(i + 1, v.data(), int(v.size()));
    }
    m_insert.execute();
}

// m_codeBytes is built from m_code, which works because m_code is declared first. It is the form
// compared against forEachRow's UTF-8 service values.
LicenceRemover::LicenceRemover(Database& db, DailyService service)
    : m_code(serviceCodeOf(service)),
      m_codeBytes(m_code.toLatin1()),
      m_en(db, QStringLiteral("delete from FCC_EN where unique_system_identifier = ?1 and service = ?2")),
      m_hd(db, QStringLiteral("delete from FCC_HD") + QLatin1String(kNotOther)),
      m_am(db, QStringLiteral("delete from FCC_AM") + QLatin1String(kNotOther)),
      m_db(db) {}

void LicenceRemover::remove(std::string_view usi) {
    for (int table = 0; table < 3; ++table)
        remove(usi, table);
}

void LicenceRemover::remove(std::string_view usi, int table) {
    // Any index other than 0 or 1 selects the AM delete.
    Statement* st = table == 0 ? &m_en : table == 1 ? &m_hd : &m_am;
    st->bindStaticText(1, usi.data(), int(usi.size()));
    // ?2 is this service's code: the entity delete matches on it, and the HD and AM deletes keep
    // rows when an FCC_EN row with a different service carries the id.
    st->bind(2, m_code);
    st->execute();
}

bool LicenceRemover::forEachRow(std::string_view usi, int table, const std::function<void(const Statement&)>& row) {
    // The entity rows of every service: one look serves both the rows and whether the other
    // service holds the id.
    static const char* const kRows[] = {"select * from FCC_EN where unique_system_identifier = ?1",
                                        "select * from FCC_HD where unique_system_identifier = ?1",
                                        "select * from FCC_AM where unique_system_identifier = ?1"};
    // Each table's select is prepared on first use and then kept. For FCC_EN the service column is
    // found by name, without regard to case, and a table without that column throws DatabaseError.
    if (!m_rows[table]) {
        m_rows[table].emplace(m_db, QLatin1String(kRows[table]));
        if (table == 0) {
            for (int c = 0; c < m_rows[table]->columnCount(); ++c) {
                if (m_rows[table]->columnName(c).compare(QLatin1String("service"), Qt::CaseInsensitive) == 0)
                    m_serviceColumn = c;
            }
            if (m_serviceColumn < 0)
                throw DatabaseError(QStringLiteral("The licence table FCC_EN has no column \"service\""));
        }
    }
    Statement& st = *m_rows[table];
    // Resetting first clears a statement left mid-step by an earlier call whose callback threw.
    // The reset after the loop releases the read.
    st.reset();
    st.bindStaticText(1, usi.data(), int(usi.size()));
    bool other = false;
    // Example: for table 0, with AMAT and GMRS entity rows for the id and a remover for AMAT, the
    // AMAT row reaches the callback, the GMRS row sets `other`, and the call returns false. For
    // tables 1 and 2 every row reaches the callback and the result is true.
    while (st.step()) {
        if (table == 0) {
            // The kind first: reading a value as text may convert it. A row without a service is
            // neither service's, as the deletes see it.
            if (st.kind(m_serviceColumn) == Statement::Kind::Null)
                continue;
            if (st.utf8(m_serviceColumn) != m_codeBytes) {
                other = true;
                continue;
            }
        }
        row(st);
    }
    st.reset();
    return !other;
}

namespace {

const char* const kTableNames[] = {"FCC_EN", "FCC_HD", "FCC_AM"};

} // namespace

// The read selects rowid first, so value c of the licence row is result column c + 1. For FCC_EN
// it also filters by service.
LicenceRowUpdater::LicenceRowUpdater(Database& db, DailyService service, int table)
    : m_db(db),
      m_table(QLatin1String(kTableNames[table])),
      m_code(serviceCodeOf(service)),
      m_tableIndex(table),
      m_read(db, QStringLiteral("select rowid, * from %1 where unique_system_identifier = ?1%2")
                     .arg(m_table, table == 0 ? QStringLiteral(" and service = ?2") : QString())) {}

LicenceRowUpdater::~LicenceRowUpdater() = default;

bool LicenceRowUpdater::update(std::string_view usi, const RowValues& row) {
    m_read.reset();
    m_read.bindStaticText(1, usi.data(), int(usi.size()));
    if (m_tableIndex == 0)
        m_read.bind(2, m_code);
    // `columns` leaves out the rowid. More than 32 columns cannot fit the changed mask. A count
    // that does not match, or no row at all, returns false before anything is written.
    const int columns = m_read.columnCount() - 1;
    if (row.count() != columns || columns > 32 || !m_read.step())
        return false;
    const qint64 rowid = m_read.value(0).toLongLong();
    quint32 changed = 0;
    for (int c = 0; c < columns; ++c) {
        // The kind first: reading a value as text may convert it.
        const bool null = m_read.kind(c + 1) == Statement::Kind::Null;
        const QByteArrayView now = m_read.utf8(c + 1);
        // A NULL counts as changed even when the new value is empty, so that column is rewritten.
        if (null || std::string_view(now.data(), size_t(now.size())) != row.value(c))
            changed |= quint32(1) << c;
    }
    // A second row for the id leaves no single row to rewrite, so the result is false and nothing
    // is written.
    const bool onlyRow = !m_read.step();
    m_read.reset();
    if (!onlyRow)
        return false;
    // A row that matches the stored one needs no write and still counts as updated.
    if (changed == 0)
        return true;
    // One statement is kept for each set of changed columns. For example, changed = 0b101 builds
    // "update FCC_EN set [first column] = ?2,[third column] = ?4 where rowid = ?1", and a later
    // row with the same changes reuses it.
    auto it = m_updates.find(changed);
    if (it == m_updates.end()) {
        QStringList sets;
        for (int c = 0; c < columns; ++c) {
            if (changed & (quint32(1) << c))
                sets << QStringLiteral("[%1] = ?%2").arg(m_read.columnName(c + 1)).arg(c + 2);
        }
        it = m_updates.emplace(changed, Statement(m_db, QStringLiteral("update %1 set %2 where rowid = ?1").arg(m_table, sets.join(u','))))
                 .first;
    }
    Statement& st = it->second;
    // Each value keeps its placeholder c + 2, which matches the numbering used when the statement
    // for this mask was built.
    st.bind(1, rowid);
    for (int c = 0; c < columns; ++c) {
        if (changed & (quint32(1) << c))
            st.bindStaticText(c + 2, row.value(c).data(), int(row.value(c).size()));
    }
    st.execute();
    return true;
}

// Each byte is XORed in and then multiplied by a fixed odd constant. The 0x1F step after each
// value makes ("ab","c") and ("a","bc") hash differently. An empty list gives just the mixed
// starting value.
quint64 rowHash(const std::vector<std::string_view>& values) {
    quint64 h = 1469598103934665603ULL;
    for (const std::string_view v : values) {
        for (const char c : v)
            h = (h ^ quint64(static_cast<unsigned char>(c))) * 1099511628211ULL;
        h = (h ^ 0x1FULL) * 1099511628211ULL;   // the field separator
    }
    // Spread, so that sums of row hashes do not cancel.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}
