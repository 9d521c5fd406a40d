#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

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
    bool isConnected() const;
    DbKind kind() const;
    QSqlDatabase database() const;        // the Qt connection (invalid when not connected)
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

private:
    friend class Cursor;
    void setError(const QString &text);
    void setOk(long long rows);

    bool runControl(const QString &sql);

    QString m_connectionName;
    bool m_connected = false;
    bool m_inTransaction = false;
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
class TransactionGuard
{
public:
    explicit TransactionGuard(Transaction &tr);
    ~TransactionGuard();
    bool commit();                        // releases the savepoint, or COMMITs when it owns the transaction
    void rollback();
    bool active() const { return m_active; }

private:
    Transaction &m_tr;
    QString m_savepoint;
    bool m_active = false;
};

// db_connect of the application: gives tr these settings and connects it.
bool db_connect(Transaction &tr, const QString &cn_dbms, const QString &cn_database,
                const QString &cn_logpass, const QString &cn_servername, const QString &cn_logid,
                bool cn_autocommit, const QString &cn_dbparm);

// The application's connection settings (cn_dbms ... cn_dbparm), set at start-up.
ConnectionSettings &applicationConnection();

} // namespace wip
