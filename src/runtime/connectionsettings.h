#pragma once

#include <QString>
#include <optional>

class QSqlDatabase;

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
    // The URL; without withPassword the password is left out, in the user part
    // and as a "password" option alike.
    QString toUrl(bool withPassword = false) const;
    // A URL as typed, well formed or not, with every password in it (after the
    // user name, or a "password=" option) shown as "***": for messages about a
    // URL that does not read.
    static QString withoutPassword(const QString &url);
    DbKind kind() const;
    // Gives a PostgreSQL connection the server (host and port), user and password
    // of these settings and the database named; options are left to the caller.
    void applyServer(QSqlDatabase &db, const QString &databaseName) const;
};

// The application's connection settings (cn_dbms ... cn_dbparm), set at start-up.
ConnectionSettings &applicationConnection();

} // namespace wip
