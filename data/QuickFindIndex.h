#pragma once
// QuickFindIndex: the full-text index Quick Find asks, kept beside the licence tables in the same
// database. Two parts, each a contentless FTS5 table whose rows are numbered in the order of the
// answers (quickfind::orderCode) and a table from those numbers to the rows they stand for, with
// their order codes: the US licences
// (FCC_EN, both services) and the Canadian list. Contentless, because the words are in the
// licence tables already: the index adds about an eighth to the file where a copy of the words
// would add a third. The price is that an entry is removed by giving its words again, which the
// maintenance does from the row before the row changes.
//
// A load that replaces a part's table drops that part in its own transaction, so the data is
// never delayed by the index; the part is built afterwards on a worker (buildMissing) while the
// program is usable, and Quick Find says it is being prepared until then. The daily changes keep
// the US part current in their own transaction (QuickFindWriter). A part built by an older rule
// (its version) counts as missing and is built again.
// Collaborators: quickfind text rules (core/QuickFindText), ImportEngine (drops), DailyChanges
// (QuickFindWriter), the window and quillmarsh-import (buildMissing), QuickFindQuery (reads).

#include "core/Database.h"
#include "core/Job.h"

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quickfind {

enum class Part { Us, Canada };

// The FTS table of the part and the table of its keys ("key" integer primary key, the row's
// "code" (indexed), "source_row" the rowid of the FCC_EN or canada row).
QString ftsTable(Part part);
QString keyTable(Part part);

// The part is there, built by this program's rule.
bool isReady(Database& db, Part part);
bool isReady(Database& db);
// Removes the part, in the caller's transaction (nothing when it is not there).
void dropPart(Database& db, Part part);
// Builds every part that is not ready, each in a transaction of its own; the control counts the
// rows (read, then written) and can stop the build, which leaves that part missing. Indexes of
// the licence tables still pending are built first (the build reads through them). Returns the
// number of rows indexed (0 when every part was there).
qint64 buildMissing(Database& db, JobControl& control);
// The tables the index is built from are there (not before a first load has made them).
bool sourceTablesExist(Database& db);

// Keeps the US part equal to the licence tables while a day's changes are applied: forget() a
// licence before its entity or HD rows change, add() it once they have. Does nothing when the
// US part is not ready. An entry that cannot be found again (the index no longer matches the
// tables) marks the part for rebuilding instead of failing the day.
class QuickFindWriter {
public:
    explicit QuickFindWriter(Database& db);
    ~QuickFindWriter();
    QuickFindWriter(const QuickFindWriter&) = delete;
    QuickFindWriter& operator=(const QuickFindWriter&) = delete;

    void forget(std::string_view usi);
    void add(std::string_view usi);
    // Writes the index's side of what forget() and add() decided; called once, after the last
    // add() of the transaction.
    void finish();
    // True when the part was found out of step and will be built again.
    bool markedForRebuild() const { return m_stale; }

private:
    struct Statements;
    struct Entry {
        qint64 key;
        QByteArray words;
    };
    Database& m_db;
    std::unique_ptr<Statements> m_st;
    // Leaves the part to be built again (a lost entry, no room even after numbering afresh).
    void markStale();
    // Numbers the rows around a used-up gap afresh; false when even a wide neighbourhood has no room.
    bool renumberAround(qint64 before, qint64 after, bool active);

    // A number forget() freed for the licence whose row keeps its place in the answer order.
    std::optional<qint64> takeFreedKey(std::string_view usi, qint64 code, qint64 before, qint64 after);

    bool m_stale = false;
    // What finish() writes: removals of entries in the index, and the entries to add (by number).
    std::vector<Entry> m_removed;
    std::map<qint64, QByteArray> m_added;
    // The numbers forget() freed, by licence, with the order code each was given for.
    std::map<std::string, std::vector<std::pair<qint64, qint64>>, std::less<>> m_freed;
};

} // namespace quickfind
