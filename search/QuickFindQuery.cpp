#include "search/QuickFindQuery.h"

#include "core/QuickFindText.h"
#include "data/QuickFindIndex.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

using quickfind::CodeRange;
using quickfind::Part;

// Of several HD rows of a licence the active one ('A' sorts first), read in the index's order.
const QString kUsDetails = QStringLiteral(
    "select case e.service when 'GMRS' then 'GMRS' else 'Amateur' end, e.call_sign, e.entity_name, e.first_name, e.mi,"
    " e.last_name, e.street_address, e.po_box, e.city, e.county, e.state, e.zip_code, a.operator_class, a.previous_callsign,"
    " h.license_status, h.grant_date, h.expired_date, h.effective_date, h.last_action_date"
    " from FCC_EN e left join FCC_HD h on h.unique_system_identifier = e.unique_system_identifier"
    " left join FCC_AM a on a.unique_system_identifier = e.unique_system_identifier"
    " where e.rowid = ?1 order by h.license_status limit 1");

// A club's entry has its address in the club's columns.
const QString kCanadaDetails = QStringLiteral(
    "select 'Canada', callsign, club_name1, first_name, '', surname, coalesce(nullif(address_line, ''), club_address), '',"
    " coalesce(nullif(city, ''), club_city), '', coalesce(nullif(prov, ''), club_prov),"
    " coalesce(nullif(postal_code, ''), club_postal), replace(qual_a || qual_b || qual_c || qual_d || qual_e, ' ', ''),"
    " '', '', '', '', '', '' from canada where rowid = ?1");

struct Hit {
    qint64 code;
    qint64 source;
    Part part;
};

// The groups of the answer as ranges of order codes, in answer order.
std::vector<CodeRange> answerRanges(const QString& firstWord) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const auto exactActive = quickfind::callCodeRange(firstWord, true, true);
    const auto exactInactive = quickfind::callCodeRange(firstWord, false, true);
    const auto prefixActive = quickfind::callCodeRange(firstWord, true, false);
    const auto prefixInactive = quickfind::callCodeRange(firstWord, false, false);
    if (!exactActive || !exactInactive || !prefixActive || !prefixInactive)
        return {CodeRange{0, kMax}};
    // The exact call's code is the first of its prefix range.
    return {*exactActive,
            *exactInactive,
            CodeRange{exactActive->high + 1, prefixActive->high},
            CodeRange{exactInactive->high + 1, prefixInactive->high},
            CodeRange{0, prefixActive->low - 1},
            CodeRange{prefixActive->high + 1, prefixInactive->low - 1},
            CodeRange{prefixInactive->high + 1, kMax}};
}

// One part's statements: its rows are numbered in code order, so a range of codes is a range of
// numbers, and the matches of a range come in answer order.
struct PartReader {
    PartReader(Database& db, Part p)
        : part(p),
          first(db, QStringLiteral("select key from %1 where code between ?1 and ?2 order by code, key limit 1").arg(quickfind::keyTable(p))),
          last(db, QStringLiteral("select key from %1 where code between ?1 and ?2 order by code desc, key desc limit 1")
                       .arg(quickfind::keyTable(p))),
          matches(db, QStringLiteral("select rowid from %1 where %1 match ?1 and rowid between ?2 and ?3 order by rowid limit ?4")
                          .arg(quickfind::ftsTable(p))),
          row(db, QStringLiteral("select code, source_row from %1 where key = ?1").arg(quickfind::keyTable(p))) {}

    std::optional<qint64> key(Statement& st, const CodeRange& range) {
        st.bind(1, range.low);
        st.bind(2, range.high);
        std::optional<qint64> k;
        if (st.step())
            k = st.value(0).toLongLong();
        st.reset();
        return k;
    }

    // The first `wanted` matches of the codes in the range, in order.
    std::vector<Hit> hits(const QString& expression, const CodeRange& range, qint64 wanted) {
        std::vector<Hit> found;
        const auto low = key(first, range);
        const auto high = low ? key(last, range) : std::nullopt;
        if (!low || !high || *low > *high)
            return found;
        matches.bind(1, expression);
        matches.bind(2, *low);
        matches.bind(3, *high);
        matches.bind(4, wanted);
        std::vector<qint64> keys;
        while (matches.step())
            keys.push_back(matches.value(0).toLongLong());
        matches.reset();
        for (qint64 k : keys) {
            row.bind(1, k);
            if (row.step())
                found.push_back({row.value(0).toLongLong(), row.value(1).toLongLong(), part});
            row.reset();
        }
        return found;
    }

    Part part;
    Statement first, last, matches, row;
};

// More rows than this and the cache starts afresh: the answers of a few dozen keys, some 40 MB;
// the window lets them go when it is closed.
constexpr qsizetype kCachedRows = 20000;

void fetchDetails(Database& db, const std::vector<Hit>& hits, ResultTable& into, const JobControl* control, QuickFindRowCache* cache) {
    if (cache) {
        // Read inside the answer's read transaction: the rows below are of this version.
        const qint64 version = db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
        if (version != cache->dataVersion || cache->rows.size() > kCachedRows) {
            cache->rows.clear();
            cache->dataVersion = version;
        }
    }
    std::optional<Statement> usDetails, caDetails;
    QVariantList values;
    // Read in file order (neighbouring rows share pages, and the system reads ahead), shown in
    // answer order.
    std::vector<size_t> visit(hits.size());
    for (size_t i = 0; i < visit.size(); ++i)
        visit[i] = i;
    std::sort(visit.begin(), visit.end(), [&](size_t a, size_t b) {
        return hits[a].part != hits[b].part ? hits[a].part < hits[b].part : hits[a].source < hits[b].source;
    });
    std::vector<std::pair<size_t, quint32>> placed;   // answer place, storage position
    for (size_t i : visit) {
        const Hit& hit = hits[i];
        // Each statement here is too short for the interruption to meet it.
        if (control && (placed.size() & 63) == 0)
            control->checkCancelled();
        const qint64 cacheKey = (hit.part == Part::Us ? 0 : qint64(1) << 62) | hit.source;
        if (cache) {
            if (const auto known = cache->rows.constFind(cacheKey); known != cache->rows.constEnd()) {
                into.appendRow(*known);
                placed.emplace_back(i, into.order().back());
                continue;
            }
        }
        std::optional<Statement>& statement = hit.part == Part::Us ? usDetails : caDetails;
        if (!statement)
            statement.emplace(db, hit.part == Part::Us ? kUsDetails : kCanadaDetails);
        Statement& details = *statement;
        details.bind(1, hit.source);
        if (details.step()) {
            values.clear();
            for (int c = 0; c < details.columnCount(); ++c)
                values << details.value(c);
            into.appendRow(values);
            placed.emplace_back(i, into.order().back());
            if (cache)
                cache->rows.insert(cacheKey, values);
        }
        details.reset();
    }
    std::sort(placed.begin(), placed.end());
    std::vector<quint32> order;
    order.reserve(placed.size());
    for (const auto& p : placed)
        order.push_back(p.second);
    into.setOrder(std::move(order));
}

// Runs with the connection's statements stopped once the control is cancelled; an interruption is
// then JobCancelled, whatever SQLite called it.
template <typename Work>
auto interruptible(Database& db, const JobControl* control, Work work) {
    if (control)
        db.setStopCheck([control] { return control->isCancelled(); });
    struct Reset {
        Database& db;
        bool on;
        ~Reset() {
            if (on)
                db.setStopCheck({});
        }
    } reset{db, control != nullptr};
    try {
        return work();
    } catch (const DatabaseError&) {
        if (control)
            control->checkCancelled();
        throw;
    }
}

} // namespace

QStringList quickFindColumns() {
    return {QStringLiteral("service"),        QStringLiteral("call_sign"),         QStringLiteral("entity_name"),
            QStringLiteral("first_name"),     QStringLiteral("mi"),                QStringLiteral("last_name"),
            QStringLiteral("street_address"), QStringLiteral("po_box"),            QStringLiteral("city"),
            QStringLiteral("county"),         QStringLiteral("state"),             QStringLiteral("zip_code"),
            QStringLiteral("operator_class"), QStringLiteral("previous_callsign"), QStringLiteral("license_status"),
            QStringLiteral("grant_date"),     QStringLiteral("expired_date"),      QStringLiteral("effective_date"),
            QStringLiteral("last_action_date")};
}

bool quickFindReady(Database& db) { return quickfind::isReady(db); }

ResultTable quickFindRows(Database& db, const QString& typed, const JobControl* control, int limit, QuickFindRowCache* cache) {
    ResultTable table(quickFindColumns());
    const QStringList words = quickfind::typedWords(typed);
    const QString expression = quickfind::matchExpression(quickfind::matchTerms(words));
    if (expression.isEmpty() || limit <= 0)
        return table;
    return interruptible(db, control, [&] {
        // One read transaction for the hundreds of statements of an answer: the file's lock is
        // taken and its change counter checked once, not once per statement.
        std::optional<TransactionGuard> read;
        if (!db.inTransaction())
            read.emplace(db);
        std::vector<std::unique_ptr<PartReader>> parts;
        for (Part p : {Part::Us, Part::Canada})
            if (quickfind::isReady(db, p))
                parts.push_back(std::make_unique<PartReader>(db, p));
        std::vector<CodeRange> ranges = answerRanges(words.front());
        // No call sign is or begins with the first word (a surname, a street, a city): the groups
        // before "the other matches" are empty, and the others' ranges around them are one range,
        // asked for once instead of three times.
        if (ranges.size() > 4 && std::none_of(ranges.begin(), ranges.begin() + 4, [&](const CodeRange& r) {
                return r.low <= r.high && std::any_of(parts.begin(), parts.end(), [&](const auto& reader) {
                           return reader->key(reader->first, r).has_value();
                       });
            }))
            ranges = {CodeRange{0, std::numeric_limits<qint64>::max()}};
        std::vector<Hit> hits;
        for (const CodeRange& range : ranges) {
            if (range.low > range.high)
                continue;
            if (control)
                control->checkCancelled();
            const qint64 wanted = limit - qint64(hits.size());
            std::vector<Hit> found;
            for (const auto& reader : parts) {
                std::vector<Hit> more = reader->hits(expression, range, wanted);
                found.insert(found.end(), more.begin(), more.end());
            }
            // The parts merged by code (each part's hits are in code order already).
            std::stable_sort(found.begin(), found.end(), [](const Hit& a, const Hit& b) { return a.code < b.code; });
            for (const Hit& h : found) {
                if (qint64(hits.size()) >= limit)
                    break;
                hits.push_back(h);
            }
            if (qint64(hits.size()) >= limit)
                break;
        }
        fetchDetails(db, hits, table, control, cache);
        return std::move(table);
    });
}
qint64 quickFindCount(Database& db, const QString& typed, const JobControl* control) {
    const QString expression = quickfind::matchExpression(quickfind::matchTerms(quickfind::typedWords(typed)));
    if (expression.isEmpty())
        return 0;
    return interruptible(db, control, [&] {
        std::optional<TransactionGuard> read;
        if (!db.inTransaction())
            read.emplace(db);
        qint64 count = 0;
        for (Part p : {Part::Us, Part::Canada}) {
            if (control)
                control->checkCancelled();
            if (quickfind::isReady(db, p))
                count += db.scalar(QStringLiteral("select count(*) from %1 where %1 match ?1").arg(quickfind::ftsTable(p)), {expression})
                             .toLongLong();
        }
        return count;
    });
}
