#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QSqlError;

namespace wip {

enum class DbKind { None, SQLite, PostgreSQL };

// Connection settings of a transaction object, as the application keeps them
// (cn_dbms ... cn_dbparm). dbms is "SQLITE" or "POSTGRESQL" (any case; Qt driver
// names QSQLITE/QPSQL are accepted too); database is the SQLite file or the
// PostgreSQL database name; serverName "host" or "host:port".
struct ConnectionSettings
{
    QString dbms;
    QString database;
    QString logPass;
    QString serverName;
    QString logId;
    bool autoCommit = false;
    QString dbParm;            // extra driver options, "key=value;key=value"

    // "sqlite:PATH", a plain path, or "postgresql://user:password@host:port/dbname".
    static std::optional<ConnectionSettings> fromUrl(const QString &url, QString *error = nullptr);
    QString toUrl(bool withPassword = false) const;
    DbKind kind() const;
};

// A transaction object: one named database connection with the status fields of
// the last embedded statement (sqlCode 0 ok, 100 no row, -1 error; sqlNRows rows
// touched; sqlErrText). Not copyable; SQLCA is the application's default one.
//
// With autoCommit false (the default) work is grouped as embedded SQL expects: a
// database transaction is begun just before the first write (execute()) and ended by
// COMMIT/ROLLBACK; DISCONNECT commits open work. It is not begun on connect or by a
// read: an SQLite WAL reader inside a transaction keeps its old snapshot and would
// never see what other connections commit. With autoCommit true every statement
// stands alone. Embedded SQL never throws; callers examine sqlCode.
//
// When the PostgreSQL server drops the connection (stopped, restarted, the network
// gone), the statement that meets the loss fails as usual (sqlCode -1, sqlErrText
// saying the connection was lost) and the open work is forgotten: the server has
// rolled it back. The next statement, and the next database() of a DataStore,
// connects again with the same settings before it runs. Before each statement
// libpq is asked, without waiting, whether the server closed the connection
// meanwhile, so a loss during a pause is found before anything is sent; a
// PostgreSQL connection gives up connecting after connect_timeout (10 s unless
// dbParm names one). A statement that may have
// run is never re-run; only a BEGIN that found the connection gone is repeated on
// the new one. Work that was open when the connection went is never reported as
// saved: COMMIT answers with a failure (and rolls back what was written after the
// reconnect), and so do a TransactionGuard's commit and DISCONNECT.
class Transaction
{
public:
    Transaction();
    ~Transaction();                       // disconnects (commits) when still connected
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The application's default transaction. When the program ends, SQLCA is
    // disconnected, which commits its open work. Other transactions belong to a
    // handler or a window and must be gone before the application object is.
    static Transaction &sqlca();

    ConnectionSettings settings;

    bool connect();                       // CONNECT with settings; false and sqlErrText on failure
    void disconnect();                    // DISCONNECT: commits open work, closes
    bool isConnected() const;             // stays true after a lost connection: the next statement reconnects
    DbKind kind() const;
    // The Qt connection (invalid when not connected). When the server dropped it and
    // no work is open, it is connected again first, so a DataStore's own queries
    // reach the server once it is back.
    QSqlDatabase database() const;
    QString connectionName() const;

    // Embedded SQL. Every value is a bound value: "?" placeholders, in order.
    // QDate/QDateTime values are converted for the connection's kind (see sqlvalue.h).
    bool execute(const QString &sql, const QVariantList &values = {});   // UPDATE/DELETE/INSERT/DDL
    // SELECT ... INTO: first row's values; sqlCode 100 and nullopt when no row.
    std::optional<QVariantList> selectInto(const QString &sql, const QVariantList &values = {});
    bool commit();                        // COMMIT (the next write begins the next transaction)
    bool rollback();                      // ROLLBACK (the next write begins the next transaction)

    // Begins a database transaction now, also with autoCommit true (TransactionGuard).
    bool begin();
    // Begins one when autoCommit is false and none is open: call it before writing
    // through database() directly (a DataStore's save), as execute() does.
    bool beginIfManual();
    bool inTransaction() const { return m_inTransaction; }

    // Savepoints, for work that must be whole inside an open transaction.
    bool savepoint(const QString &name);
    bool releaseSavepoint(const QString &name);
    bool rollbackToSavepoint(const QString &name);

    int sqlCode = 0;
    long long sqlNRows = 0;
    QString sqlErrText;

    // Test hook: called with each statement's text just before the transaction
    // sends it (embedded statements, cursors, BEGIN, COMMIT, ROLLBACK, savepoints),
    // so a test can stop the database server between two statements of a handler.
    // Empty in the application; statements a DataStore sends itself do not pass here.
    using StatementHook = std::function<void(Transaction &tr, const QString &sql)>;
    static void setStatementHook(StatementHook hook);

private:
    friend class Cursor;
    friend class TransactionGuard;
    void setError(const QString &text);
    void setOk(long long rows);

    bool runControl(const QString &sql);
    // RELEASE or ROLLBACK TO a savepoint of the open work.
    bool endSavepoint(const QString &command, const QString &name);
    void callHook(const QString &sql);
    bool ensureOpen();                                    // before a statement: reconnects when no work is open
    bool reopen();
    QString failure(const QSqlError &error, const QString &sql);   // error text; notices a lost connection
    bool checkLost();
    void markLost();
    void abandonWork();                                   // ROLLBACK of open work, status untouched

    QString m_connectionName;
    bool m_connected = false;
    bool m_inTransaction = false;
    bool m_workLost = false;                              // open work went with a lost connection, not yet answered
    quint64 m_losses = 0;                                 // connections lost so far
};

// A declared cursor: DECLARE c CURSOR FOR ...; OPEN; FETCH ... INTO; CLOSE.
class Cursor
{
public:
    Cursor(Transaction &tr, const QString &sql, const QVariantList &values = {});
    ~Cursor();
    bool open();                          // runs the query; tr.sqlCode set
    std::optional<QVariantList> fetch();  // next row; tr.sqlCode 100 at the end
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Rolls back to a savepoint (or the transaction) unless commit() was called.
// Used around every write that must be whole. When the transaction is already
// inside work of the caller, a savepoint is used and released on commit().
// When the connection was lost while the guard was active, commit() fails and
// whatever was written on the new connection is rolled back.
class TransactionGuard
{
public:
    explicit TransactionGuard(Transaction &tr);
    ~TransactionGuard();
    bool commit();                        // releases the savepoint, or COMMITs when it owns the transaction
    void rollback();
    bool active() const { return m_active; }

private:
    bool lostOnTheWay();

    Transaction &m_tr;
    QString m_savepoint;
    quint64 m_losses = 0;
    bool m_active = false;
};

// db_connect of the application: gives tr these settings and connects it.
bool db_connect(Transaction &tr, const QString &cn_dbms, const QString &cn_database,
                const QString &cn_logpass, const QString &cn_servername, const QString &cn_logid,
                bool cn_autocommit, const QString &cn_dbparm);

// The application's connection settings (cn_dbms ... cn_dbparm), set at start-up.
ConnectionSettings &applicationConnection();

} // namespace wip
