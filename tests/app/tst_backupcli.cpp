// wip backup, wip restore and wip check run as the factory's administrator
// runs them, on SQLite and PostgreSQL: a backup restored into an empty
// database and checked; a full disk, the database itself as the output, a
// database with tables to restore into, each refused with why and exit code
// 1; a finding printed as its line with exit code 1; a password of the URL
// never in what the commands say.

#include "wipprocess.h"
#include "database/schema.h"
#include "testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace wip;
using namespace wip::test;

namespace {

using Run = wip::test::WipRun;
using wip::test::describe;

} // namespace

class tst_BackupCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    Run wip(const QStringList &args) const
    {
        wip::test::WipOptions o;
        o.workingDirectory = m_home.path();
        o.timeoutMs = 240000;
        return wip::test::runWip(QStringLiteral(WIP_BINARY), m_home.path(), args, o);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void backupRestoreAndCheck_data() { addEngineRows(); }
    void backupRestoreAndCheck()
    {
        WIP_TEST_DATABASE(db);
        QVERIFY(db.insert("sconh", {{"scno", "KC1"}, {"cust_no", "QOR"}}));
        QVERIFY(db.insert("proch", {{"scno", "KC1"}, {"gongxu_code", "04-执模"}, {"qty", 4}}));
        const QString file = m_home.filePath(QStringLiteral("factory-%1.backup").arg(engine));
        // Nobody has the database open: SQLite keeps nothing beside its file then.
        db.tr().disconnect();
        const Run backup = wip({"backup", "--database", db.url(), "--output", file});
        QVERIFY2(backup.exitCode == 0, qPrintable(describe(backup)));
        QVERIFY2(backup.out.startsWith(QStringLiteral("Backed up %1 into %2 (").arg(db.settings().toUrl(false), file)),
                 qPrintable(describe(backup)));

        TestDatabase target(db.engine(), false);
        QVERIFY(target.isValid());
        target.tr().disconnect();
        const Run restore = wip({"restore", "--database", target.url(), file});
        QVERIFY2(restore.exitCode == 0, qPrintable(describe(restore)));
        QCOMPARE(restore.out.trimmed(), QStringLiteral("Restored %1 into %2: Wip schema version %3.")
                                            .arg(file, target.settings().toUrl(false))
                                            .arg(Schema::version));
        QVERIFY(target.tr().connect());
        QCOMPARE(target.scalar("select qty from proch where scno = 'KC1'").toInt(), 4);

        const Run check = wip({"check", "--database", target.url()});
        QVERIFY2(check.exitCode == 0 && check.out.isEmpty(), qPrintable(describe(check)));
        QVERIFY2(check.err.contains("nothing found"), qPrintable(describe(check)));

        // A step of a contract that is not there: one line, exit code 1.
        QVERIFY(target.insert("proch", {{"scno", "KC404"}, {"gongxu_code", "04-执模"}, {"qty", 1}}));
        const Run found = wip({"check", "--database", target.url(), "--days", "3"});
        QCOMPARE(found.exitCode, 1);
        QCOMPARE(found.out, "unknown-contract: proch: 1 row names contract KC404, which the sales contracts (sconh) do "
                            "not hold\n");
        QVERIFY2(found.err.contains(": 1 finding."), qPrintable(describe(found)));

        // Never into a database that holds tables, which is named.
        const Run again = wip({"restore", "--database", target.url(), file});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("The database %1 holds tables (").arg(target.settings().toUrl(false))),
                 qPrintable(describe(again)));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::newRow("a full disk") << QStringList{"backup", "--database", "@db", "--output", "/dev/full"}
                                     << "/dev/full cannot be written: the disk is full.";
        QTest::newRow("over the database") << QStringList{"backup", "--database", "@db", "--output", "@db"}
                                           << "is the database itself; the backup is not written over it";
        QTest::newRow("into a missing folder")
            << QStringList{"backup", "--database", "@db", "--output", "@home/none/x.backup"} << "does not exist";
        QTest::newRow("of no database") << QStringList{"backup", "--database", "@home/none.sqlite", "--output", "@home/x"}
                                        << "does not exist";
        QTest::newRow("from no backup") << QStringList{"restore", "--database", "@home/new.sqlite", "@home/none.backup"}
                                        << "does not exist";
        QTest::newRow("a server with a password")
            << QStringList{"backup", "--database", "postgresql://clerk:topsecret@127.0.0.1:1/wip", "--output", "@home/x"}
            << "127.0.0.1";
        QTest::newRow("check of a server with a password")
            << QStringList{"check", "--database", "postgresql://clerk:topsecret@127.0.0.1:1/wip"} << "127.0.0.1";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        TestDatabase db;
        QVERIFY(db.isValid());
        for (QString &a : args) {
            a.replace("@db", db.settings().database);
            a.replace("@home", m_home.path());
        }
        const Run r = wip(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(said), qPrintable(describe(r)));
        QVERIFY2(!QString(r.out + r.err).contains("topsecret"), qPrintable(describe(r)));
        QVERIFY(!QFile::exists(m_home.filePath("x")));
        QVERIFY(!QFile::exists(m_home.filePath("new.sqlite")));
    }
};

QTEST_GUILESS_MAIN(tst_BackupCli)
#include "tst_backupcli.moc"
