#pragma once
// The one writer of the licence tables' rows: the insert of a row of each kind (the weekly load's
// bulk insert and a day's changes bind the same statement) and the removal of a licence's rows
// from one service, which never touches a licence the other service holds.
// Collaborators: ImportEngine (weekly loads), DailyChanges (daily changes), RecordParsers (rows).

#include "core/Database.h"
#include "core/ImportTypes.h"
#include "data/LicenceDates.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

class RowValues;

// The insert of one row of the kind's table, its values bound as ?1, ?2, … in column order.
// Throws std::runtime_error for a kind without an import (GMRS AM).
QString licenceInsertSql(TDataType kind);

class LicenceRowWriter {
public:
    LicenceRowWriter(Database& db, TDataType kind);
    // The values stay the caller's; they are bound without a copy and written at once.
    void insert(const RowValues& row);

private:
    Statement m_insert;
};

class LicenceRemover {
public:
    LicenceRemover(Database& db, DailyService service);
    // Deletes the licence's entity row of this service and its HD and AM rows.
    void remove(std::string_view usi);
    // The same for one table only: 0 FCC_EN, 1 FCC_HD, 2 FCC_AM.
    void remove(std::string_view usi, int table);
    // Each row of that table the licence holds now, its values as text in column order (of this
    // service's entity rows). False when an entity row of the other service carries the id.
    bool forEachRow(std::string_view usi, int table, const std::function<void(const Statement&)>& row);

private:
    QString m_code;
    QByteArray m_codeBytes;
    Statement m_en, m_hd, m_am;
    std::optional<Statement> m_rows[3];
    int m_serviceColumn = -1;
    Database& m_db;
};

// Rewrites a licence's one row of a table in place (0 FCC_EN of the service, 1 FCC_HD, 2 FCC_AM),
// setting only the columns whose values differ. An index none of whose columns changed is not
// visited: a move of the street rewrites one page where a delete and an insert of the entity row
// rewrite a page in each of its seven indexes and two of the table, and a day's commit writes
// every such page twice (the journal, then the file).
class LicenceRowUpdater {
public:
    LicenceRowUpdater(Database& db, DailyService service, int table);
    ~LicenceRowUpdater();
    // False, and nothing written, when the licence does not hold exactly one row of the table
    // with as many columns as the row given: the caller removes and inserts instead.
    bool update(std::string_view usi, const RowValues& row);

private:
    Database& m_db;
    QString m_table, m_code;
    int m_tableIndex;
    Statement m_read;
    std::map<quint32, Statement> m_updates;   // by the set of columns they write
};

// The hash a row digest adds for one row's values (the same for a row read from the day's files
// and from the table).
quint64 rowHash(const std::vector<std::string_view>& values);
