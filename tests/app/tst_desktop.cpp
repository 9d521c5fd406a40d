// The start of the desktop application in this process, offscreen: choosing and
// opening the database, the first start creating the embedded demo database
// when asked to,
// the rights look-up, the real login dialog and the launcher.

#include "app/apppaths.h"
#include "app/databaseopener.h"
#include "app/desktopapplication.h"
#include "app/firststartdialog.h"
#include "app/launcherwindow.h"
#include "app/logindialog.h"
#include "app/w_help.h"
#include "desktopdriver.h"
#include "database/demofactory.h"
#include "database/initdatabase.h"
#include "reports/widgets/reportcontrol.h"
#include "runtime/appglobals.h"
#include "runtime/settings.h"
#include "runtime/transaction.h"
#include "runtime/widgets/messageboxservice.h"
#include "runtime/widgets/window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSettings>
#include <QSqlQuery>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using wip::DesktopApplication;
using wip::MessageBoxService;
using wip::test::saveScreenshot;
using wip::test::typeLogin;
using wip::test::whenLoginShows;

namespace {

// A stand-in window class for the launcher to open.
class FakeMaterials : public wip::Window
{
public:
    FakeMaterials() { setWindowTitle(QStringLiteral("在做资料 (物料)")); }
};

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_startFolder;

    wip::CommandLine::Options options(const QString &database = {}, const QString &user = {})
    {
        wip::CommandLine::Options o;
        o.database = database;
        o.user = user;
        return o;
    }

    QString lastMessage() const
    {
        const auto shown = MessageBoxService::shown();
        return shown.isEmpty() ? QString() : shown.last().text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        wip::test::useHome(m_home);
        m_startFolder = QDir::currentPath();
    }

    void cleanup()
    {
        wip::Transaction::sqlca().disconnect();
        MessageBoxService::clear();
        QDir::setCurrent(m_startFolder);
    }

    void refusesWhatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("inMessage");
        const QString missing = m_home.filePath("missing.db");
        QTest::newRow("missing file") << missing << missing;
        QTest::newRow("unsupported URL") << "oracle://u@h/db" << "oracle://u@h/db";
        QTest::newRow("relative missing file") << "no-such.db" << QDir::current().absoluteFilePath("no-such.db");
    }

    void refusesWhatCannotBeOpened()
    {
        QFETCH(QString, database);
        QFETCH(QString, inMessage);
        DesktopApplication app(options(database));
        QVERIFY(!app.prepare());
        QCOMPARE(MessageBoxService::shown().size(), 1);
        QVERIFY2(lastMessage().contains(inMessage), qPrintable(lastMessage()));
        QVERIFY(!wip::Transaction::sqlca().isConnected());
        QVERIFY(!QFileInfo::exists(m_home.filePath("missing.db")));
    }

    void refusesDatabaseOfAnotherApplication()
    {
        const QString file = m_home.filePath("other.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("create table ledger (id integer primary key)"));
        }
        QSqlDatabase::removeDatabase("other");
        DesktopApplication app(options("sqlite:" + file));
        QVERIFY(!app.prepare());
        QVERIFY2(lastMessage().contains("not a Wip database"), qPrintable(lastMessage()));
        QVERIFY(lastMessage().contains("init-db"));
        QVERIFY(!wip::Transaction::sqlca().isConnected());
    }

    void firstStartCreatesDemoDatabaseWithRights()
    {
        const QString dataFolder = m_home.filePath("data/Wip/wip");
        QCOMPARE(wip::AppPaths::dataFolder(), dataFolder);
        QVERIFY(!QFileInfo::exists(dataFolder + "/wip.sqlite"));

        // The first start asks; the demo is the answer here.
        DesktopApplication app(options());
        wip::test::whenShows<wip::FirstStartDialog>([](wip::FirstStartDialog &d) { wip::test::press(d, "cb_demo"); });
        QVERIFY2(app.prepare(), qPrintable(lastMessage()));
        QVERIFY(app.createdDatabase());
        QCOMPARE(app.connection().database, dataFolder + "/wip.sqlite");
        QCOMPARE(wip::applicationConnection().database, dataFolder + "/wip.sqlite");
        QVERIFY(wip::Transaction::sqlca().isConnected());
        // The working folder is the data folder, where the fallback picture lies.
        QCOMPARE(QDir::currentPath(), dataFolder);
        QVERIFY(QFileInfo::exists("ZAN.BMP"));
        QVERIFY(!QDir(dataFolder + "/pictures").entryList({"*.bmp"}, QDir::Files).isEmpty());
        QVERIFY2(MessageBoxService::shown().isEmpty(), qPrintable(lastMessage()));

        // qxpd answers from the rights table for each demo user.
        for (const auto &u : wip::DemoFactory::demoUsers()) {
            const QString rights = wip::qxpd(u.code, "M05", "H06");
            if (u.rights.isEmpty())
                QVERIFY2(rights.isNull(), qPrintable(u.code));
            else
                QCOMPARE(rights, u.rights);
            QVERIFY(wip::qxpd(u.code, "M05", "H07").isNull());
        }
        QVERIFY(wip::qxpd("NOBODY", "M05", "H06").isNull());
        QVERIFY(wip::qxpd("ADMIN' or '1'='1", "M05", "H06").isNull());

        // The second start finds the database and leaves it as it is.
        wip::Transaction::sqlca().disconnect();
        DesktopApplication again(options());
        QVERIFY(again.prepare());
        QVERIFY(!again.createdDatabase());
    }

    // A first start that did not finish leaves the file empty or without tables
    // (SQLite undoes the unfinished work): the next start takes it as new.
    void firstStartTakesAFileWithoutTablesAsNew()
    {
        const QString file = m_home.filePath("data/Wip/wip/wip.sqlite");
        for (const bool header : {false, true}) {
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(file + QLatin1String(suffix));
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
            if (header) {
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "header");
                    db.setDatabaseName(file);
                    QVERIFY(db.open() && QSqlQuery(db).exec("pragma user_version = 3"));
                }
                QSqlDatabase::removeDatabase("header");
            }
            DesktopApplication app(options());
            // The demo again: the tests after this one log in as its users.
            wip::test::whenShows<wip::FirstStartDialog>([](wip::FirstStartDialog &d) { wip::test::press(d, "cb_demo"); });
            QVERIFY2(app.prepare(), qPrintable(lastMessage()));
            QVERIFY(app.createdDatabase());
            QVERIFY(wip::Transaction::sqlca().database().tables().contains("wip_schema"));
            wip::Transaction::sqlca().disconnect();
        }
    }

    void commandLineOverridesTheSettings()
    {
        const QString file = m_home.filePath("settings.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "init");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(wip::initDatabase(db).ok);
        }
        QSqlDatabase::removeDatabase("init");
        {
            wip::Settings s;
            QVERIFY(s.setDatabaseUrl("sqlite:" + file));
        }
        DesktopApplication fromSettings(options());
        QVERIFY2(fromSettings.prepare(), qPrintable(lastMessage()));
        QCOMPARE(fromSettings.connection().database, file);
        wip::Transaction::sqlca().disconnect();

        const QString other = wip::AppPaths::defaultDatabaseFile();
        DesktopApplication fromOption(options("sqlite:" + other));
        QVERIFY(fromOption.prepare());
        QCOMPARE(fromOption.connection().database, other);
        QCOMPARE(wip::Settings().databaseUrl(), "sqlite:" + file);   // the option is not stored
        QSettings(wip::Settings().fileName(), QSettings::IniFormat).remove("database/url");
        QVERIFY(wip::Settings().databaseUrl().isEmpty());
    }

    void missingPictureFolderIsToldButNotFatal()
    {
        const QString folder = m_home.filePath("no-pictures-here");
        wip::Settings().setDriveFolder('P', folder);
        DesktopApplication app(options());
        const bool prepared = app.prepare();
        wip::Settings().setDriveFolder('P', QString());
        QVERIFY(prepared);
        QVERIFY(wip::Transaction::sqlca().isConnected());
        QCOMPARE(MessageBoxService::shown().size(), 1);
        QVERIFY2(lastMessage().contains(QDir::toNativeSeparators(folder)), qPrintable(lastMessage()));
        QVERIFY(lastMessage().contains("P:"));
    }

    void loginWithWrongThenRightPassword()
    {
        wip::Settings().setLastUserCode("PLAN");
        DesktopApplication app(options());
        QVERIFY(app.prepare());

        QString preset;
        whenLoginShows([&](wip::LoginDialog &d) {
            preset = d.findChild<QLineEdit *>("sle_user")->text();
            saveScreenshot(d, "login.png");
            typeLogin(d, "PLAN", "wrong-2004");
            QVERIFY(d.isVisible());
            // The failure is on file at once: killing the application keeps it.
            QCOMPARE(wip::Settings().loginFailures(), 1);
            typeLogin(d, "PLAN", "plan-2004");
        });
        QVERIFY(app.login());
        QCOMPARE(wip::Settings().loginFailures(), 0);
        QCOMPARE(preset, QStringLiteral("PLAN"));
        QCOMPARE(wip::user_code(), QStringLiteral("PLAN"));
        QCOMPARE(MessageBoxService::shown().size(), 1);
        QCOMPARE(MessageBoxService::shown().first().text, wip::LoginDialog::refusedText());
        QCOMPARE(wip::Settings().lastUserCode(), QStringLiteral("PLAN"));
    }

    // "plan" is the planner: the code is matched in any case, and the rights are
    // read for the code as the users table spells it.
    void loginByCodeInAnotherCase()
    {
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        whenLoginShows([](wip::LoginDialog &d) { typeLogin(d, " plan ", "plan-2004"); });
        QVERIFY(app.login());
        QCOMPARE(wip::user_code(), QStringLiteral("PLAN"));
        QCOMPARE(wip::qxpd(wip::user_code(), "M05", "H06"), QStringLiteral("X02B"));
        QCOMPARE(wip::Settings().lastUserCode(), QStringLiteral("PLAN"));
        QVERIFY2(MessageBoxService::shown().isEmpty(), qPrintable(lastMessage()));
    }

    // Quitting after a run of wrong passwords does not buy more guesses: the next
    // start waits for what is left of the last wait.
    void failedLoginsOutliveARestart()
    {
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        // Written after the start-up, which may take seconds on a first run.
        wip::Settings().setLoginFailures(9, QDateTime::currentDateTimeUtc());   // a 16 s wait
        bool waiting = false;
        bool okEnabled = true;
        whenLoginShows([&](wip::LoginDialog &d) {
            waiting = d.waiting();
            okEnabled = d.findChild<QPushButton *>("cb_ok")->isEnabled();
            saveScreenshot(d, "login-waiting.png");
            typeLogin(d, "PLAN", "plan-2004");      // held back: not even checked
            QVERIFY(d.isVisible());
            QTest::keyClick(d.findChild<QLineEdit *>("sle_password"), Qt::Key_Escape);
        });
        QVERIFY(!app.login());
        QVERIFY(waiting);
        QVERIFY(!okEnabled);
        QCOMPARE(wip::Settings().loginFailures(), 9);
        wip::Settings().setLoginFailures(0, {});
        QCOMPARE(wip::Settings().loginFailures(), 0);
    }

    void userOptionPresetsAndCancelEnds()
    {
        DesktopApplication app(options({}, "CLERK"));
        QVERIFY(app.prepare());
        QString preset;
        whenLoginShows([&](wip::LoginDialog &d) {
            preset = d.userCode();
            QTest::keyClick(d.findChild<QLineEdit *>("sle_password"), Qt::Key_Escape);
        });
        QVERIFY(!app.login());
        QCOMPARE(preset, QStringLiteral("CLERK"));
        QCOMPARE(wip::Settings().lastUserCode(), QStringLiteral("PLAN"));
    }

    void launcherEnablesRegisteredWindowsAndOpensThem()
    {
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        wip::user_code() = "ADMIN";
        wip::LauncherWindow &launcher = app.showLauncher();
        QVERIFY(QTest::qWaitForWindowExposed(&launcher));
        QCOMPARE(launcher.windowTitle(), QStringLiteral("Wip"));

        // Every entry of the build's registered window classes is enabled, the others not.
        for (const auto &entry : wip::LauncherWindow::entries()) {
            QAction *action = launcher.entryAction(entry.className);
            QVERIFY(action);
            QCOMPARE(action->text(), entry.caption);
            QCOMPARE(action->isEnabled(), wip::Window::isRegistered(entry.className));
        }

        const QString status = launcher.findChild<QLabel *>("st_database")->text();
        QVERIFY2(status.contains(wip::AppPaths::defaultDatabaseFile()), qPrintable(status));
        QVERIFY(launcher.findChild<QLabel *>("st_user")->text().contains("ADMIN"));
        // As wide as the buttons of every window, where the screen has room for them.
        const auto *toolbar = launcher.findChild<QToolBar *>("tb_windows");
        const int room = launcher.screen()->availableGeometry().width();
        QVERIFY2(launcher.width() >= qMin(toolbar->sizeHint().width(), room) && launcher.width() <= room,
                 qPrintable(QStringLiteral("%1 of %2, the buttons %3")
                                .arg(launcher.width()).arg(room).arg(toolbar->sizeHint().width())));
        saveScreenshot(launcher, "launcher.png");

        // A class registered later is enabled by a refresh, and its entry opens it by name.
        wip::Window::registerClass<FakeMaterials>("w_wipmat");
        launcher.refreshEntries();
        QVERIFY(launcher.entryAction("w_wipmat")->isEnabled());
        launcher.entryAction("w_wipmat")->trigger();
        QTRY_VERIFY(dynamic_cast<FakeMaterials *>(wip::Window::findLatest("w_wipmat")) != nullptr);
        QVERIFY(MessageBoxService::shown().isEmpty());

        // Closing the main window (File > Exit) closes the windows opened from it.
        launcher.findChild<QAction *>("m_exit")->trigger();
        QTRY_VERIFY(wip::Window::findLatest("w_wipmat") == nullptr);
        QVERIFY(!launcher.isVisible());
    }

    void everyRegisteredEntryOpensItsWindow()
    {
        // The windows of the build, opened from the launcher on the demo database.
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        wip::LauncherWindow &launcher = app.showLauncher();
        for (const auto &entry : wip::LauncherWindow::entries()) {
            if (!wip::Window::isRegistered(entry.className))
                continue;
            launcher.entryAction(entry.className)->trigger();
            QTRY_VERIFY2(wip::Window::findLatest(entry.className) != nullptr, qPrintable(entry.className));
            wip::Window *window = wip::Window::findLatest(entry.className);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTest::qWait(50);   // its open event runs queued
            saveScreenshot(*window, entry.className + ".png");
            window->Close();
            QTRY_VERIFY(wip::Window::findLatest(entry.className) == nullptr);
        }
        QVERIFY2(MessageBoxService::shown().isEmpty(), qPrintable(lastMessage()));
    }

    // The launcher speaks of windows by what they are for, lists the open ones
    // with their shortcuts, opens the guide at the part about the window in which
    // F1 was pressed, and each window comes back where it was left.
    void launcherListsOpenWindowsAndOpensTheGuide()
    {
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        wip::LauncherWindow &launcher = app.showLauncher();
        if (!wip::Window::isRegistered("w_wip_today") || !wip::Window::isRegistered("w_wipmat"))
            QSKIP("this build has not both windows");
        for (const auto &entry : wip::LauncherWindow::entries()) {
            QAction *action = launcher.entryAction(entry.className);
            QCOMPARE(action->statusTip(), entry.hint);
            QCOMPARE(action->toolTip(), entry.hint);
            QVERIFY2(!action->statusTip().contains(entry.className), qPrintable(entry.className));
            QVERIFY2(!action->icon().isNull(), qPrintable(entry.className));
        }
        QCOMPARE(launcher.entryAction("w_wip_mattran")->statusTip(), QStringLiteral("产量统计报表: 部门过货统计"));

        launcher.entryAction("w_wipmat")->trigger();
        launcher.entryAction("w_wip_today")->trigger();
        QTRY_VERIFY(wip::Window::findLatest("w_wip_today") && wip::Window::findLatest("w_wipmat"));
        wip::Window *today = wip::Window::findLatest("w_wip_today");
        wip::Window *materials = wip::Window::findLatest("w_wipmat");
        launcher.refreshWindowList();
        const QStringList expected{QStringLiteral("&1 在做资料 (部门)"), QStringLiteral("&2 在做资料 (物料)")};
        for (int i = 0; i < expected.size(); ++i) {
            auto *slot = launcher.findChild<QAction *>(QStringLiteral("m_window_%1").arg(i + 1));
            QVERIFY(slot && slot->isVisible());
            QCOMPARE(slot->text(), expected.at(i));
            QCOMPARE(slot->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        }
        QVERIFY(!launcher.findChild<QAction *>(QStringLiteral("m_window_3"))->isVisible());

        // Ctrl+1 in the materials window brings the day's output to the front.
        materials->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(materials));
        QTest::keyClick(materials, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::activeWindow(), today);

        // F1 there opens the guide at the part about that window.
        materials->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(materials));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QTRY_VERIFY(wip::Window::findLatest("w_help") != nullptr);
        auto *help = qobject_cast<wip::w_help *>(wip::Window::findLatest("w_help"));
        QVERIFY(help);
        QTRY_VERIFY(help->browser()->textCursor().block().text().contains(QStringLiteral("在做资料 (物料)")));
        QVERIFY(help->browser()->verticalScrollBar()->value() > 0);
        QVERIFY(help->browser()->document()->toPlainText().contains(QStringLiteral("更新&7")));
        saveScreenshot(*help, "w_help.png");

        // A window comes back where it was left, after a restart too (the settings file).
        materials->setGeometry(QRect(60, 70, 640, 420));
        const QRect left = materials->geometry();
        materials->Close();
        QTRY_VERIFY(wip::Window::findLatest("w_wipmat") == nullptr);
        launcher.entryAction("w_wipmat")->trigger();
        QTRY_VERIFY(wip::Window::findLatest("w_wipmat") != nullptr);
        QCOMPARE(wip::Window::findLatest("w_wipmat")->geometry(), left);
        QVERIFY(!wip::Settings().windowGeometry("w_wipmat").isEmpty());
        launcher.findChild<QAction *>("m_exit")->trigger();
        QTRY_VERIFY(wip::Window::findLatest("w_wipmat") == nullptr);
    }

    void toolsClickTheHiddenSettingMethodButtons()
    {
        if (!wip::Window::isRegistered(QStringLiteral("w_wip_detail")))
            QSKIP("this build has no WIP detail window");
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        wip::LauncherWindow &launcher = app.showLauncher();
        const auto &tools = wip::LauncherWindow::tools();
        QCOMPARE(tools.size(), 2);
        QAction *list = launcher.entryAction(wip::LauncherWindow::toolTarget(tools[0]));
        QVERIFY(list && list->isEnabled());
        list->trigger();
        QTRY_VERIFY(wip::Window::findLatest(QStringLiteral("w_wip_detail")) != nullptr);
        wip::Window *window = wip::Window::findLatest(QStringLiteral("w_wip_detail"));
        // The setting methods by worker are shown although their button stays hidden.
        auto *dw = window->findChild<wip::reports::ReportControl *>(QStringLiteral("dw_wip_detail"));
        QVERIFY(dw);
        QTRY_COMPARE(dw->dataobject(), QStringLiteral("d_wip_waycode"));
        QVERIFY(dw->RowCount() > 0);
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("cb_1"))->isVisible());
        window->Close();
        QTRY_VERIFY(wip::Window::findLatest(QStringLiteral("w_wip_detail")) == nullptr);
        QVERIFY2(MessageBoxService::shown().isEmpty(), qPrintable(lastMessage()));
    }

    void launcherTellsWhenAWindowCannotOpen()
    {
        DesktopApplication app(options());
        QVERIFY(app.prepare());
        wip::LauncherWindow &launcher = app.showLauncher();
        // An entry forced on for a class nobody registered: a message, no crash.
        const QString name = "w_no_such_window";
        QVERIFY(!wip::Window::isRegistered(name));
        auto *action = launcher.entryAction("w_scprogress");
        QVERIFY(action);
        action->setObjectName(name);
        action->setEnabled(true);
        action->trigger();
        QCOMPARE(MessageBoxService::shown().size(), 1);
        QVERIFY2(lastMessage().contains(name), qPrintable(lastMessage()));
    }

    void statusBarHidesThePassword()
    {
        auto s = wip::ConnectionSettings::fromUrl("postgresql://clerk:s3cret@db.factory:5432/wip");
        QVERIFY(s);
        const QString shown = wip::DatabaseOpener::displayUrl(*s);
        QVERIFY(!shown.contains("s3cret"));
        QVERIFY(shown.contains("db.factory"));
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
