#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The privacy engine's one database connection over SQLite. A caller opens a
// browser's database file, runs one query or some statements on it and closes
// it before the next file is opened. Not thread-safe: the privacy scan and
// the privacy clean use it one after the other, never at the same time.
class SQLiteUtil
{
public:
    // Listings only read; erasers write. Neither ever creates a file: a
    // browser profile that lacks a database must not gain an empty one.
    enum class Access { ReadOnly, ReadWrite };

    // A row: column name -> the value as text (NULL reads as ""). A name the
    // statement returns twice keeps the later column's value. The rows of one
    // statement share their column names; each holds only its values.
    class Row
    {
    public:
        using Columns = QHash<QString, qsizetype>;

        Row() = default;
        Row(std::initializer_list<std::pair<QString, QString>> pairs);
        Row(std::shared_ptr<const Columns> columns, QStringList values)
            : m_columns(std::move(columns)), m_values(std::move(values))
        {}

        bool contains(const QString &name) const { return m_columns && m_columns->contains(name); }
        // The value; "" when the row has no such column.
        QString value(const QString &name) const { return find(name).value_or(QString()); }
        std::optional<QString> find(const QString &name) const;
        void insert(const QString &name, const QString &value);

    private:
        std::shared_ptr<const Columns> m_columns;
        QStringList m_values;
    };
    // A bound value: a 64-bit integer or a text, never spliced into SQL.
    using Parameter = std::variant<qint64, QString>;
    // One entry: true -> "" on success, false -> "Error" on failure.
    using ExecResult = QMap<bool, QString>;

    // The current row of a statement being stepped, read by column position.
    // Texts are those sqlite3_column_text gives (a blob's bytes too), up to
    // their first zero byte; NULL reads as "". Valid only during the call.
    class Cursor
    {
    public:
        explicit Cursor(sqlite3_stmt *stmt) : m_stmt(stmt) {}
        int columnCount() const;
        QString name(int column) const;
        // The position of the result column of that name, -1 without one;
        // a name the statement returns twice gives the later column.
        int index(const QString &name) const;
        QByteArrayView utf8(int column) const;
        QString text(int column) const;
        // Whether the value is stored as an integer, and that integer.
        bool isInteger(int column) const;
        qint64 integer(int column) const;

    private:
        sqlite3_stmt *m_stmt;
    };

    static SQLiteUtil &instance();
    static SQLiteUtil &shareInstance() { return instance(); }

    // How long a statement waits for a browser that holds the file locked.
    static void setBusyTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds busyTimeout();

    // Opens an existing file at an absolute path; replaces (and closes) any
    // connection still held.
    bool openDB(const QString &dbPath, Access access);
    QList<Row> queryDBData(const QString &querySQL);
    // Steps through the rows of one statement on the open database, handing
    // each to `row` as it is read. False when it could not be prepared.
    bool eachRow(const QString &querySQL, const std::function<void(const Cursor &)> &row);
    ExecResult execSQL(const QString &SQL, const QList<Parameter> &parameters = {});

    // One statement with its bound values (prepared once per connection),
    // and what became of it: whether it
    // could be prepared at all (a table or column this browser version
    // lacks), whether it ran to its end, and how many rows it changed.
    struct Ran {
        bool prepared = false;
        bool ok = false;
        int changes = 0;
        int rows = 0; // rows it returned
    };
    Ran run(const QString &sql, const QList<Parameter> &parameters = {});

    // One statement prepared once and run many times, its values bound in
    // place (for a statement run once per row of a large set). Finalized
    // when it goes; it must go before its connection closes.
    class Statement
    {
    public:
        Statement() = default;
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        Statement(Statement &&other) noexcept : m_util(other.m_util), m_stmt(std::exchange(other.m_stmt, nullptr)) {}
        ~Statement();

        bool isPrepared() const { return m_stmt != nullptr; }
        int parameterCount() const;
        // Values are numbered from 1; a text is copied when bound.
        bool bind(int index, qint64 value);
        bool bind(int index, QByteArrayView utf8);
        // Runs it to its end with the values bound, then clears them.
        Ran run();

    private:
        friend class SQLiteUtil;
        Statement(SQLiteUtil *util, sqlite3_stmt *stmt) : m_util(util), m_stmt(stmt) {}
        SQLiteUtil *m_util = nullptr;
        sqlite3_stmt *m_stmt = nullptr;
    };
    // Not prepared when the open database cannot take it.
    Statement prepare(const QString &sql);
    // Whether the open database has a table of that name.
    bool hasTable(const QString &name);

    // Asked often while a statement runs (on the running thread); when it
    // answers true the statement stops at once. Kept for later opens.
    void setStopCheck(std::function<bool()> check);
    // Whether the check asks to stop now.
    bool stopRequested() const { return m_stopCheck && m_stopCheck(); }
    // Whether a statement since the last open was stopped so.
    bool wasStopped() const { return m_stopped; }
    // The path is not consulted: whatever connection is held is closed.
    // queryOrExec true: the deferred close; false: the plain close.
    bool closeDB(const QString &dbPath = {}, bool queryOrExec = true);

    bool isOpen() const { return m_db != nullptr; }
    // Whether a statement since the last open stopped because another
    // connection (the running browser) holds the file: SQLITE_BUSY or
    // SQLITE_LOCKED, after the busy timeout.
    bool wasBusy() const { return m_busy; }
    // errno of the first refusal by the disk since the last open (a
    // read-only file system or file, a full disk, an input/output error),
    // the open's own included; 0 when there was none. Nothing changed in
    // the file then: it could not be written.
    int writeFailure() const { return m_failure; }
    static bool succeeded(const ExecResult &result);

    SQLiteUtil(const SQLiteUtil &) = delete;
    SQLiteUtil &operator=(const SQLiteUtil &) = delete;

private:
    SQLiteUtil() = default;
    void noteResult(int rc);
    static int progress(void *self);
    void dropStatements();

    sqlite3 *m_db = nullptr;
    bool m_busy = false;
    bool m_stopped = false;
    int m_failure = 0;
    std::function<bool()> m_stopCheck;
    // Statements run() prepared on this connection (none: it could not be),
    // kept for the next row until the connection closes.
    QHash<QByteArray, sqlite3_stmt *> m_statements;
};
