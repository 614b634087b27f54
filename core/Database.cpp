/*
 * Wraps one SQLite connection in Database, each prepared statement in Statement and each
 * transaction in TransactionGuard; every SQLite failure leaves through Database::throwError as a
 * DatabaseError whose reason is SQLite's message, prefixed with the file name when the file is
 * damaged. A Statement keeps a pointer to its Database to report errors, so the Database has to
 * outlive it. Opening always applies the busy timeout, extended result codes, no memory map and
 * any stop check stored before the connection existed.
 */
#include "core/Database.h"

#include <sqlite3.h>

#include <limits>

DatabaseError::DatabaseError(const QString& message, const QString& reason)
    : std::runtime_error(message.toStdString()), m_message(message), m_reason(reason) {}

namespace {

// SQLite's words for a damaged file ("file is not a database") do not say which file: with two
// databases open, the user could not tell which one to remove.
QString withFileWhenDamaged(sqlite3* db, const QString& file, const QString& message) {
    // Extended codes keep the primary code in the low byte, so for example SQLITE_CORRUPT_INDEX
    // masks down to SQLITE_CORRUPT and is caught here.
    const int code = db ? (sqlite3_extended_errcode(db) & 0xFF) : SQLITE_OK;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        return QStringLiteral("The database file \"%1\" is damaged (%2)").arg(file, message);
    return message;
}

// No memory statistics: nothing reads them, and keeping them takes a global lock around every
// allocation SQLite makes (a few percent of a weekly load, and a point where the look-up
// service's connections meet). Only possible before SQLite starts; a later call changes nothing.
void configureSqliteOnce() {
    // A function-local static is initialised once per process, even with several threads opening
    // at the same time, so the config call runs only on the first open.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

} // namespace

Database::~Database() { close(); }

void Database::openWith(int flags) {
    if (m_fileName.isEmpty())
        throw DatabaseError(QStringLiteral("No database file name was set"));
    configureSqliteOnce();
    sqlite3* db = nullptr;
    const QByteArray name = m_fileName.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    // SQLite may hand back a handle even when opening fails, carrying the message; it has to be
    // closed here, and a null handle means memory could not be allocated.
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open database \"%1\": %2").arg(m_fileName, msg));
    }
    m_db = db;
    // A file locked by another connection is retried for up to five seconds before the call fails
    // as busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    // Never through a memory map: a file rewritten or cut short from outside while mapped would
    // kill the whole program with SIGBUS, where a read call only fails and is told.
    sqlite3_exec(m_db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    // A stop check set while closed was only stored; moving it through setStopCheck installs it on
    // the new handle.
    setStopCheck(std::move(m_stop));
}

void Database::open() {
    // Does nothing when a connection is already open, even if setFileName has since named another
    // file.
    if (!m_db)
        openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
}

void Database::open(const QString& fileName) {
    // The named overloads close first, so calling one again switches to the new file.
    close();
    m_fileName = fileName;
    open();
}

void Database::openSingleThread(const QString& fileName) {
    close();
    m_fileName = fileName;
    openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

void Database::openReadOnly(const QString& fileName) {
    close();
    m_fileName = fileName;
    // Without the create flag, a missing file makes sqlite3_open_v2 fail, and openWith throws.
    openWith(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

void Database::setStopCheck(std::function<bool()> stop) {
    m_stop = std::move(stop);
    if (!m_db)
        return;
    if (m_stop)
        sqlite3_progress_handler(m_db, 4000, [](void* self) { return static_cast<Database*>(self)->m_stop() ? 1 : 0; }, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void Database::close() {
    if (!m_db)
        return;
    // sqlite3_close_v2 does not fail while statements are still unfinalised; the connection is
    // freed once the last of them is finalised.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::throwError(const QString& context) const {
    const QString msg = m_db ? withFileWhenDamaged(m_db, m_fileName, QString::fromUtf8(sqlite3_errmsg(m_db)))
                             : QStringLiteral("database is not open");
    // The message puts SQLite's words before the statement, for example "no such table: x: SELECT
    // * FROM x", while the reason keeps only "no such table: x".
    throw DatabaseError(context.isEmpty() ? msg : QStringLiteral("%1: %2").arg(msg, context), msg);
}

void Database::exec(const QString& sql) {
    if (!m_db)
        throwError(sql);
    char* err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // sqlite3_exec's own error text is preferred; it is freed with sqlite3_free because SQLite
        // allocated it.
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(err);
        // A whole schema script would bury the message: its head is enough to find the statement.
        constexpr int kShown = 200;
        const QString reason = withFileWhenDamaged(m_db, m_fileName, msg);
        // For example a 500-character schema script is shown as its first 200 characters followed
        // by "...".
        throw DatabaseError(QStringLiteral("%1: %2").arg(reason, sql.size() > kShown ? sql.left(kShown) + QStringLiteral("...") : sql), reason);
    }
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql);
    st.bindAll(params);
    // No row and a NULL in the first column both give an invalid QVariant, so a caller cannot tell
    // them apart.
    if (!st.step())
        return {};
    return st.value(0);
}

bool Database::tableExists(const QString& table) {
    // COLLATE NOCASE matches SQLite's own case-insensitive table names, so "Licence" finds a table
    // created as "licence".
    return scalar(QStringLiteral("SELECT EXISTS (SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE)"),
                  {table}).toInt() != 0;
}

int Database::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

void Database::beginTransaction(Begin kind) {
    exec(kind == Begin::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}
void Database::commit() { exec(QStringLiteral("COMMIT")); }
void Database::rollback() {
    // ROLLBACK outside a transaction is an SQLite error; checking first makes a rollback with
    // nothing open a no-op instead of a throw.
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}
// SQLite leaves autocommit mode (returns 0) from BEGIN until COMMIT or ROLLBACK, which is how an
// open transaction is detected.
bool Database::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

// ---------------------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : m_database(&db), m_sql(sql) {
    // A closed connection is reported as "database is not open" with the statement text as
    // context.
    if (!db.handle())
        db.throwError(sql);
    const QByteArray text = sql.toUtf8();
    // Only the first statement of the text is compiled; anything after it is ignored, since the
    // tail pointer is not kept.
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        db.throwError(sql);
}

Statement::Statement(Statement&& other) noexcept
    : m_database(other.m_database), m_stmt(other.m_stmt), m_sql(std::move(other.m_sql)), m_columns(std::move(other.m_columns)) {
    // The moved-from statement must not finalise the handle it no longer owns.
    other.m_stmt = nullptr;
}

Statement::~Statement() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this method
    // returns.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_database->throwError(m_sql);
}

void Statement::bindStaticText(int index, const char* utf8, int bytes) {
    if (sqlite3_bind_text(m_stmt, index, utf8, bytes, SQLITE_STATIC) != SQLITE_OK)
        m_database->throwError(m_sql);
}

void Statement::bind(int index, qint64 value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_database->throwError(m_sql);
}

void Statement::bind(int index, double value) {
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_database->throwError(m_sql);
}

void Statement::bind(int index, const QVariant& value) {
    // Both an invalid QVariant and a null one of any type bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
            m_database->throwError(m_sql);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        // Bool binds as the integer 0 or 1.
        bind(index, value.toLongLong());
        break;
    case QMetaType::ULongLong:
        // Beyond the signed range SQLite has no integer for it; the digits are kept as text.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            bind(index, value.toLongLong());
        else
            bind(index, value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bind(index, value.toDouble());
        break;
    default:
        bind(index, value.toString());
    }
}

void Statement::bindAll(const QVariantList& values) {
    // The value at list position i goes to parameter ?(i+1), so the list order must match the
    // placeholders.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result, such as busy after the timeout, an interrupt or a constraint violation,
    // throws with the statement as context.
    m_database->throwError(m_sql);
}

void Statement::execute() {
    step();
    reset();
}

void Statement::reset() {
    // Clearing the bindings sets every parameter back to NULL, so each reuse must bind all of them
    // again.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

int Statement::columnIndex(const QString& name) const {
    // The name map is built on first use and kept, since a prepared statement's columns do not
    // change between rows.
    if (m_columns.isEmpty()) {
        const int n = columnCount();
        // Walking backwards lets the lower index overwrite: for columns "id, ID" the lookup of
        // "id" gives 0.
        for (int i = n - 1; i >= 0; --i)   // the first of duplicate names wins
            m_columns.insert(columnName(i).toLower(), i);
    }
    return m_columns.value(name.toLower(), -1);
}

QVariant Statement::value(int column) const {
    // SQLite types values per row, not per column; a BLOB falls through to the text branch.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(text(column));
    }
}

QVariant Statement::value(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

QString Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The text pointer is taken before the byte count, the order SQLite requires for the count to
    // match; a NULL column gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

Statement::Kind Statement::kind(int column) const {
    // Read per row, like value(): the same column can hold different storage classes in different
    // rows.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Float;
    case SQLITE_NULL: return Kind::Null;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Text;
    }
}

QByteArrayView Statement::utf8(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QString Statement::text(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return text(i);
}

// ---------------------------------------------------------------------------

TransactionGuard::TransactionGuard(Database& db, Database::Begin kind) : m_db(db) { m_db.beginTransaction(kind); }

TransactionGuard::~TransactionGuard() {
    // Without commit the transaction is rolled back; errors are swallowed because this destructor
    // can run while another exception is unwinding the stack.
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void TransactionGuard::commit() {
    // m_done is set only after COMMIT succeeds, so if it throws the destructor still tries a
    // rollback.
    m_db.commit();
    m_done = true;
}
