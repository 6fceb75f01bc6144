/*
 * Runs SQL for the privacy engine over a single SQLite handle, which openDB replaces and closeDB
 * gives up. Reading goes through eachRow, which lends a Cursor for the row at hand, and
 * queryDBData builds its text rows on top of that; execSQL, run and Statement serve the writing.
 * The result codes of preparing and stepping go to noteResult, which keeps the busy, stopped and
 * disk-failure marks until the next openDB clears them, so they must be read before another file
 * is opened. run keeps its prepared statements by their SQL text, and these must be finalized
 * before the handle is closed.
 */
#include "engines/privacy/SQLiteUtil.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>

#include <sys/statvfs.h>

namespace {

// openDB copies this into each new connection, so a change reaches only connections opened after
// it.
std::atomic<int> g_busyTimeoutMs{2000};

const QString kErrorText = QStringLiteral("Error");

// The key false carries the text that succeeded() looks for.
SQLiteUtil::ExecResult failure()
{
    return {{false, kErrorText}};
}
// This map has no false entry, so value(false) gives an empty text and succeeded() answers true.
SQLiteUtil::ExecResult success()
{
    return {{true, QString()}};
}

} // namespace

SQLiteUtil::Row::Row(std::initializer_list<std::pair<QString, QString>> pairs)
{
    for (const auto &[name, value] : pairs)
        insert(name, value);
}

std::optional<QString> SQLiteUtil::Row::find(const QString &name) const
{
    if (!m_columns)
        return std::nullopt;
    const auto it = m_columns->constFind(name);
    if (it == m_columns->constEnd())
        return std::nullopt;
    return m_values.at(*it);
}

void SQLiteUtil::Row::insert(const QString &name, const QString &value)
{
    // Without columns there is nothing to search, and the m_columns test then stops the default
    // iterator from being compared.
    if (const auto it = m_columns ? m_columns->constFind(name) : Columns::const_iterator();
        m_columns && it != m_columns->constEnd()) {
        m_values[*it] = value;
        return;
    }
    // Rows of one statement share the name map, so a new name goes into a copy; added in place, it
    // would point the other rows at a value they do not hold. The position is taken before the
    // append: with two values stored, the new name maps to 2 and the append then fills position 2.
    auto columns = m_columns ? std::make_shared<Columns>(*m_columns) : std::make_shared<Columns>();
    columns->insert(name, m_values.size());
    m_columns = std::move(columns);
    m_values.append(value);
}

SQLiteUtil &SQLiteUtil::instance()
{
    static SQLiteUtil shared; // thread-safe first use; kept for the whole run
    return shared;
}

void SQLiteUtil::setBusyTimeout(std::chrono::milliseconds timeout)
{
    g_busyTimeoutMs.store(int(timeout.count()));
}

std::chrono::milliseconds SQLiteUtil::busyTimeout()
{
    return std::chrono::milliseconds(g_busyTimeoutMs.load());
}

bool SQLiteUtil::succeeded(const ExecResult &result)
{
    return result.value(false).isEmpty();
}

namespace {

// Why a database SQLite opened only for reading cannot be written: its file
// system is mounted read-only, or the file may not be written.
int readOnlyReason(sqlite3 *db)
{
    // Without a file name, or when statvfs fails, the answer falls back to EACCES.
    const char *path = db ? sqlite3_db_filename(db, "main") : nullptr;
    struct statvfs fs {};
    return path && ::statvfs(path, &fs) == 0 && (fs.f_flag & ST_RDONLY) ? EROFS : EACCES;
}

// The errno behind a result code that tells the disk refused, else 0.
int failureOf(sqlite3 *db, int rc)
{
    const int system = db ? sqlite3_system_errno(db) : 0;
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_READONLY: return readOnlyReason(db);
    case SQLITE_PERM: return EACCES;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return system != 0 ? system : EIO;
    default: return 0;
    }
}

} // namespace

// Marks are only ever set here, so one statement's trouble stays visible after later ones succeed.
// SQLITE_OK and SQLITE_DONE match no case and change nothing.
void SQLiteUtil::noteResult(int rc)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        m_busy = true;
    if (primary == SQLITE_INTERRUPT)
        m_stopped = true;
    // The first refusal is kept; later ones do not overwrite it.
    if (m_failure == 0)
        m_failure = failureOf(m_db, rc);
}

// A non-zero answer makes SQLite interrupt the statement; its step then returns SQLITE_INTERRUPT,
// which noteResult records as stopped.
int SQLiteUtil::progress(void *self)
{
    auto *util = static_cast<SQLiteUtil *>(self);
    return util->m_stopCheck && util->m_stopCheck() ? 1 : 0;
}

void SQLiteUtil::setStopCheck(std::function<bool()> check)
{
    m_stopCheck = std::move(check);
    // SQLite asks about every 4096 virtual machine instructions; a null handler takes the check
    // off. With no connection open the check is only stored, and openDB installs it.
    if (m_db)
        sqlite3_progress_handler(m_db, m_stopCheck ? 4096 : 0, m_stopCheck ? &SQLiteUtil::progress : nullptr, this);
}

bool SQLiteUtil::openDB(const QString &dbPath, Access access)
{
    m_busy = false;
    m_stopped = false;
    m_failure = 0;
    // The old connection goes before the new path is examined, so after a false answer nothing is
    // open.
    if (m_db) {
        dropStatements();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Only absolute paths: "" would open a private temporary database and a
    // text starting with "file:" would be read as a URI with options.
    if (!dbPath.startsWith(QLatin1Char('/')))
        return false;
    // One thread at a time uses the connection (see the class): SQLite's own
    // lock around every column read would only cost time.
    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    // The flags lack SQLITE_OPEN_CREATE, so a missing file fails here instead of being created.
    const int rc = sqlite3_open_v2(dbPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The system errno belongs to the handle and must be read before the handle is closed.
        m_failure = failureOf(db, rc);
        sqlite3_close_v2(db); // releases whatever handle SQLite returned
        return false;
    }
    sqlite3_busy_timeout(db, g_busyTimeoutMs.load());
    m_db = db;
    // A progress handler belongs to one connection, so the kept check is installed again; m_db
    // must be set by then.
    setStopCheck(m_stopCheck);
    return true;
}

int SQLiteUtil::Cursor::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SQLiteUtil::Cursor::name(int column) const
{
    const char *name = sqlite3_column_name(m_stmt, column);
    return name ? QString::fromUtf8(name) : QString();
}

int SQLiteUtil::Cursor::index(const QString &name) const
{
    const QByteArray wanted = name.toUtf8();
    // Searching from the end makes the later of two equal names win, as in the rows of
    // queryDBData.
    for (int i = sqlite3_column_count(m_stmt) - 1; i >= 0; --i) {
        const char *column = sqlite3_column_name(m_stmt, i);
        if (column ? wanted == column : wanted.isEmpty())
            return i;
    }
    return -1;
}

QByteArrayView SQLiteUtil::Cursor::utf8(int column) const
{
    // The text must be fetched before its byte count: this call may convert the value to UTF-8,
    // and the count is that of the converted form. The pointer lasts only until the next step or
    // conversion.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    // A blob's bytes are read as a C text: up to the first zero byte.
    return QByteArrayView(text, qstrnlen(text, size_t(sqlite3_column_bytes(m_stmt, column))));
}

QString SQLiteUtil::Cursor::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

bool SQLiteUtil::Cursor::isInteger(int column) const
{
    // Ask this before reading the column as text, since SQLite leaves the type undefined after a
    // conversion.
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

qint64 SQLiteUtil::Cursor::integer(int column) const
{
    // SQLite converts other values: the text "12abc" gives 12 and NULL gives 0, so isInteger() has
    // to be asked where that matters.
    return sqlite3_column_int64(m_stmt, column);
}

QList<SQLiteUtil::Row> SQLiteUtil::queryDBData(const QString &querySQL)
{
    QList<Row> rows;
    std::shared_ptr<Row::Columns> columns;
    eachRow(querySQL, [&](const Cursor &cursor) {
        const int count = cursor.columnCount();
        // The names are collected once, at the first row, and shared by all rows. Columns id,
        // name, id give id -> 2 and name -> 1, while the values keep all three positions.
        if (!columns) {
            columns = std::make_shared<Row::Columns>();
            for (int i = 0; i < count; ++i)
                columns->insert(cursor.name(i), i); // a repeated name keeps the later column
        }
        QStringList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(cursor.text(i));
        rows.append(Row(columns, std::move(values)));
    });
    return rows;
}

bool SQLiteUtil::eachRow(const QString &querySQL, const std::function<void(const Cursor &)> &row)
{
    const QByteArray sql = querySQL.toUtf8();
    if (sql.isEmpty() || !m_db)
        return false;
    sqlite3_stmt *stmt = nullptr;
    // Only the first statement of the text is prepared. A text of blanks or comments gives
    // SQLITE_OK with no statement, hence the second test.
    if (const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
        rc != SQLITE_OK || !stmt) {
        noteResult(rc);
        sqlite3_finalize(stmt);
        return false;
    }
    const Cursor cursor(stmt);
    // Any step that yields no row ends the reading: the end, a lock or an error.
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(cursor);
    // The last code is noted because the true answer below does not tell a complete reading from
    // one cut short; wasBusy(), wasStopped() and writeFailure() do.
    noteResult(rc);
    sqlite3_finalize(stmt);
    return true;
}

SQLiteUtil::ExecResult SQLiteUtil::execSQL(const QString &SQL, const QList<Parameter> &parameters)
{
    if (!m_db)
        return failure();
    // sqlite3_exec runs all statements of the text in turn, whereas run() prepares only the first,
    // so a text of several statements must come without parameters.
    if (parameters.isEmpty()) {
        const QByteArray sql = SQL.toUtf8();
        const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
        noteResult(rc);
        return rc == SQLITE_OK ? success() : failure();
    }
    return run(SQL, parameters).ok ? success() : failure();
}

SQLiteUtil::Ran SQLiteUtil::run(const QString &SQL, const QList<Parameter> &parameters)
{
    Ran ran;
    if (!m_db)
        return ran;
    const QByteArray sql = SQL.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // A kept null means this text could not be prepared on this connection; it is not tried again
    // until dropStatements() forgets it.
    if (const auto kept = m_statements.constFind(sql); kept != m_statements.constEnd()) {
        stmt = *kept;
        if (!stmt)
            return ran;
    } else {
        const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK || !stmt) {
            noteResult(rc);
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
        // A statement naming what this database lacks stays unprepared; one
        // that could not be prepared for a lock is tried again next time.
        const int primary = rc & 0xff;
        if (stmt || (primary != SQLITE_BUSY && primary != SQLITE_LOCKED))
            m_statements.insert(sql, stmt);
        if (!stmt)
            return ran;
    }
    ran.prepared = true;
    // An unbound parameter would silently count as NULL, so the numbers must match: three
    // placeholders with two values give prepared true, ok false, and nothing runs.
    bool ok = sqlite3_bind_parameter_count(stmt) == parameters.size();
    for (int i = 0; ok && i < parameters.size(); ++i) {
        const Parameter &p = parameters.at(i);
        int rc;
        if (const auto *n = std::get_if<qint64>(&p)) {
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        } else {
            const QByteArray text = std::get<QString>(p).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since `text` is gone before the
            // statement is stepped.
            rc = sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        ok = rc == SQLITE_OK;
    }
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            ++ran.rows;
        noteResult(rc);
        ok = rc == SQLITE_DONE;
    }
    ran.ok = ok;
    // SQLite reports the latest insert, update or delete of the connection, so the count means
    // something only after such a statement.
    ran.changes = ok ? sqlite3_changes(m_db) : 0;
    // The reset lets the kept statement run again and ends its hold on the file. It leaves the
    // bound values in place, so they are cleared separately.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ran;
}

SQLiteUtil::Statement SQLiteUtil::prepare(const QString &SQL)
{
    const QByteArray sql = SQL.toUtf8();
    if (!m_db)
        return {};
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        noteResult(rc);
        sqlite3_finalize(stmt);
        return {};
    }
    // The caller owns this statement; it is not in m_statements, so dropStatements() does not
    // finalize it.
    return Statement(this, stmt);
}

SQLiteUtil::Statement::~Statement()
{
    // A moved-from or unprepared statement holds null, which sqlite3_finalize accepts.
    sqlite3_finalize(m_stmt);
}

int SQLiteUtil::Statement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

bool SQLiteUtil::Statement::bind(int index, qint64 value)
{
    return m_stmt && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool SQLiteUtil::Statement::bind(int index, QByteArrayView utf8)
{
    // A null view would bind NULL: an empty text is still a text.
    return m_stmt
        && sqlite3_bind_text(m_stmt, index, utf8.isNull() ? "" : utf8.data(), int(utf8.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

SQLiteUtil::Ran SQLiteUtil::Statement::run()
{
    Ran ran;
    if (!m_stmt)
        return ran;
    ran.prepared = true;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW)
        ++ran.rows;
    m_util->noteResult(rc);
    ran.ok = rc == SQLITE_DONE;
    ran.changes = ran.ok ? sqlite3_changes(sqlite3_db_handle(m_stmt)) : 0;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return ran;
}

bool SQLiteUtil::hasTable(const QString &name)
{
    // The name is compared exactly, case included, and views do not count. A query that could not
    // run, say on a locked file, also answers false.
    return run(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?;"), {name}).rows > 0;
}

void SQLiteUtil::dropStatements()
{
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

bool SQLiteUtil::closeDB(const QString &dbPath, bool queryOrExec)
{
    Q_UNUSED(dbPath);
    if (!m_db)
        return true;
    // The plain close refuses with SQLITE_BUSY while a prepared statement is left, so the kept
    // ones go first.
    dropStatements();
    const int rc = queryOrExec ? sqlite3_close_v2(m_db) : sqlite3_close(m_db);
    // After a refused close the handle is kept, so isOpen() stays true and the close can be tried
    // again.
    if (rc != SQLITE_OK)
        return false;
    m_db = nullptr;
    return true;
}
