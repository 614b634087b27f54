#include "data/QuickFindIndex.h"

#include "core/QuickFindText.h"
#include "data/TableIndexes.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace quickfind {

namespace {

// Raised whenever what an index part holds for a row, or how its key is made, changes: a part
// built by another rule is built again, never maintained by words it was not built with.
constexpr int kRuleVersion = 1;
const QString kStateTable = QStringLiteral("quillmarsh_quick_find");

QString partName(Part part) { return part == Part::Us ? QStringLiteral("us") : QStringLiteral("canada"); }

// Column 0 the row's rowid, 1 its call sign, then the other indexed values; the US rows end with
// whether an HD row of the licence is active.
const QString kUsRows = QStringLiteral(
    "select e.rowid, e.call_sign, e.first_name, e.last_name, e.entity_name, e.street_address, e.city, e.state, e.zip_code,"
    " exists (select 1 from FCC_HD h where h.unique_system_identifier = e.unique_system_identifier"
    " and h.license_status = 'A') from FCC_EN e");
const QString kCanadaRows = QStringLiteral(
    "select rowid, callsign, first_name, surname, address_line, city, prov, postal_code, club_name1, club_name2,"
    " club_address, club_city, club_prov, club_postal from canada");

QByteArrayView col(const Statement& st, int c) { return st.utf8(c); }

QByteArray rowWords(Part part, const Statement& st) {
    if (part == Part::Us)
        return indexWords({col(st, 1), col(st, 2), col(st, 3), col(st, 4), col(st, 5), col(st, 6), col(st, 7), col(st, 8)});
    const QByteArray postal = withoutBlanks(col(st, 7));
    const QByteArray clubPostal = withoutBlanks(col(st, 13));
    return indexWords({col(st, 1), col(st, 2), col(st, 3), col(st, 4), col(st, 5), col(st, 6), col(st, 7), postal,
                       col(st, 8), col(st, 9), col(st, 10), col(st, 11), col(st, 12), col(st, 13), clubPostal});
}

// Everyone on the Canadian list holds a current qualification.
bool rowActive(Part part, const Statement& st) { return part == Part::Canada || st.utf8(9) == "1"; }

// The index numbers its rows in answer order, kGap apart: the numbers stay small and close (the
// index stores the differences, a byte or two each), and a licence a day adds takes a free number
// between its neighbours. The inactive rows start far after the active ones, so either group can
// grow without touching the other.
constexpr qint64 kGap = 256;
constexpr qint64 kInactiveKeys = qint64(1) << 40;
constexpr qint64 kLastKey = qint64(1) << 62;

qint64 keyOfPlace(qint64 place, qint64 code, qint64& activeRows) {
    if (code < kInactiveCode) {
        ++activeRows;
        return (place + 1) * kGap;
    }
    return kInactiveKeys + (place - activeRows + 1) * kGap;
}

void createPart(Database& db, Part part) {
    db.exec(QStringLiteral("create table if not exists %1 (part text primary key, version integer not null,"
                           " rows integer not null, built text not null)")
                .arg(kStateTable));
    // detail=none: the terms are single prefixes, never phrases or columns, and the index is a
    // third of its size with positions. The prefix indexes answer one to three typed letters
    // without merging the lists of every word that begins with them.
    db.exec(QStringLiteral("create virtual table %1 using fts5(words, content='', detail=none, columnsize=0,"
                           " prefix='1 2 3', tokenize='unicode61 remove_diacritics 2')")
                .arg(ftsTable(part)));
    db.exec(QStringLiteral("create table %1 (key integer primary key, code integer not null, source_row integer not null)")
                .arg(keyTable(part)));
    db.exec(QStringLiteral("create index %1_code on %1 (code)").arg(keyTable(part)));
}

qint64 buildPart(Database& db, Part part, JobControl& control) {
    TransactionGuard tx(db, Database::Begin::Immediate);
    dropPart(db, part);
    createPart(db, part);
    const QString source = part == Part::Us ? QStringLiteral("FCC_EN") : QStringLiteral("canada");
    const qint64 estimate = db.scalar(QStringLiteral("select max(rowid) from %1").arg(source)).toLongLong();
    control.setTotal(control.done() + 2 * estimate);

    struct Entry {
        qint64 code;
        qint64 row;
        quint32 offset;
        quint32 size;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(std::max<qint64>(estimate, 0)));
    QByteArray words;
    {
        Statement rows(db, part == Part::Us ? kUsRows : kCanadaRows);
        while (rows.step()) {
            const QByteArray w = rowWords(part, rows);
            entries.push_back({orderCode(rows.utf8(1), rowActive(part, rows)), rows.value(0).toLongLong(), quint32(words.size()),
                               quint32(w.size())});
            words += w;
            if ((entries.size() & 0x3FFF) == 0) {
                control.add(0x4000);
                control.checkCancelled();
            }
        }
    }
    control.add(qint64(entries.size() & 0x3FFF));
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.code != b.code ? a.code < b.code : a.row < b.row;
    });
    Statement insertWords(db, QStringLiteral("insert into %1 (rowid, words) values (?1, ?2)").arg(ftsTable(part)));
    Statement insertKey(db, QStringLiteral("insert into %1 values (?1, ?2, ?3)").arg(keyTable(part)));
    size_t n = 0;
    qint64 activeRows = 0;
    // Rows written in key order fill every page of the key table to the brim, and each licence a
    // day adds between two of them would split a page. A stand-in after every 64th row, taken out
    // once all are written, leaves room on every page.
    std::vector<qint64> standIns;
    for (const Entry& e : entries) {
        const qint64 key = keyOfPlace(qint64(n), e.code, activeRows);
        insertWords.bind(1, key);
        insertWords.bindStaticText(2, words.constData() + e.offset, int(e.size));
        insertWords.execute();
        insertKey.bind(1, key);
        insertKey.bind(2, e.code);
        insertKey.bind(3, e.row);
        insertKey.execute();
        if (n % 64 == 63) {
            insertKey.bind(1, key + 1);
            insertKey.bind(2, e.code);
            insertKey.bind(3, e.row);
            insertKey.execute();
            standIns.push_back(key + 1);
        }
        if ((++n & 0x3FFF) == 0) {
            control.add(0x4000);
            control.checkCancelled();
        }
    }
    Statement removeKey(db, QStringLiteral("delete from %1 where key = ?1").arg(keyTable(part)));
    for (const qint64 key : standIns) {
        removeKey.bind(1, key);
        removeKey.execute();
    }
    Statement state(db, QStringLiteral("insert or replace into %1 values (?1, ?2, ?3, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))").arg(kStateTable));
    state.bind(1, partName(part));
    state.bind(2, qint64(kRuleVersion));
    state.bind(3, qint64(entries.size()));
    state.execute();
    control.checkCancelled();
    tx.commit();
    return qint64(entries.size());
}

} // namespace

QString ftsTable(Part part) { return QStringLiteral("quillmarsh_find_") + partName(part); }
QString keyTable(Part part) { return ftsTable(part) + QStringLiteral("_keys"); }

bool isReady(Database& db, Part part) {
    if (!db.tableExists(kStateTable) || !db.tableExists(ftsTable(part)) || !db.tableExists(keyTable(part)))
        return false;
    return db.scalar(QStringLiteral("select version from %1 where part = ?1").arg(kStateTable), {partName(part)}).toInt() == kRuleVersion;
}

bool isReady(Database& db) { return isReady(db, Part::Us) && isReady(db, Part::Canada); }

void dropPart(Database& db, Part part) {
    if (db.tableExists(kStateTable)) {
        Statement forget(db, QStringLiteral("delete from %1 where part = ?1").arg(kStateTable));
        forget.bind(1, partName(part));
        forget.execute();
    }
    db.exec(QStringLiteral("drop table if exists %1; drop table if exists %2").arg(ftsTable(part), keyTable(part)));
}

bool sourceTablesExist(Database& db) {
    return db.tableExists(QStringLiteral("FCC_EN")) && db.tableExists(QStringLiteral("canada"));
}

qint64 buildMissing(Database& db, JobControl& control) {
    const bool us = !isReady(db, Part::Us);
    const bool canada = !isReady(db, Part::Canada);
    if (!us && !canada)
        return 0;
    settlePendingIndexes(db, QString(), [&control] { control.checkCancelled(); });
    // The words of two million rows stay in memory until the commit instead of spilling into the
    // file under an exclusive lock: the look-ups and searches go on reading meanwhile.
    db.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    control.setDone(0);
    control.setTotal(0);
    qint64 rows = 0;
    if (canada)
        rows += buildPart(db, Part::Canada, control);
    if (us)
        rows += buildPart(db, Part::Us, control);
    db.exec(QStringLiteral("PRAGMA cache_spill = ON"));
    return rows;
}

struct QuickFindWriter::Statements {
    explicit Statements(Database& db)
        : rows(db, kUsRows + QStringLiteral(" where e.unique_system_identifier = ?1")),
          findKey(db, QStringLiteral("select key from %1 where code = ?1 and source_row = ?2 limit 1").arg(keyTable(Part::Us))),
          before(db, QStringLiteral("select key from %1 where code between ?2 and ?1 order by code desc, key desc limit 1").arg(keyTable(Part::Us))),
          after(db, QStringLiteral("select key from %1 where code > ?1 and code <= ?2 order by code, key limit 1").arg(keyTable(Part::Us))),
          removeWords(db, QStringLiteral("insert into %1 (%1, rowid, words) values ('delete', ?1, ?2)").arg(ftsTable(Part::Us))),
          removeKey(db, QStringLiteral("delete from %1 where key = ?1").arg(keyTable(Part::Us))),
          insertWords(db, QStringLiteral("insert into %1 (rowid, words) values (?1, ?2)").arg(ftsTable(Part::Us))),
          insertKey(db, QStringLiteral("insert into %1 values (?1, ?2, ?3)").arg(keyTable(Part::Us))),
          rowById(db, kUsRows + QStringLiteral(" where e.rowid = ?1")),
          keysDown(db, QStringLiteral("select key from %1 where key <= ?1 and key > ?2 order by key desc limit 1 offset ?3").arg(keyTable(Part::Us))),
          keysUp(db, QStringLiteral("select key from %1 where key >= ?1 and key < ?2 order by key limit 1 offset ?3").arg(keyTable(Part::Us))),
          outsideDown(db, QStringLiteral("select max(key) from %1 where key < ?1").arg(keyTable(Part::Us))),
          outsideUp(db, QStringLiteral("select min(key) from %1 where key > ?1").arg(keyTable(Part::Us))),
          window(db, QStringLiteral("select key, code, source_row from %1 where key between ?1 and ?2 order by key").arg(keyTable(Part::Us))),
          removeWindow(db, QStringLiteral("delete from %1 where key between ?1 and ?2").arg(keyTable(Part::Us))) {}
    Statement rows, findKey, before, after, removeWords, removeKey, insertWords, insertKey, rowById, keysDown, keysUp, outsideDown,
        outsideUp, window, removeWindow;
};

namespace {

struct LicenceRow {
    qint64 row;
    qint64 code;
    QByteArray words;
};

std::vector<LicenceRow> licenceRows(Statement& rows, std::string_view usi) {
    std::vector<LicenceRow> found;
    rows.bindStaticText(1, usi.data(), int(usi.size()));
    while (rows.step())
        found.push_back({rows.value(0).toLongLong(), orderCode(rows.utf8(1), rowActive(Part::Us, rows)), rowWords(Part::Us, rows)});
    rows.reset();
    return found;
}

std::optional<qint64> firstKey(Statement& st) {
    std::optional<qint64> key;
    if (st.step())
        key = st.value(0).toLongLong();
    st.reset();
    return key;
}

} // namespace

QuickFindWriter::QuickFindWriter(Database& db) : m_db(db) {
    if (isReady(db, Part::Us))
        m_st = std::make_unique<Statements>(db);
}

QuickFindWriter::~QuickFindWriter() = default;

void QuickFindWriter::forget(std::string_view usi) {
    if (!m_st)
        return;
    for (const LicenceRow& r : licenceRows(m_st->rows, usi)) {
        std::optional<qint64> key;
        qint64 indexedCode = r.code;
        // While the index is kept in step, the row's status now is the one it was indexed with.
        for (const qint64 code : {r.code, r.code ^ kInactiveCode}) {
            m_st->findKey.bind(1, code);
            m_st->findKey.bind(2, r.row);
            indexedCode = code;
            if ((key = firstKey(m_st->findKey)))
                break;
        }
        if (!key) {
            // Words given for an entry that is not there would damage the index: build it again.
            markStale();
            return;
        }
        // An entry added in this transaction is not in the index yet: it is only taken back.
        if (m_added.erase(*key) == 0)
            m_removed.push_back({*key, r.words});
        m_st->removeKey.bind(1, *key);
        m_st->removeKey.execute();
        auto freed = m_freed.find(usi);
        if (freed == m_freed.end())
            freed = m_freed.emplace(std::string(usi), std::vector<std::pair<qint64, qint64>>{}).first;
        freed->second.push_back({indexedCode, *key});
    }
}

std::optional<qint64> QuickFindWriter::takeFreedKey(std::string_view usi, qint64 code, qint64 before, qint64 after) {
    const auto freed = m_freed.find(usi);
    if (freed == m_freed.end())
        return std::nullopt;
    auto& keys = freed->second;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const auto [was, key] = *it;
        // Still between the rows before and after it (a neighbourhood numbered afresh meanwhile
        // may have moved past it), and not given to another entry since.
        if (was == code && before < key && key < after && !m_added.contains(key)) {
            keys.erase(it);
            return key;
        }
    }
    return std::nullopt;
}

void QuickFindWriter::add(std::string_view usi) {
    if (!m_st)
        return;
    for (const LicenceRow& r : licenceRows(m_st->rows, usi)) {
        // A number between the rows before and after it in answer order, a sixteenth of the gap
        // on: calls issued in sequence each take a little of what is left, and a call that comes
        // before one added earlier still finds room. A gap used up (calls issued in sequence fill
        // one gap quickly) has its neighbourhood numbered afresh.
        const bool active = r.code < kInactiveCode;
        qint64 before = 0, after = 0;
        std::optional<qint64> key;
        for (int attempt = 0;; ++attempt) {
            m_st->before.bind(1, r.code);
            m_st->before.bind(2, active ? qint64(0) : kInactiveCode);
            before = firstKey(m_st->before).value_or(active ? 0 : kInactiveKeys);
            m_st->after.bind(1, r.code);
            m_st->after.bind(2, active ? kInactiveCode - 1 : std::numeric_limits<qint64>::max());
            after = firstKey(m_st->after).value_or(active ? kInactiveKeys : kLastKey);
            // A row whose place did not change (a new street, the same call and status) takes its
            // number back: its entry goes where forget() took it from, on pages that removal
            // changed already, instead of splitting a full page of the key table and its index.
            if (attempt == 0 && (key = takeFreedKey(usi, r.code, before, after)))
                break;
            if (after - before >= 2)
                break;
            if (attempt == 2 || !renumberAround(before, after, active)) {
                markStale();
                return;
            }
        }
        if (!key)
            key = before + std::max<qint64>(1, (after - before) / 16);
        m_added[*key] = r.words;
        m_st->insertKey.bind(1, *key);
        m_st->insertKey.bind(2, r.code);
        m_st->insertKey.bind(3, r.row);
        m_st->insertKey.execute();
    }
}

void QuickFindWriter::markStale() {
    m_stale = true;
    m_st.reset();
    m_removed.clear();
    m_added.clear();
    m_freed.clear();
    // The tables stay until the next build replaces them; only their state goes, in this
    // transaction, so that the day's commit stays quick.
    Statement forgetState(m_db, QStringLiteral("delete from %1 where part = ?1").arg(kStateTable));
    forgetState.bind(1, partName(Part::Us));
    forgetState.execute();
}

bool QuickFindWriter::renumberAround(qint64 before, qint64 after, bool active) {
    const qint64 groupLow = active ? 0 : kInactiveKeys, groupHigh = active ? kInactiveKeys : kLastKey;
    // A neighbourhood of `reach` rows on either side, widened until its rows can stand kGap / 4
    // apart again between the rows just outside it. Every row it holds is written again (its key
    // and its words), and a run of new calls needs a new neighbourhood every eighty or so calls
    // whatever its size: it starts small.
    for (qint64 reach = 64; reach <= (qint64(1) << 20); reach *= 4) {
        m_st->keysDown.bind(1, before);
        m_st->keysDown.bind(2, groupLow);
        m_st->keysDown.bind(3, reach - 1);
        std::optional<qint64> low = firstKey(m_st->keysDown);
        m_st->keysUp.bind(1, after);
        m_st->keysUp.bind(2, groupHigh);
        m_st->keysUp.bind(3, reach - 1);
        std::optional<qint64> high = firstKey(m_st->keysUp);
        // Fewer rows than the reach on a side: the neighbourhood runs to the end of the group.
        qint64 lowBound = groupLow, highBound = groupHigh;
        if (low) {
            m_st->outsideDown.bind(1, *low);
            lowBound = std::max(groupLow, firstKey(m_st->outsideDown).value_or(groupLow));
        } else {
            low = groupLow + 1;
        }
        if (high) {
            m_st->outsideUp.bind(1, *high);
            highBound = std::min(groupHigh, firstKey(m_st->outsideUp).value_or(groupHigh));
        } else {
            high = groupHigh - 1;
        }
        struct Row {
            qint64 key, code, source;
        };
        std::vector<Row> rows;
        m_st->window.bind(1, *low);
        m_st->window.bind(2, *high);
        while (m_st->window.step())
            rows.push_back({m_st->window.value(0).toLongLong(), m_st->window.value(1).toLongLong(), m_st->window.value(2).toLongLong()});
        m_st->window.reset();
        const qint64 step = (highBound - lowBound) / qint64(rows.size() + 1);
        if (step < kGap / 4)
            continue;
        m_st->removeWindow.bind(1, *low);
        m_st->removeWindow.bind(2, *high);
        m_st->removeWindow.execute();
        std::map<qint64, QByteArray> moved;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            const qint64 key = lowBound + step * qint64(i + 1);
            QByteArray words;
            if (auto pending = m_added.find(row.key); pending != m_added.end()) {
                words = std::move(pending->second);
                m_added.erase(pending);
            } else {
                // In the index under its old number: its words are those of its row now (a row
                // changed in this transaction was forgotten and added again, so it is pending).
                m_st->rowById.bind(1, row.source);
                if (m_st->rowById.step())
                    words = rowWords(Part::Us, m_st->rowById);
                m_st->rowById.reset();
                m_removed.push_back({row.key, words});
            }
            moved[key] = std::move(words);
            m_st->insertKey.bind(1, key);
            m_st->insertKey.bind(2, row.code);
            m_st->insertKey.bind(3, row.source);
            m_st->insertKey.execute();
        }
        m_added.merge(moved);
        return true;
    }
    return false;
}

void QuickFindWriter::finish() {
    m_freed.clear();
    if (!m_st) {
        m_removed.clear();
        m_added.clear();
        return;
    }
    // The index keeps what a transaction writes in memory as lists in ascending number order; a
    // number below the last one written, or an entry added twice under one number, makes it write
    // those lists out first, so entries given in licence order would write thousands of tiny
    // pieces. Given in number order, a removal before an addition under the same number, they go
    // out at once at the commit.
    auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    std::sort(m_removed.begin(), m_removed.end(), byKey);
    auto added = m_added.cbegin();
    auto addUpTo = [&](qint64 end) {
        for (; added != m_added.cend() && added->first < end; ++added) {
            m_st->insertWords.bind(1, added->first);
            m_st->insertWords.bind(2, QString::fromUtf8(added->second));
            m_st->insertWords.execute();
        }
    };
    for (const Entry& e : m_removed) {
        addUpTo(e.key);
        m_st->removeWords.bind(1, e.key);
        m_st->removeWords.bind(2, QString::fromUtf8(e.words));
        m_st->removeWords.execute();
    }
    addUpTo(kLastKey + 1);
    m_removed.clear();
    m_added.clear();
}

} // namespace quickfind
