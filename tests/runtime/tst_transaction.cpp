#include "runtime/sqlvalue.h"
#include "runtime/decimal.h"
#include "runtime/trace.h"
#include "runtime/cursor.h"
#include "runtime/transaction.h"
#include "runtime/transactionguard.h"

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace wip;

// Transactions, embedded SQL and date binding, on SQLite always and on PostgreSQL
// when WIP_TEST_POSTGRES names a server (a fresh database per run, dropped at the end).
class TestTransaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void connectionUrlsRoundTrip_data();
    void connectionUrlsRoundTrip();
    void badConnectionUrlsAreRefused();

    void writesBeginWorkLazilyAndCommitMakesThemVisible_data() { backends(); }
    void writesBeginWorkLazilyAndCommitMakesThemVisible();
    void rollbackDiscardsWorkAndDisconnectCommitsIt_data() { backends(); }
    void rollbackDiscardsWorkAndDisconnectCommitsIt();
    void autoCommitMakesEveryStatementStandAlone_data() { backends(); }
    void autoCommitMakesEveryStatementStandAlone();
    void guardRollsBackUnlessCommitted_data() { backends(); }
    void guardRollsBackUnlessCommitted();
    void guardInsideOpenWorkUsesSavepoint_data() { backends(); }
    void guardInsideOpenWorkUsesSavepoint();
    void statusFieldsDescribeTheLastStatement_data() { backends(); }
    void statusFieldsDescribeTheLastStatement();
    void cursorFetchesEveryRowThenNoRow_data() { backends(); }
    void cursorFetchesEveryRowThenNoRow();
    void dateArgumentsIncludeBothEndDays_data() { backends(); }
    void dateArgumentsIncludeBothEndDays();
    void textIsBoundNotPasted_data() { backends(); }
    void textIsBoundNotPasted();

    void dbValuesConvertBack();
    void dbConnectCopiesTheSettings();
    void postgresqlOptionsReachTheServer();
    void callsOnAnUnconnectedTransactionFail();

    // The server dropping a connection (its backend ended from another connection).
    void idleLossIsHealedByTheNextWrite_data() { postgresOnly(); }
    void idleLossIsHealedByTheNextWrite();
    void lossUnderOpenWorkIsNeverCommitted_data() { postgresOnly(); }
    void lossUnderOpenWorkIsNeverCommitted();
    void lossInsideAGuardFailsItsCommit_data() { postgresOnly(); }
    void lossInsideAGuardFailsItsCommit();
    void lostWorkIsAnsweredOnceAndReadsGoOn_data() { postgresOnly(); }
    void lostWorkIsAnsweredOnceAndReadsGoOn();
    void ownQueriesOfTheConnectionReachTheNewOne_data() { postgresOnly(); }
    void ownQueriesOfTheConnectionReachTheNewOne();

    void sqlcaWorkIsCommittedWhenTheProgramEnds_data();
    void sqlcaWorkIsCommittedWhenTheProgramEnds();

private:
    void backends();
    void postgresOnly();
    bool dropConnection(Transaction &tr);
    ConnectionSettings settingsFor(const QString &backend, bool autoCommit = false);
    bool connectTo(Transaction &tr, bool autoCommit = false);
    long long countRows(Transaction &tr, const QString &where = QString());

    QTemporaryDir m_dir;
    std::optional<ConnectionSettings> m_pgAdmin;
    QString m_pgDatabase;
    int m_sqliteFiles = 0;
    QString m_sqliteFile;
};

void TestTransaction::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString url = qEnvironmentVariable("WIP_TEST_POSTGRES");
    if (url.isEmpty())
        return;
    m_pgAdmin = ConnectionSettings::fromUrl(url);
    QVERIFY2(m_pgAdmin, qPrintable(url));
    m_pgAdmin->autoCommit = true;     // CREATE DATABASE refuses to run inside a transaction
    m_pgDatabase = QStringLiteral("wip_rt_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Transaction admin;
    admin.settings = *m_pgAdmin;
    QVERIFY2(admin.connect(), qPrintable(admin.sqlErrText));
    QVERIFY2(admin.execute(QStringLiteral("CREATE DATABASE ") + m_pgDatabase + QStringLiteral(" TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'")),
             qPrintable(admin.sqlErrText));
}

void TestTransaction::cleanupTestCase()
{
    if (!m_pgAdmin || m_pgDatabase.isEmpty())
        return;
    Transaction admin;
    admin.settings = *m_pgAdmin;
    QVERIFY(admin.connect());
    QVERIFY2(admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase + QStringLiteral(" WITH (FORCE)")),
             qPrintable(admin.sqlErrText));
}

void TestTransaction::init()
{
    // Every test starts with a table of its own: a new SQLite file, or the table
    // dropped and made again on PostgreSQL.
    m_sqliteFile = m_dir.filePath(QStringLiteral("t%1.sqlite").arg(++m_sqliteFiles));
    Trace::clearCaptured();
    if (!QTest::currentDataTag() || QString::fromLatin1(QTest::currentDataTag()) != QLatin1String("postgresql"))
        return;
    if (!m_pgAdmin)
        QSKIP("WIP_TEST_POSTGRES is not set");
    Transaction tr;
    tr.settings = settingsFor(QStringLiteral("postgresql"), true);
    QVERIFY(tr.connect());
    QVERIFY(tr.execute(QStringLiteral("DROP TABLE IF EXISTS item")));
}

void TestTransaction::cleanup()
{
    Transaction::sqlca().disconnect();
}

void TestTransaction::backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestTransaction::postgresOnly()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Ends tr's server process from another connection, as a server restart or a
// broken network does; tr itself does not notice until its next statement.
bool TestTransaction::dropConnection(Transaction &tr)
{
    QSqlQuery pidQuery(tr.database());
    if (!pidQuery.exec(QStringLiteral("SELECT pg_backend_pid()")) || !pidQuery.next())
        return false;
    const int pid = pidQuery.value(0).toInt();
    pidQuery.finish();
    Transaction admin;
    admin.settings = settingsFor(QStringLiteral("postgresql"), true);
    const auto ended = admin.connect()
            ? admin.selectInto(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pid})
            : std::nullopt;
    return ended && ended->at(0).toBool();
}

ConnectionSettings TestTransaction::settingsFor(const QString &backend, bool autoCommit)
{
    ConnectionSettings s;
    if (backend == QLatin1String("postgresql")) {
        s = *m_pgAdmin;
        s.database = m_pgDatabase;
    } else {
        s.dbms = QStringLiteral("SQLITE");
        s.database = m_sqliteFile;
    }
    s.autoCommit = autoCommit;
    return s;
}

// Connects tr to the backend of the current data row, making the table "item" when missing.
bool TestTransaction::connectTo(Transaction &tr, bool autoCommit)
{
    QFETCH(QString, backend);
    tr.settings = settingsFor(backend, autoCommit);
    if (!tr.connect()) {
        qWarning("%s", qPrintable(tr.sqlErrText));
        return false;
    }
    const QString dateType = backend == QLatin1String("postgresql") ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
    Transaction ddl;
    ddl.settings = settingsFor(backend, true);
    return ddl.connect()
            && ddl.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS item (id integer, name varchar(40), made ") + dateType
                           + QStringLiteral(", qty numeric(12,3))"));
}

long long TestTransaction::countRows(Transaction &tr, const QString &where)
{
    const auto row = tr.selectInto(QStringLiteral("SELECT count(*) FROM item") + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    if (!row)
        return -1;
    return row->at(0).toLongLong();
}

void TestTransaction::connectionUrlsRoundTrip_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("dbParm");
    QTest::addColumn<QString>("backToUrl");

    QTest::newRow("sqlite scheme") << "sqlite:/data/wip.db" << "SQLITE" << "/data/wip.db" << "" << "" << "" << ""
                                   << "sqlite:/data/wip.db";
    QTest::newRow("plain path") << "/data/wip.db" << "SQLITE" << "/data/wip.db" << "" << "" << "" << ""
                                << "sqlite:/data/wip.db";
    QTest::newRow("postgresql full") << "postgresql://clerk:s3cret@db.factory:5433/wip?connect_timeout=5"
                                     << "POSTGRESQL" << "wip" << "db.factory:5433" << "clerk" << "s3cret"
                                     << "connect_timeout=5"
                                     << "postgresql://clerk@db.factory:5433/wip?connect_timeout=5";
    QTest::newRow("password with reserved characters")
            << "postgres://clerk:p%40ss%3Aword@host/wip" << "POSTGRESQL" << "wip" << "host" << "clerk"
            << "p@ss:word" << "" << "postgresql://clerk@host/wip";
}

void TestTransaction::connectionUrlsRoundTrip()
{
    QFETCH(QString, url);
    QFETCH(QString, dbms);
    QFETCH(QString, database);
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, dbParm);
    QFETCH(QString, backToUrl);

    QString error;
    const auto s = ConnectionSettings::fromUrl(url, &error);
    QVERIFY2(s, qPrintable(error));
    QCOMPARE(s->dbms, dbms);
    QCOMPARE(s->database, database);
    QCOMPARE(s->serverName, server);
    QCOMPARE(s->logId, user);
    QCOMPARE(s->logPass, password);
    QCOMPARE(s->dbParm, dbParm);
    QCOMPARE(s->toUrl(false), backToUrl);

    // With the password the URL reads back to the same settings.
    const auto again = ConnectionSettings::fromUrl(s->toUrl(true));
    QVERIFY(again);
    QCOMPARE(again->logPass, password);
    QCOMPARE(again->serverName, server);
    QCOMPARE(again->database, database);
}

void TestTransaction::badConnectionUrlsAreRefused()
{
    for (const QString &url : {QString(), QStringLiteral("sqlite:"), QStringLiteral("mysql://h/db"),
                               QStringLiteral("postgresql://host/")}) {
        QString error;
        QVERIFY2(!ConnectionSettings::fromUrl(url, &error), qPrintable(url));
        QVERIFY(!error.isEmpty());
    }
}

void TestTransaction::writesBeginWorkLazilyAndCommitMakesThemVisible()
{
    Transaction &sqlca = Transaction::sqlca();
    QVERIFY(connectTo(sqlca));
    Transaction other;
    QVERIFY(connectTo(other));

    QVERIFY(!sqlca.inTransaction());
    // The other connection reads first: a reader must not keep an old snapshot.
    QCOMPARE(countRows(other), 0);
    QCOMPARE(countRows(sqlca), 0);
    QVERIFY(!sqlca.inTransaction());     // reads begin nothing

    QVERIFY(sqlca.execute(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"), {1, QStringLiteral("ring")}));
    QVERIFY(sqlca.inTransaction());
    QCOMPARE(countRows(sqlca), 1);
    QCOMPARE(countRows(other), 0);       // not yet committed

    QVERIFY(sqlca.commit());
    QVERIFY(!sqlca.inTransaction());
    QCOMPARE(countRows(other), 1);

    // And the other way round, after the other connection has written and committed.
    QVERIFY(other.execute(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"), {2, QStringLiteral("pendant")}));
    QVERIFY(other.commit());
    QCOMPARE(countRows(sqlca), 2);
    QVERIFY(sqlca.execute(QStringLiteral("DELETE FROM item WHERE id = ?"), {2}));
    QVERIFY(sqlca.commit());
    QCOMPARE(countRows(other), 1);
}

void TestTransaction::rollbackDiscardsWorkAndDisconnectCommitsIt()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    QVERIFY(tr.rollback());
    QVERIFY(!tr.inTransaction());
    QCOMPARE(countRows(tr), 0);

    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {2}));
    tr.disconnect();
    QVERIFY(!tr.isConnected());

    Transaction reader;
    QVERIFY(connectTo(reader));
    QCOMPARE(countRows(reader), 1);
    QCOMPARE(countRows(reader, QStringLiteral("id = 2")), 1);

    // Destroying a connected transaction commits as well.
    {
        Transaction scoped;
        QVERIFY(connectTo(scoped));
        QVERIFY(scoped.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {3}));
    }
    QCOMPARE(countRows(reader), 2);
}

void TestTransaction::autoCommitMakesEveryStatementStandAlone()
{
    Transaction tr;
    QVERIFY(connectTo(tr, true));
    Transaction reader;
    QVERIFY(connectTo(reader));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    QVERIFY(!tr.inTransaction());
    QCOMPARE(countRows(reader), 1);
    QVERIFY(tr.rollback());              // nothing to roll back
    QCOMPARE(countRows(reader), 1);
}

void TestTransaction::guardRollsBackUnlessCommitted()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    {
        TransactionGuard guard(tr);
        QVERIFY(guard.active());
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    }
    QVERIFY(!tr.inTransaction());
    QCOMPARE(countRows(tr), 0);

    {
        TransactionGuard guard(tr);
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {2}));
        QVERIFY(guard.commit());
        QVERIFY(!guard.active());
    }
    Transaction reader;
    QVERIFY(connectTo(reader));
    QCOMPARE(countRows(reader), 1);      // committed, not left open

    // With autoCommit the guard still makes its statements one piece of work.
    Transaction autoTr;
    QVERIFY(connectTo(autoTr, true));
    {
        TransactionGuard guard(autoTr);
        QVERIFY(autoTr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {3}));
        QVERIFY(autoTr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {4}));
        QCOMPARE(countRows(reader), 1);
    }
    QCOMPARE(countRows(reader), 1);
}

void TestTransaction::guardInsideOpenWorkUsesSavepoint()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    {
        TransactionGuard guard(tr);
        QVERIFY(guard.active());
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {2}));
        QCOMPARE(countRows(tr), 2);
    }
    // The guard's row is gone, the caller's work is still open and whole.
    QVERIFY(tr.inTransaction());
    QCOMPARE(countRows(tr), 1);
    {
        TransactionGuard guard(tr);
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {3}));
        QVERIFY(guard.commit());
    }
    QVERIFY(tr.inTransaction());         // the caller decides
    QVERIFY(tr.rollback());
    QCOMPARE(countRows(tr), 0);

    // After an error inside the guard the connection is usable again (PostgreSQL
    // aborts the whole transaction unless rolled back to the savepoint).
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {4}));
    {
        TransactionGuard guard(tr);
        QVERIFY(!tr.execute(QStringLiteral("INSERT INTO no_such_table (id) VALUES (?)"), {5}));
    }
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {6}));
    QVERIFY2(tr.commit(), qPrintable(tr.sqlErrText));
    QCOMPARE(countRows(tr), 2);
}

void TestTransaction::statusFieldsDescribeTheLastStatement()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    for (int id = 1; id <= 4; ++id)
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id, qty) VALUES (?, ?)"), {id, id * 1.5}));
    QCOMPARE(tr.sqlNRows, 1);

    QVERIFY(tr.execute(QStringLiteral("UPDATE item SET name = ? WHERE id > ?"), {QStringLiteral("x"), 1}));
    QCOMPARE(tr.sqlCode, 0);
    QCOMPARE(tr.sqlNRows, 3);

    QVERIFY(tr.execute(QStringLiteral("DELETE FROM item WHERE id = ?"), {99}));
    QCOMPARE(tr.sqlCode, 0);
    QCOMPARE(tr.sqlNRows, 0);

    auto row = tr.selectInto(QStringLiteral("SELECT id, qty FROM item WHERE id = ?"), {3});
    QVERIFY(row);
    QCOMPARE(tr.sqlCode, 0);
    QCOMPARE(tr.sqlNRows, 1);
    QCOMPARE(row->at(0).toInt(), 3);
    QCOMPARE(fromDbValue(row->at(1), ColumnKind::Number).toDouble(), 4.5);

    row = tr.selectInto(QStringLiteral("SELECT id FROM item WHERE id = ?"), {42});
    QVERIFY(!row);
    QCOMPARE(tr.sqlCode, 100);
    QCOMPARE(tr.sqlNRows, 0);

    Trace::clearCaptured();
    QVERIFY(!tr.execute(QStringLiteral("UPDATE no_such_table SET id = 1")));
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY(tr.sqlErrText.contains(QLatin1String("no_such_table")));
    QCOMPARE(Trace::captured().size(), 1);
    QVERIFY(Trace::captured().first().contains(QLatin1String("no_such_table")));
    QVERIFY(tr.rollback());
}

void TestTransaction::cursorFetchesEveryRowThenNoRow()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    for (int id = 1; id <= 3; ++id)
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"), {id, QStringLiteral("n%1").arg(id)}));

    Cursor cursor(tr, QStringLiteral("SELECT id, name FROM item WHERE id >= ? ORDER BY id"), {2});
    QVERIFY(cursor.open());
    QStringList names;
    while (const auto row = cursor.fetch())
        names << row->at(1).toString();
    QCOMPARE(tr.sqlCode, 100);
    QCOMPARE(names, QStringList({QStringLiteral("n2"), QStringLiteral("n3")}));
    cursor.close();
    QVERIFY(!cursor.fetch());
    QCOMPARE(tr.sqlCode, -1);            // fetch on a closed cursor

    Cursor bad(tr, QStringLiteral("SELECT nothing FROM no_such_table"));
    QVERIFY(!bad.open());
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY(tr.rollback());
}

void TestTransaction::dateArgumentsIncludeBothEndDays()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    const QDate first(2024, 3, 1);
    for (int i = 0; i < 5; ++i)
        QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id, made) VALUES (?, ?)"), {i + 1, first.addDays(i)}));
    QVERIFY(tr.commit());

    const QString between = QStringLiteral("SELECT count(*), min(id), max(id) FROM item WHERE made BETWEEN ? AND ?");
    auto row = tr.selectInto(between, {QDate(2024, 3, 2), QDate(2024, 3, 4)});
    QVERIFY(row);
    QCOMPARE(row->at(0).toInt(), 3);
    QCOMPARE(row->at(1).toInt(), 2);
    QCOMPARE(row->at(2).toInt(), 4);

    row = tr.selectInto(between, {QDate(2024, 3, 4), QDate(2024, 3, 2)});
    QVERIFY(row);
    QCOMPARE(row->at(0).toInt(), 0);

    // A date-time bound value compares with the time of day.
    row = tr.selectInto(QStringLiteral("SELECT count(*) FROM item WHERE made > ?"),
                        {QDateTime(QDate(2024, 3, 4), QTime(12, 0))});
    QCOMPARE(row->at(0).toInt(), 1);

    row = tr.selectInto(QStringLiteral("SELECT made FROM item WHERE id = ?"), {3});
    QVERIFY(row);
    QCOMPARE(fromDbValue(row->at(0), ColumnKind::Date).toDateTime(), QDateTime(QDate(2024, 3, 3), QTime(0, 0)));
    QCOMPARE(fromDbValue(row->at(0), ColumnKind::String).toString(), QStringLiteral("2024-03-03 00:00:00"));

    // A null date binds as NULL.
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id, made) VALUES (?, ?)"), {9, QDate()}));
    row = tr.selectInto(QStringLiteral("SELECT made FROM item WHERE id = ?"), {9});
    QVERIFY(row->at(0).isNull());
    QVERIFY(tr.rollback());
}

void TestTransaction::textIsBoundNotPasted()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    const QString hostile = QStringLiteral("x'); DELETE FROM item; --?");
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"), {1, QStringLiteral("keep")}));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"), {2, hostile}));
    const auto row = tr.selectInto(QStringLiteral("SELECT name FROM item WHERE id = ?"), {2});
    QVERIFY(row);
    QCOMPARE(row->at(0).toString(), hostile);
    QCOMPARE(countRows(tr), 2);
    // Chinese codes as the factory stores them.
    QVERIFY(tr.execute(QStringLiteral("UPDATE item SET name = ? WHERE id = ?"), {QStringLiteral("03-倒模"), 1}));
    QCOMPARE(countRows(tr, QStringLiteral("name = '03-倒模'")), 1);
    QVERIFY(tr.rollback());
}

void TestTransaction::dbValuesConvertBack()
{
    // What the databases hand back, read as the report columns' kinds.
    QCOMPARE(fromDbValue(QStringLiteral("2024-02-29 13:45:00"), ColumnKind::DateTime).toDateTime(),
             QDateTime(QDate(2024, 2, 29), QTime(13, 45)));
    QVERIFY(fromDbValue(QStringLiteral("2023-02-29 00:00:00"), ColumnKind::Date).isNull());
    QVERIFY(fromDbValue(QStringLiteral("soon"), ColumnKind::Date).isNull());
    // Numbers become exact decimals: PostgreSQL's numeric text, SQLite's integers and doubles.
    QCOMPARE(fromDbValue(QStringLiteral(" 12.345 "), ColumnKind::Number), Decimal::fromUnits(12345, 3).toVariant());
    QCOMPARE(fromDbValue(7LL, ColumnKind::Number), Decimal::fromInt(7).toVariant());
    QCOMPARE(fromDbValue(0.585, ColumnKind::Number), Decimal::fromUnits(585, 3).toVariant());
    QVERIFY(Decimal::isDecimal(fromDbValue(QVariant(), ColumnKind::Number)));
    QVERIFY(fromDbValue(QStringLiteral("abc"), ColumnKind::Number).isNull());
}

void TestTransaction::dbConnectCopiesTheSettings()
{
    ConnectionSettings &app = applicationConnection();
    app.dbms = QStringLiteral("sqlite");
    app.database = m_dir.filePath(QStringLiteral("sub/app.sqlite"));   // folder made on connect
    app.autoCommit = true;

    Transaction tr_arttype;
    QVERIFY(db_connect(tr_arttype, app.dbms, app.database, app.logPass, app.serverName, app.logId,
                       app.autoCommit, app.dbParm));
    QCOMPARE(tr_arttype.settings.database, app.database);
    QVERIFY(tr_arttype.settings.autoCommit);
    QCOMPARE(tr_arttype.kind(), DbKind::SQLite);
    const auto mode = tr_arttype.selectInto(QStringLiteral("PRAGMA journal_mode"));
    QVERIFY(mode);
    QCOMPARE(mode->at(0).toString(), QStringLiteral("wal"));

    Transaction bad;
    QVERIFY(!db_connect(bad, QStringLiteral("ORACLE"), QStringLiteral("x"), {}, {}, {}, false, {}));
    QCOMPARE(bad.sqlCode, -1);
    QVERIFY(!bad.isConnected());
    QVERIFY(!db_connect(bad, QStringLiteral("SQLITE"), QStringLiteral("/proc/no/such/place.db"), {}, {}, {}, false, {}));
    QCOMPARE(bad.sqlCode, -1);
    QVERIFY(!db_connect(bad, QStringLiteral("SQLITE"), QString(), {}, {}, {}, false, {}));
    QCOMPARE(bad.sqlCode, -1);
}

void TestTransaction::postgresqlOptionsReachTheServer()
{
    if (!m_pgAdmin)
        QSKIP("WIP_TEST_POSTGRES is not set");
    ConnectionSettings s = settingsFor(QStringLiteral("postgresql"));
    Transaction tr;
    QVERIFY2(db_connect(tr, QStringLiteral("PostgreSQL"), s.database, s.logPass, s.serverName, s.logId, false,
                        QStringLiteral("connect_timeout=5;application_name=wip_tests")),
             qPrintable(tr.sqlErrText));
    const auto row = tr.selectInto(QStringLiteral("SELECT current_setting('application_name'), current_database()"));
    QVERIFY(row);
    QCOMPARE(row->at(0).toString(), QStringLiteral("wip_tests"));
    QCOMPARE(row->at(1).toString(), m_pgDatabase);

    Transaction wrong;
    QVERIFY(!db_connect(wrong, QStringLiteral("QPSQL"), QStringLiteral("no_such_database_here"), s.logPass,
                        s.serverName, s.logId, false, {}));
    QCOMPARE(wrong.sqlCode, -1);
    QVERIFY(wrong.sqlErrText.contains(QLatin1String("no_such_database_here")));
}

void TestTransaction::callsOnAnUnconnectedTransactionFail()
{
    Transaction tr;
    QVERIFY(!tr.execute(QStringLiteral("DELETE FROM item")));
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY(!tr.selectInto(QStringLiteral("SELECT 1")));
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY(!tr.commit());
    Cursor c(tr, QStringLiteral("SELECT 1"));
    QVERIFY(!c.open());
    TransactionGuard guard(tr);
    QVERIFY(!guard.active());
    QVERIFY(!guard.commit());
}

void TestTransaction::idleLossIsHealedByTheNextWrite()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    QVERIFY(tr.commit());

    // No work was open: the next statement finds the connection gone before it
    // is sent and connects again, so the clerk's first click after a server
    // restart works, for a write and for a read.
    QVERIFY(dropConnection(tr));
    QVERIFY2(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {2}), qPrintable(tr.sqlErrText));
    QVERIFY2(tr.commit(), qPrintable(tr.sqlErrText));
    QVERIFY(Trace::captured().join('\n').contains(QLatin1String("made again")));
    QVERIFY(dropConnection(tr));
    QCOMPARE(countRows(tr), 2LL);
}

void TestTransaction::lossUnderOpenWorkIsNeverCommitted()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    Transaction reader;
    reader.settings = settingsFor(QStringLiteral("postgresql"), true);
    QVERIFY(reader.connect());

    // The statement that meets the loss fails and the open work is forgotten.
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    QVERIFY(dropConnection(tr));
    QVERIFY(!tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {2}));
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY2(tr.sqlErrText.contains(QLatin1String("connection to the database was lost")), qPrintable(tr.sqlErrText));
    QVERIFY(!tr.inTransaction());

    // The next statement reconnects and runs, but the COMMIT of this work cannot
    // save it: row 1 is gone, so row 3 alone would be a partial write.
    QVERIFY2(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {3}), qPrintable(tr.sqlErrText));
    QVERIFY(!tr.commit());
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY(!tr.inTransaction());
    QCOMPARE(countRows(reader), 0LL);

    // COMMIT itself meeting the loss: a failure, and the status says so.
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {4}));
    QVERIFY(dropConnection(tr));
    QVERIFY(!tr.commit());
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY(!tr.sqlErrText.isEmpty());
    QCOMPARE(countRows(reader), 0LL);

    // DISCONNECT commits open work; lost work it reports as not saved.
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {5}));
    QVERIFY(dropConnection(tr));
    QVERIFY(!tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {6}));
    tr.disconnect();
    QCOMPARE(tr.sqlCode, -1);
    QCOMPARE(countRows(reader), 0LL);

    // After all that the transaction works as before.
    QVERIFY(connectTo(tr));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {7}));
    QVERIFY(tr.commit());
    QCOMPARE(countRows(reader), 1LL);
}

void TestTransaction::lossInsideAGuardFailsItsCommit()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    Transaction reader;
    reader.settings = settingsFor(QStringLiteral("postgresql"), true);
    QVERIFY(reader.connect());
    const QString insert = QStringLiteral("INSERT INTO item (id) VALUES (?)");

    {
        TransactionGuard guard(tr);
        QVERIFY(guard.active());
        QVERIFY(tr.execute(insert, {1}));
        QVERIFY(dropConnection(tr));
        QVERIFY(!tr.execute(insert, {2}));
        QVERIFY(tr.execute(insert, {3}));    // on the new connection, in new work
        QVERIFY(!guard.commit());
        QCOMPARE(tr.sqlCode, -1);
        QVERIFY(!tr.inTransaction());
    }
    QCOMPARE(countRows(reader), 0LL);

    // A guard inside open work: the loss takes the caller's work too.
    QVERIFY(tr.execute(insert, {10}));
    {
        TransactionGuard inner(tr);
        QVERIFY(inner.active());
        QVERIFY(tr.execute(insert, {11}));
        QVERIFY(dropConnection(tr));
        QVERIFY(!tr.execute(insert, {12}));
    }   // rolled back on the way out, without touching a connection it does not have
    QVERIFY(!tr.commit());
    QCOMPARE(countRows(reader), 0LL);

    // The next guard works on the same transaction.
    {
        TransactionGuard guard(tr);
        QVERIFY(guard.active());
        QVERIFY(tr.execute(insert, {20}));
        QVERIFY2(guard.commit(), qPrintable(tr.sqlErrText));
    }
    QCOMPARE(countRows(reader), 1LL);
}

void TestTransaction::lostWorkIsAnsweredOnceAndReadsGoOn()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    Transaction reader;
    reader.settings = settingsFor(QStringLiteral("postgresql"), true);
    QVERIFY(reader.connect());
    const QString insert = QStringLiteral("INSERT INTO item (id) VALUES (?)");
    auto loseWork = [&] {
        QVERIFY(tr.execute(insert, {1}));
        QCOMPARE(tr.state().state(), ConnectionState::State::InTransaction);
        QVERIFY(dropConnection(tr));
        QVERIFY(!tr.execute(insert, {2}));
        QCOMPARE(tr.state().state(), ConnectionState::State::WorkLost);
    };

    // Reads go on while the loss is not answered, on a new connection, and the
    // work stays lost; ROLLBACK answers it and succeeds.
    loseWork();
    QVERIFY2(tr.selectInto(QStringLiteral("SELECT count(*) FROM item")), qPrintable(tr.sqlErrText));
    Cursor cursor(tr, QStringLiteral("SELECT id FROM item"));
    QVERIFY2(cursor.open(), qPrintable(tr.sqlErrText));
    QVERIFY(!cursor.fetch());
    QCOMPARE(tr.sqlCode, 100);
    QVERIFY(tr.execute(insert, {3}));
    QCOMPARE(tr.state().state(), ConnectionState::State::WorkLost);
    QVERIFY(tr.rollback());
    QCOMPARE(tr.state().state(), ConnectionState::State::Connected);
    QVERIFY(tr.commit());            // nothing open: nothing to fail, nothing saved
    QCOMPARE(countRows(reader), 0LL);

    // A guard begun while the work is lost (the statement that met the loss has
    // reported it) ends that work, rolling back what came after the loss, and
    // saves its own.
    loseWork();
    QVERIFY(tr.execute(insert, {4}));
    {
        TransactionGuard guard(tr);
        QVERIFY(guard.active());
        QCOMPARE(tr.state().state(), ConnectionState::State::InTransaction);
        QVERIFY(tr.execute(insert, {5}));
        QVERIFY2(guard.commit(), qPrintable(tr.sqlErrText));
    }
    QCOMPARE(countRows(reader), 1LL);
    QCOMPARE(countRows(reader, QStringLiteral("id = 5")), 1LL);

    // The same loss twice before the answer: still one piece of lost work.
    loseWork();
    QVERIFY(tr.execute(insert, {6}));
    QVERIFY(dropConnection(tr));
    QVERIFY(tr.execute(insert, {7}));
    QCOMPARE(tr.state().state(), ConnectionState::State::WorkLost);
    QVERIFY(!tr.commit());
    QCOMPARE(countRows(reader), 1LL);
}

void TestTransaction::ownQueriesOfTheConnectionReachTheNewOne()
{
    Transaction tr;
    QVERIFY(connectTo(tr));
    QVERIFY(tr.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1}));
    QVERIFY(tr.commit());

    // A query run on database() directly (a DataStore's retrieve) gets the
    // connection made again.
    QVERIFY(dropConnection(tr));
    {
        QSqlQuery query(tr.database());
        QVERIFY2(query.exec(QStringLiteral("SELECT count(*) FROM item")), qPrintable(query.lastError().text()));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }

    // So does a cursor; one open while the connection goes fails at its next
    // fetch, and the status says why.
    QVERIFY(dropConnection(tr));
    Cursor cursor(tr, QStringLiteral("SELECT id FROM item"));
    QVERIFY2(cursor.open(), qPrintable(tr.sqlErrText));
    const auto row = cursor.fetch();
    QVERIFY(row);
    QCOMPARE(row->at(0).toInt(), 1);
    QVERIFY(!cursor.fetch());
    QCOMPARE(tr.sqlCode, 100);

    // More rows than the connection holds at once: the server's end comes
    // before the last of them.
    Cursor many(tr, QStringLiteral("SELECT generate_series(1, 2000000)"));
    QVERIFY(many.open());
    QVERIFY(many.fetch());
    QVERIFY(dropConnection(tr));
    int fetched = 1;
    while (many.fetch())
        ++fetched;
    QVERIFY(fetched < 2000000);
    QCOMPARE(tr.sqlCode, -1);
    QVERIFY2(tr.sqlErrText.contains(QLatin1String("connection to the database was lost")), qPrintable(tr.sqlErrText));
    QCOMPARE(countRows(tr), 1LL);
}

void TestTransaction::sqlcaWorkIsCommittedWhenTheProgramEnds_data()
{
    QTest::addColumn<bool>("withApplication");
    QTest::newRow("application object") << true;
    QTest::newRow("no application object") << false;
}

void TestTransaction::sqlcaWorkIsCommittedWhenTheProgramEnds()
{
    QFETCH(bool, withApplication);
    // A child run of this program writes on SQLCA without committing and returns.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WIP_TST_EXIT_DB"), m_sqliteFile);
    if (!withApplication)
        env.insert(QStringLiteral("WIP_TST_EXIT_NOAPP"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    Transaction reader;
    reader.settings = settingsFor(QStringLiteral("sqlite"));
    QVERIFY(reader.connect());
    const auto row = reader.selectInto(QStringLiteral("SELECT count(*) FROM item"));
    QVERIFY2(row, qPrintable(reader.sqlErrText));
    QCOMPARE(row->at(0).toInt(), 2);
}

// The child of sqlcaWorkIsCommittedWhenTheProgramEnds: leaves work open on SQLCA.
static int writeOnSqlcaAndEnd(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (!qEnvironmentVariableIsSet("WIP_TST_EXIT_NOAPP"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    Transaction &sqlca = Transaction::sqlca();
    sqlca.settings.dbms = QStringLiteral("SQLITE");
    sqlca.settings.database = qEnvironmentVariable("WIP_TST_EXIT_DB");
    if (!sqlca.connect() || !sqlca.execute(QStringLiteral("CREATE TABLE item (id integer)")) || !sqlca.commit())
        return 3;
    if (!sqlca.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {1})
        || !sqlca.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {2}))
        return 4;
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("WIP_TST_EXIT_DB"))
        return writeOnSqlcaAndEnd(argc, argv);
    QCoreApplication app(argc, argv);
    TestTransaction test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transaction.moc"
