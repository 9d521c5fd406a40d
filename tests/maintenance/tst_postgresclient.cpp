// pg_dump and pg_restore get the server, user and database of the URL on their
// command line and the password only in a file of mode 0600 that their
// environment names; what they say comes back with the password hidden. A
// stand-in pg_dump earlier on PATH writes down what it was given.

#include "maintenance/postgresclient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace wip;

class TestPostgresClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    QByteArray m_path;

    QString log() const { return m_bin.filePath("given.txt"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        QFile script(m_bin.filePath("pg_dump"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
                     "  echo \"PGPASSWORD=${PGPASSWORD-unset}\"\n"
                     "  if [ -n \"$PGPASSFILE\" ]; then echo \"mode=$(stat -c %a \"$PGPASSFILE\")\"; "
                     "printf 'file=%s\\n' \"$(cat \"$PGPASSFILE\")\"; echo \"path=$PGPASSFILE\"; fi\n"
                     "} > \"$WIP_FAKE_LOG\"\n"
                     "printf 'connection failed for password %s\\n' \"$WIP_FAKE_SAY\" >&2\n"
                     "exit 1\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        qputenv("WIP_FAKE_LOG", QFile::encodeName(log()));
        qputenv("PGPASSWORD", "inherited");
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }

    void passwordNeverOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fileLine");
        QTest::addColumn<QString>("connection");
        QTest::newRow("in the user part")
            << "postgresql://clerk:s3cret@db.factory:5433/wip" << "s3cret" << "*:*:*:*:s3cret"
            << "host='db.factory' port='5433' user='clerk' dbname='wip' connect_timeout='10'";
        QTest::newRow("with a colon and a backslash")
            << "postgresql://clerk:a%3Ab%5Cc@db/wip" << "a:b\\c" << "*:*:*:*:a\\:b\\\\c"
            << "host='db' user='clerk' dbname='wip' connect_timeout='10'";
        QTest::newRow("as an option")
            << "postgresql://clerk@db/wip?password=opt1on&sslmode=require" << "opt1on" << "*:*:*:*:opt1on"
            << "host='db' user='clerk' dbname='wip' sslmode='require' connect_timeout='10'";
        QTest::newRow("a database name with a quote")
            << "postgresql://clerk:pw@db/o'brien?connect_timeout=3" << "pw" << "*:*:*:*:pw"
            << "host='db' user='clerk' dbname='o\\'brien' connect_timeout='3'";
        QTest::newRow("none") << "postgresql://clerk@db/wip" << "" << ""
                              << "host='db' user='clerk' dbname='wip' connect_timeout='10'";
    }
    void passwordNeverOnTheCommandLine()
    {
        QFETCH(QString, url);
        QFETCH(QString, password);
        QFETCH(QString, fileLine);
        QFETCH(QString, connection);
        const auto settings = ConnectionSettings::fromUrl(url);
        QVERIFY(settings);
        const PostgresClient client(*settings);
        QCOMPARE(client.password(), password);
        QCOMPARE(client.connectionString(), connection);

        qputenv("WIP_FAKE_SAY", password.toUtf8());
        QFile::remove(log());
        const auto r = client.run("pg_dump", {"--format=custom", "--file", "/tmp/x"}, PostgresClient::Target::Database);
        QVERIFY(!r.ok);
        QVERIFY2(!password.isEmpty() ? r.error == "connection failed for password ***" : r.error.endsWith("password"),
                 qPrintable(r.error));
        QFile given(log());
        QVERIFY(given.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(given.readAll()).split('\n', Qt::SkipEmptyParts);
        QStringList args;
        for (const QString &l : lines)
            if (l.startsWith("arg:"))
                args << l.mid(4);
        QCOMPARE(args, QStringList({"--format=custom", "--file", "/tmp/x", "-d", connection}));
        if (password.isEmpty()) {
            // Nothing to hand over: the child finds its own, as psql would.
            QVERIFY(lines.contains("PGPASSWORD=inherited"));
            QVERIFY(!lines.join('\n').contains("mode="));
        } else {
            for (const QString &a : std::as_const(args))
                QVERIFY2(!a.contains(password), qPrintable(a));
            QVERIFY2(lines.contains("PGPASSWORD=unset"), qPrintable(lines.join('\n')));
            QVERIFY2(lines.contains("mode=600"), qPrintable(lines.join('\n')));
            QVERIFY2(lines.contains("file=" + fileLine), qPrintable(lines.join('\n')));
        }
    }

    // The password file is gone once the program has ended.
    void passwordFileIsRemoved()
    {
        const PostgresClient client(*ConnectionSettings::fromUrl("postgresql://clerk:pw@db/wip"));
        QFile::remove(log());
        client.run("pg_dump", {}, PostgresClient::Target::Database);
        QFile given(log());
        QVERIFY(given.open(QIODevice::ReadOnly));
        QString path;
        for (const QString &line : QString::fromUtf8(given.readAll()).split('\n'))
            if (line.startsWith("path="))
                path = line.mid(5);
        QVERIFY(!path.isEmpty());
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    }

    void aProgramNotInstalledIsNamed()
    {
        const auto r = PostgresClient().run("pg_nothing_such", {}, PostgresClient::Target::None);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, "pg_nothing_such is not installed (Debian package postgresql-client).");
    }
};

QTEST_GUILESS_MAIN(TestPostgresClient)
#include "tst_postgresclient.moc"
