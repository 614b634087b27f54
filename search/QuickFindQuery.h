#pragma once
// QuickFindQuery: what Quick Find answers for a typed text, without widgets. The words typed, in
// any order, each the beginning of a word of a licence's call sign, names, street, city, state
// or province, zip or postal code; all must match. The answer order: the call sign equal to the
// first word, then call signs beginning with it, then the other matches; within each, active
// licences first, then by call sign. The index's keys are that order (quickfind::baseKey), so
// each group is a range of keys read in order with a limit, and the US and Canadian parts are
// merged by key: the first 500 of a million matches cost what 500 cost.
// Reads run on a connection of the caller's (a worker's own, read-only); the control, when given,
// interrupts a running statement once cancelled (JobCancelled).
// Collaborators: QuickFindIndex (the tables), quickfind text rules, ResultTable, TQuickFind.

#include "core/Database.h"
#include "core/Job.h"
#include "core/ResultTable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

inline constexpr int kQuickFindShownRows = 500;

// The answer's columns: which service or country, then the columns of the US amateur results
// (the Canadian list's values under the nearest of them).
QStringList quickFindColumns();

// The values of rows already read on one connection, kept from one text to the next: the texts a
// person types one key after another share most of their rows. Valid while the connection's data
// version is the one they were read at (any commit by another connection changes it).
struct QuickFindRowCache {
    qint64 dataVersion = -1;
    QHash<qint64, QVariantList> rows;   // by part and source row
    void clear() {
        dataVersion = -1;
        rows.clear();
    }
};

// The first rows of the answer, in its order (at most `limit`). No words: no rows. `cache`, when
// given, belongs to `db` alone.
ResultTable quickFindRows(Database& db, const QString& typed, const JobControl* control = nullptr,
                          int limit = kQuickFindShownRows, QuickFindRowCache* cache = nullptr);
// How many licences match in all.
qint64 quickFindCount(Database& db, const QString& typed, const JobControl* control = nullptr);
// Both parts of the index are there (else Quick Find is being prepared).
bool quickFindReady(Database& db);
