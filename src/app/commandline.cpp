#include "app/commandline.h"

#include "app/buildinfo.h"
#include "app/commandlinesupport.h"
#include "app/closedaycommandline.h"
#include "app/maintenancecommandline.h"
#include "database/demofactory.h"
#include "database/useradmin.h"
#include "runtime/values.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

namespace wip {

namespace {

using namespace commandline;

const QString kInitDb = QStringLiteral("init-db");
const QString kReport = QStringLiteral("report");
const QString kRecompute = QStringLiteral("recompute-day-wip");
const QString kTickets = QStringLiteral("tickets");
const QString kBadges = QStringLiteral("badges");
const QString kScan = QStringLiteral("scan");
const QString kDesk = QStringLiteral("desk");
const QStringList kDeskActions = {QStringLiteral("receive"), QStringLiteral("issue"), QStringLiteral("return"),
                                  QStringLiteral("pass"), QStringLiteral("cast"), QStringLiteral("reverse")};
const QString kUser = QStringLiteral("user");
const QStringList kUserActions = {QStringLiteral("add"), QStringLiteral("disable"), QStringLiteral("enable"),
                                  QStringLiteral("passwd"), QStringLiteral("grant"), QStringLiteral("list")};
const QString kImport = QStringLiteral("import");
const QString kExport = QStringLiteral("export");
const QString kBackup = QStringLiteral("backup");
const QString kRestore = QStringLiteral("restore");
const QString kCheck = QStringLiteral("check");
const QString kCloseDay = QStringLiteral("close-day");

QCommandLineOption databaseOption()
{
    return QCommandLineOption(QStringLiteral("database"),
                              QStringLiteral("Database: sqlite:PATH, a plain path, or "
                                             "postgresql://user:password@host:port/dbname."),
                              QStringLiteral("URL"));
}

// A user code given for an option or argument: refused when UserAdmin would refuse it.
bool checkAccount(const QString &code, const QString &what, CommandLine::Result *r)
{
    const QString why = UserAdmin::codeProblem(code);
    if (why.isEmpty())
        return true;
    *r = error(QStringLiteral("%1 \"%2\": %3").arg(what, code, why.section(QLatin1Char('\n'), 1)));
    return false;
}

CommandLine::Result parseTickets(QCommandLineParser &parser, const QStringList &arguments,
                                 const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Tickets;
    parser.setApplicationDescription(
        QStringLiteral("Prints the bag tickets of contracts into a PDF: one ticket per contract line, "
                       "four to an A4 page, or one per label with --label."));
    const QCommandLineOption scno(QStringLiteral("scno"), QStringLiteral("Contract number; repeat for more."),
                                  QStringLiteral("KCNO"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("PDF file (default tickets.pdf)."),
                                    QStringLiteral("FILE"), QStringLiteral("tickets.pdf"));
    const QCommandLineOption label(QStringLiteral("label"),
                                   QStringLiteral("One ticket per label of WIDTHxHEIGHT millimetres."),
                                   QStringLiteral("WIDTHxHEIGHT"));
    parser.addOptions({scno, output, label});
    if (!parseCommand(parser, arguments, help, database, kTickets, r))
        return r;
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("tickets takes contract numbers with --scno, not \"%1\".")
                         .arg(parser.positionalArguments().first()));
    for (const QString &value : parser.values(scno)) {
        if (!value.trimmed().isEmpty() && !r.options.scnos.contains(value.trimmed()))
            r.options.scnos << value.trimmed();
    }
    if (r.options.scnos.isEmpty())
        return error(QStringLiteral("tickets needs at least one --scno KCNO."));
    r.options.output = parser.value(output);
    r.options.label = parser.value(label).trimmed();
    return r;
}

// wip badges: the worker badges of the reference data as a PDF.
CommandLine::Result parseBadges(QCommandLineParser &parser, const QStringList &arguments,
                                const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Badges;
    parser.setApplicationDescription(
        QStringLiteral("Prints the badges of the active workers into a PDF, ten to an A4 page: name, department and "
                       "worker number, the number also as a Code 128 barcode for the scanners of the desks."));
    const QCommandLineOption dept(QStringLiteral("dept"),
                                  QStringLiteral("Only the workers of this department: a desk's caption (执模) or a "
                                                 "process code (04-执模); repeat for more."),
                                  QStringLiteral("CAPTION"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("PDF file to write."),
                                    QStringLiteral("FILE.pdf"));
    parser.addOptions({dept, output});
    if (!parseCommand(parser, arguments, help, database, kBadges, r))
        return r;
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("badges takes departments with --dept, not \"%1\".")
                         .arg(parser.positionalArguments().first()));
    for (const QString &value : parser.values(dept)) {
        if (value.trimmed().isEmpty())
            return error(QStringLiteral("--dept needs a department's caption or process code."));
        if (!r.options.departments.contains(value.trimmed()))
            r.options.departments << value.trimmed();
    }
    r.options.output = parser.value(output).trimmed();
    if (r.options.output.isEmpty())
        return error(QStringLiteral("badges needs --output FILE.pdf."));
    return r;
}

CommandLine::Result parseScan(QCommandLineParser &parser, const QStringList &arguments,
                              const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Scan;
    parser.setApplicationDescription(
        QStringLiteral("Records scanned bag tickets in the contracts' progress records, one transaction "
                       "per scan. The password comes from WIP_PASSWORD or is asked on the terminal. "
                       "Exits with 1 when any scan is refused."));
    parser.addPositionalArgument(QStringLiteral("CODE"), QStringLiteral("Ticket codes, as scanned."),
                                 QStringLiteral("CODE..."));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code."), QStringLiteral("CODE"));
    const QCommandLineOption dept(QStringLiteral("dept"), QStringLiteral("Department caption, e.g. 倒模."),
                                  QStringLiteral("CAPTION"));
    const QCommandLineOption action(QStringLiteral("action"),
                                    QStringLiteral("out (transferred out) or in (received, 唧蜡 only)."),
                                    QStringLiteral("out|in"));
    const QCommandLineOption again(QStringLiteral("again"),
                                   QStringLiteral("Record a ticket already scanned for this department and action."));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Not accepted: use WIP_PASSWORD."),
                                      QStringLiteral("PASSWORD"));
    parser.addOptions({user, dept, action, again, password});
    if (!parseCommand(parser, arguments, help, database, kScan, r))
        return r;
    if (parser.isSet(password))
        return error(QStringLiteral("scan takes no password on the command line, where others can read it; "
                                    "set WIP_PASSWORD or type it when asked."));
    r.options.user = parser.value(user).trimmed();
    r.options.department = parser.value(dept).trimmed();
    r.options.action = parser.value(action).trimmed().toLower();
    r.options.again = parser.isSet(again);
    r.options.codes = parser.positionalArguments();
    if (r.options.user.isEmpty())
        return error(QStringLiteral("scan needs --user CODE."));
    if (r.options.department.isEmpty())
        return error(QStringLiteral("scan needs --dept CAPTION (唧蜡, 倒模, 执模, 镶石, 执边, 打磨, 电金, 石仓)."));
    if (r.options.action != QLatin1String("out") && r.options.action != QLatin1String("in"))
        return error(QStringLiteral("scan needs --action out or --action in."));
    if (r.options.codes.isEmpty())
        return error(QStringLiteral("scan needs at least one ticket code."));
    return r;
}

// The options of wip desk beyond those every command has.
struct DeskOptions
{
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("User code."), QStringLiteral("CODE")};
    QCommandLineOption dept{QStringLiteral("dept"), QStringLiteral("The desk's department: 唧蜡, 倒模, 执模, 镶石, 执边, "
                                                                    "打磨, 电金 or 出货."),
                            QStringLiteral("CAPTION")};
    QCommandLineOption action{QStringLiteral("action"),
                              QStringLiteral("receive, issue (to --worker), return (from the worker), pass (to the "
                                             "next department), cast (at 倒模: one tree for the bags CODE=G, the "
                                             "grams cast for each) or reverse (the bag's last receive, issue, "
                                             "return, pass or cast at this department undone, with --reason; the "
                                             "supervisor right)."),
                              QStringLiteral("ACTION")};
    QCommandLineOption worker{QStringLiteral("worker"),
                              QStringLiteral("Worker number (issue; return: checked against the holder); with pass "
                                             "--outside the outside workshop."),
                              QStringLiteral("N")};
    QCommandLineOption pieces{QStringLiteral("pieces"),
                              QStringLiteral("Pieces; default: what the desk holds, what the worker holds (return: "
                                             "those finished), what was sent."),
                              QStringLiteral("N")};
    QCommandLineOption weight{QStringLiteral("weight"),
                              QStringLiteral("Grams weighed (at most three decimals); cast: the metal weighed out for "
                                             "the tree."),
                              QStringLiteral("G")};
    QCommandLineOption returned{QStringLiteral("returned"),
                                QStringLiteral("return: grams of filings and sweepings returned; cast: grams back from "
                                               "the tree (button, sprues)."),
                                QStringLiteral("G")};
    QCommandLineOption stones{QStringLiteral("stones"),
                              QStringLiteral("return at 镶石: stones set per setting method, METHOD=N or "
                                             "METHOD/STONE=N, comma-separated; default: the style's stones × pieces "
                                             "finished."),
                              QStringLiteral("LIST")};
    QCommandLineOption broken{QStringLiteral("broken"),
                              QStringLiteral("return at 镶石: stones broken or lost, STONE=N, comma-separated."),
                              QStringLiteral("LIST")};
    QCommandLineOption unfinished{QStringLiteral("unfinished-weight"),
                                  QStringLiteral("return: the pieces not finished come back to the desk weighing G "
                                                 "(otherwise they stay with the worker)."),
                                  QStringLiteral("G")};
    QCommandLineOption outside{QStringLiteral("outside"), QStringLiteral("pass: out for outside work, not to the next "
                                                                         "department.")};
    QCommandLineOption confirm{QStringLiteral("confirm"),
                               QStringLiteral("receive: a weight off what was sent is meant; return: a gain is "
                                              "confirmed by the user, who must hold the supervisor right.")};
    QCommandLineOption reason{QStringLiteral("reason"),
                              QStringLiteral("reverse: why the last action is undone (kept in the audit trail)."),
                              QStringLiteral("TEXT")};
    QCommandLineOption password{QStringLiteral("password"), QStringLiteral("Not accepted: use WIP_PASSWORD."),
                                QStringLiteral("PASSWORD")};
};

// "A=1,B/C=2" given once or more: the pairs in order; false when an item is not
// NAME=VALUE with both sides there.
bool pairsOf(const QStringList &items, QList<QPair<QString, QString>> *pairs)
{
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = item.left(eq).trimmed(), value = item.mid(eq + 1).trimmed();
        if (eq < 0 || name.isEmpty() || value.isEmpty())
            return false;
        pairs->append({name, value});
    }
    return true;
}

QStringList listItems(const QStringList &values)
{
    QStringList items;
    for (const QString &v : values)
        items += v.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return items;
}

// What wip desk needs beyond its options, once they are read.
CommandLine::Result checkDesk(CommandLine::Result r, const QStringList &stones, const QStringList &broken)
{
    CommandLine::Options &d = r.options;
    if (d.user.isEmpty())
        return error(QStringLiteral("desk needs --user CODE."));
    if (d.department.isEmpty())
        return error(QStringLiteral("desk needs --dept CAPTION (唧蜡, 倒模, 执模, 镶石, 执边, 打磨, 电金, 出货)."));
    if (!kDeskActions.contains(d.action))
        return error(QStringLiteral("desk needs --action receive, issue, return, pass, cast or reverse."));
    if (d.action == QLatin1String("reverse")) {
        if (d.reason.trimmed().isEmpty())
            return error(QStringLiteral("desk --action reverse needs --reason TEXT, why the action is undone."));
        if (d.codes.size() != 1)
            return error(QStringLiteral("desk needs one ticket code."));
        return r;
    }
    if (d.weight.isEmpty())
        return error(QStringLiteral("desk needs --weight G, the grams weighed."));
    if ((!stones.isEmpty() || !broken.isEmpty()) && d.action != QLatin1String("return"))
        return error(QStringLiteral("desk takes --stones and --broken with --action return only."));
    if (!pairsOf(listItems(stones), &d.stones))
        return error(QStringLiteral("desk --stones takes METHOD=N or METHOD/STONE=N, comma-separated."));
    if (!pairsOf(listItems(broken), &d.broken))
        return error(QStringLiteral("desk --broken takes STONE=N, comma-separated."));
    if (d.action == QLatin1String("cast")) {
        if (d.codes.isEmpty() || !pairsOf(d.codes, &d.castBags))
            return error(QStringLiteral("desk --action cast needs CODE=G for each bag of the tree, the grams cast "
                                        "for it."));
        return r;
    }
    if (d.codes.size() != 1)
        return error(QStringLiteral("desk needs one ticket code."));
    return r;
}

// wip desk: one action of a department's desk on one bag, or a casting batch.
CommandLine::Result parseDesk(QCommandLineParser &parser, const QStringList &arguments,
                              const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Desk;
    parser.setApplicationDescription(
        QStringLiteral("One action of a department's desk on one bag: receive it, issue it to a worker, take it back "
                       "from the worker (at 镶石 with its stones) or pass it on, with its pieces and grams, in one "
                       "transaction; or at 倒模 one casting batch, a tree for several bags. The password "
                       "comes from WIP_PASSWORD or is asked on the terminal. Exits with 1 when the action is refused."));
    parser.addPositionalArgument(QStringLiteral("CODE"),
                                 QStringLiteral("The bag ticket, as scanned; cast: CODE=G for each bag of the tree."));
    const DeskOptions o;
    parser.addOptions({o.user, o.dept, o.action, o.worker, o.pieces, o.weight, o.returned, o.unfinished, o.outside,
                       o.confirm, o.stones, o.broken, o.reason, o.password});
    if (!parseCommand(parser, arguments, help, database, kDesk, r))
        return r;
    if (parser.isSet(o.password))
        return error(QStringLiteral("desk takes no password on the command line, where others can read it; "
                                    "set WIP_PASSWORD or type it when asked."));
    CommandLine::Options &d = r.options;
    d.user = parser.value(o.user).trimmed();
    d.department = parser.value(o.dept).trimmed();
    d.action = parser.value(o.action).trimmed().toLower();
    d.worker = parser.value(o.worker).trimmed();
    d.pieces = parser.value(o.pieces).trimmed();
    d.weight = parser.value(o.weight).trimmed();
    d.returned = parser.value(o.returned).trimmed();
    d.unfinishedWeight = parser.value(o.unfinished).trimmed();
    d.outside = parser.isSet(o.outside);
    d.confirm = parser.isSet(o.confirm);
    d.reason = parser.value(o.reason).trimmed();
    d.codes = parser.positionalArguments();
    return checkDesk(r, parser.values(o.stones), parser.values(o.broken));
}

// wip user ACTION: the server administrator's changes of users and rights.
CommandLine::Result parseUser(QCommandLineParser &parser, const QStringList &arguments,
                              const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::User;
    parser.setApplicationDescription(QStringLiteral(
        "Users and rights, for the administrator of the database server:\n"
        "  add CODE [--name TEXT] [--rights LIST]  a user; the password is changed at the first login\n"
        "  disable CODE / enable CODE              a disabled user cannot log in or run commands\n"
        "  passwd CODE                             a new password, changed at the next login\n"
        "  grant CODE --rights LIST                exactly these rights\n"
        "  list                                    every user with its rights\n"
        "Passwords come from WIP_PASSWORD or are typed twice on the terminal. LIST: rights separated "
        "by commas, of add, edit, delete (销售合约), scan, refdata, import, users, supervisor; or all, or none. "
        "Every change is written to the audit trail."));
    parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("add, disable, enable, passwd, grant or list."));
    parser.addPositionalArgument(QStringLiteral("CODE"), QStringLiteral("The user's code."), QStringLiteral("[CODE]"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The user's name (add)."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption rights(QStringLiteral("rights"), QStringLiteral("Rights: add,edit,delete,scan,refdata,"
                                                                           "import,users,supervisor, all or none."),
                                    QStringLiteral("LIST"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Not accepted: use WIP_PASSWORD."),
                                      QStringLiteral("PASSWORD"));
    parser.addOptions({name, rights, password});
    if (!parseCommand(parser, arguments, help, database, kUser, r))
        return r;
    if (parser.isSet(password))
        return error(QStringLiteral("user takes no password on the command line, where others can read it; "
                                    "set WIP_PASSWORD or type it when asked."));
    const QStringList words = parser.positionalArguments();
    r.options.userAction = words.value(0).toLower();
    if (!kUserActions.contains(r.options.userAction))
        return error(QStringLiteral("user needs one of %1, not \"%2\".")
                         .arg(kUserActions.join(QStringLiteral(", ")), words.value(0)));
    const bool list = r.options.userAction == QLatin1String("list");
    if (words.size() != (list ? 1 : 2))
        return error(list ? QStringLiteral("user list takes no user code.")
                          : QStringLiteral("user %1 needs one user code.").arg(r.options.userAction));
    r.options.account = words.value(1).trimmed();
    if (!list && !checkAccount(r.options.account, QStringLiteral("The user code"), &r))
        return r;
    const bool takesRights = r.options.userAction == QLatin1String("add") || r.options.userAction == QLatin1String("grant");
    if (parser.isSet(rights) && !takesRights)
        return error(QStringLiteral("--rights belongs to user add and user grant."));
    if (r.options.userAction == QLatin1String("grant") && !parser.isSet(rights))
        return error(QStringLiteral("user grant needs --rights LIST (or --rights none)."));
    QString why;
    if (parser.isSet(rights) && !CommandLine::parseRights(parser.value(rights), &r.options.rights, &why))
        return error(why);
    if (parser.isSet(name) && r.options.userAction != QLatin1String("add"))
        return error(QStringLiteral("--name belongs to user add."));
    r.options.name = parser.value(name).trimmed();
    return r;
}

// The kinds of files import reads and export writes.
const QString kKinds = QStringLiteral("customers, metals, stones, settypes, arttypes, styles, workers or contracts");

QCommandLineOption kindOption()
{
    return QCommandLineOption(QStringLiteral("kind"), QStringLiteral("What the file holds: %1.").arg(kKinds),
                              QStringLiteral("KIND"));
}

CommandLine::Result parseImport(QCommandLineParser &parser, const QStringList &arguments,
                                const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Import;
    parser.setApplicationDescription(
        QStringLiteral("Imports the codes of a CSV file (UTF-8 or GB18030) or workbook (.xlsx, its first sheet), "
                       "headed by the captions wip export writes. The whole file is checked first: a file with "
                       "any problem writes nothing and lists every row, column and reason. Codes the database "
                       "has are updated with --update only. Needs the right 导入; the password comes from "
                       "WIP_PASSWORD or is asked on the terminal. Exits with 1 when the file is refused."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The .csv or .xlsx file."));
    const QCommandLineOption kind = kindOption();
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code."), QStringLiteral("CODE"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Check the file and say what it would add and update; write nothing."));
    const QCommandLineOption update(QStringLiteral("update"),
                                    QStringLiteral("Update the codes the database has already (else they are refused)."));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Not accepted: use WIP_PASSWORD."),
                                      QStringLiteral("PASSWORD"));
    parser.addOptions({kind, user, dryRun, update, password});
    if (!parseCommand(parser, arguments, help, database, kImport, r))
        return r;
    if (parser.isSet(password))
        return error(QStringLiteral("import takes no password on the command line, where others can read it; "
                                    "set WIP_PASSWORD or type it when asked."));
    r.options.kind = parser.value(kind).trimmed().toLower();
    r.options.user = parser.value(user).trimmed();
    r.options.dryRun = parser.isSet(dryRun);
    r.options.update = parser.isSet(update);
    const QStringList files = parser.positionalArguments();
    if (r.options.kind.isEmpty())
        return error(QStringLiteral("import needs --kind KIND: %1.").arg(kKinds));
    if (r.options.user.isEmpty())
        return error(QStringLiteral("import needs --user CODE."));
    if (files.size() != 1)
        return error(files.isEmpty() ? QStringLiteral("import needs the FILE to import.")
                                     : QStringLiteral("import takes one file; \"%1\" is one too many.").arg(files.at(1)));
    r.options.file = files.first();
    return r;
}

CommandLine::Result parseExport(QCommandLineParser &parser, const QStringList &arguments,
                                const QCommandLineOption &help, const QCommandLineOption &database)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Export;
    parser.setApplicationDescription(
        QStringLiteral("Writes every code of a kind into a CSV file (UTF-8) or workbook (.xlsx) under the captions "
                       "wip import reads, so that the file imports back unchanged, here or into another "
                       "factory's database."));
    const QCommandLineOption kind = kindOption();
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The file: NAME.csv or NAME.xlsx."),
                                    QStringLiteral("FILE"));
    parser.addOptions({kind, output});
    if (!parseCommand(parser, arguments, help, database, kExport, r))
        return r;
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("export takes no argument \"%1\"; name the file with --output.")
                         .arg(parser.positionalArguments().first()));
    r.options.kind = parser.value(kind).trimmed().toLower();
    r.options.output = parser.value(output).trimmed();
    if (r.options.kind.isEmpty())
        return error(QStringLiteral("export needs --kind KIND: %1.").arg(kKinds));
    const QString suffix = QFileInfo(r.options.output).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        return error(QStringLiteral("export needs --output FILE.csv or FILE.xlsx."));
    return r;
}

// wip init-db: the schema, and with --demo the demo factory.
CommandLine::Result parseInitDb(QCommandLineParser &parser, const QCommandLineOption &help,
                                const QCommandLineOption &database, const QStringList &arguments)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::InitDb;
    parser.setApplicationDescription(
        QStringLiteral("Creates the schema, the views, the department rows and the process and stock codes; "
                       "with --demo also the demo factory, with --admin the first administrator. Refuses a "
                       "database that holds tables of another application."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Also write the demo factory and its style pictures."));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("Multiplies the demo factory N times (1 to %1).").arg(DemoFactory::maxScale),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption admin(QStringLiteral("admin"),
                                   QStringLiteral("Also add the first administrator, with every right; the password "
                                                  "comes from WIP_PASSWORD or is typed twice."),
                                   QStringLiteral("CODE"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The administrator's name."),
                                  QStringLiteral("TEXT"));
    parser.addOption(demo);
    parser.addOption(scale);
    parser.addOption(admin);
    parser.addOption(name);
    QStringList args = arguments;
    args.removeAt(1);
    if (!runParser(parser, args, help, QStringLiteral("wip init-db"), r))
        return r;
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("init-db takes no argument \"%1\".")
                         .arg(parser.positionalArguments().first()));
    if (!requireDatabase(parser, database, kInitDb, r))
        return r;
    r.options.demo = parser.isSet(demo);
    bool ok = false;
    const int n = parser.value(scale).toInt(&ok);
    if (!ok || n < 1 || n > DemoFactory::maxScale)
        return error(QStringLiteral("--scale needs a whole number from 1 to %1 (each unit about 800 contracts "
                                    "and 10 000 steps), not \"%2\".")
                         .arg(DemoFactory::maxScale)
                         .arg(parser.value(scale)));
    if (parser.isSet(scale) && !r.options.demo)
        return error(QStringLiteral("--scale applies to the demo factory; give --demo too."));
    r.options.scale = n;
    r.options.admin = parser.value(admin).trimmed();
    r.options.name = parser.value(name).trimmed();
    if (parser.isSet(admin) && !checkAccount(r.options.admin, QStringLiteral("--admin"), &r))
        return r;
    for (const auto &u : DemoFactory::demoUsers()) {
        if (r.options.demo && u.code.compare(r.options.admin, Qt::CaseInsensitive) == 0)
            return error(QStringLiteral("%1 is a demo user; choose another code for --admin with --demo.")
                             .arg(r.options.admin));
    }
    if (parser.isSet(name) && !parser.isSet(admin))
        return error(QStringLiteral("--name is the administrator's; give --admin CODE too."));
    return r;
}

// wip report NAME: one report written as a file.
CommandLine::Result parseReport(QCommandLineParser &parser, const QCommandLineOption &help,
                                const QCommandLineOption &database, const QStringList &arguments)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::Report;
    parser.setApplicationDescription(
        QStringLiteral("Retrieves the report definition NAME and writes it as json "
                       "(default), csv, xlsx, pdf or psr. A list argument is given by "
                       "repeating --arg with the same name."));
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Report definition, e.g. d_wip_today44."));
    const QCommandLineOption arg(QStringLiteral("arg"),
                                 QStringLiteral("Retrieval argument NAME=VALUE; dates as YYYY-MM-DD."),
                                 QStringLiteral("NAME=VALUE"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("json, csv, xlsx, pdf or psr."),
                                    QStringLiteral("FORMAT"), QStringLiteral("json"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("File to write; json and csv go to standard output without it."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption title(QStringLiteral("title"),
                                   QStringLiteral("Heading text of the printed report (its t_head, else its title)."),
                                   QStringLiteral("TEXT"));
    parser.addOption(arg);
    parser.addOption(format);
    parser.addOption(output);
    parser.addOption(title);
    QStringList args = arguments;
    args.removeAt(1);
    if (!runParser(parser, args, help, QStringLiteral("wip report"), r))
        return r;
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty())
        return error(QStringLiteral("report needs the name of a report definition."));
    if (names.size() > 1)
        return error(QStringLiteral("report takes one definition name; \"%1\" is one too many.")
                         .arg(names.at(1)));
    if (!requireDatabase(parser, database, kReport, r))
        return r;
    r.options.reportName = names.first().trimmed();
    for (const QString &value : parser.values(arg)) {
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : value.left(eq).trimmed();
        if (name.isEmpty())
            return error(QStringLiteral("--arg needs NAME=VALUE, not \"%1\".").arg(value));
        r.options.arguments.append({name, value.mid(eq + 1)});
    }
    r.options.format = parser.value(format).trimmed().toLower();
    if (!CommandLine::reportFormats().contains(r.options.format))
        return error(QStringLiteral("Unknown format \"%1\"; use one of %2.")
                         .arg(parser.value(format), CommandLine::reportFormats().join(QStringLiteral(", "))));
    r.options.output = parser.value(output);
    r.options.title = parser.value(title).trimmed();
    const bool binary = r.options.format != QLatin1String("json")
        && r.options.format != QLatin1String("csv");
    if (binary && r.options.output.isEmpty())
        return error(QStringLiteral("The %1 format needs --output FILE.").arg(r.options.format));
    return r;
}

// wip recompute-day-wip: the daily output table for a date.
CommandLine::Result parseRecompute(QCommandLineParser &parser, const QCommandLineOption &help,
                                   const QCommandLineOption &database, const QStringList &arguments)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    r.options.command = CommandLine::Command::RecomputeDayWip;
    parser.setApplicationDescription(
        QStringLiteral("Recomputes the daily output table day_wip for a date."));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("The day, YYYY-MM-DD."),
                                  QStringLiteral("YYYY-MM-DD"));
    parser.addOption(date);
    QStringList args = arguments;
    args.removeAt(1);
    if (!runParser(parser, args, help, QStringLiteral("wip recompute-day-wip"), r))
        return r;
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("recompute-day-wip takes no argument \"%1\".")
                         .arg(parser.positionalArguments().first()));
    if (!requireDatabase(parser, database, kRecompute, r))
        return r;
    const QString day = parser.value(date).trimmed();
    const std::optional<QDate> parsed = values::parseDateWithoutTime(day);
    if (!parsed)
        return error(day.isEmpty() ? QStringLiteral("recompute-day-wip needs --date YYYY-MM-DD.")
                                   : QStringLiteral("\"%1\" is not a date YYYY-MM-DD.").arg(day));
    // The recomputation takes the month from the text's first eight characters.
    r.options.date = values::dateText(*parsed);
    return r;
}

// No command: the desktop application (or its help or version).
CommandLine::Result parseDesktop(QCommandLineParser &parser, const QCommandLineOption &help,
                                 const QCommandLineOption &database, const QStringList &arguments)
{
    CommandLine::Result r;
    r.outcome = CommandLine::Outcome::Run;
    parser.setApplicationDescription(
        QStringLiteral("Wip, work in process and order progress of the factory.\n\n"
                       "Commands:\n"
                       "  %1 init-db --database URL [--demo] [--scale N] [--admin CODE [--name TEXT]]\n"
                       "  %1 report NAME --database URL [--arg NAME=VALUE]... "
                       "[--format json|csv|xlsx|pdf|psr] [--output FILE] [--title TEXT]\n"
                       "  %1 recompute-day-wip --database URL --date YYYY-MM-DD\n"
                       "  %1 tickets --database URL --scno KCNO... [--label WxH] [--output FILE.pdf]\n"
                       "  %1 badges --database URL [--dept CAPTION]... --output FILE.pdf\n"
                       "  %1 scan --database URL --user CODE --dept CAPTION --action out|in CODE...\n"
                       "  %1 desk --database URL --user CODE --dept CAPTION --action receive|issue|return|pass "
                       "[--worker N] [--pieces N] --weight G [--returned G] [--stones LIST] [--broken LIST] CODE\n"
                       "  %1 desk --database URL --user CODE --dept 倒模 --action cast --weight G [--returned G] "
                       "CODE=G...\n"
                       "  %1 user add|disable|enable|passwd|grant|list --database URL [CODE] [--name TEXT] "
                       "[--rights LIST]\n"
                       "  %1 import --database URL --user CODE --kind KIND FILE [--dry-run] [--update]\n"
                       "  %1 export --database URL --kind KIND --output FILE.csv|xlsx\n"
                       "  %1 backup --database URL --output FILE\n"
                       "  %1 restore --database URL FILE\n"
                       "  %1 check --database URL [--days N]\n"
                       "  %1 close-day --database URL --user CODE --dept CAPTION --date YYYY-MM-DD [--reopen]\n"
                       "Without a command: the desktop application.")
            .arg(QStringLiteral("wip")));
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code shown in the login."),
                                  QStringLiteral("CODE"));
    parser.addOption(user);
    if (!runParser(parser, arguments, help, QStringLiteral("wip"), r))
        return r;
    if (parser.isSet(version)) {
        r.outcome = CommandLine::Outcome::ShowVersion;
        r.text = BuildInfo::versionLine();
        return r;
    }
    if (!parser.positionalArguments().isEmpty())
        return error(QStringLiteral("Unknown command \"%1\"; the commands are init-db, report, "
                                    "recompute-day-wip, tickets, badges, scan, desk, user, import, export, backup, "
                                    "restore, check and close-day.")
                         .arg(parser.positionalArguments().first()));
    r.options.command = CommandLine::Command::Desktop;
    r.options.database = parser.value(database).trimmed();
    r.options.user = parser.value(user).trimmed();
    return r;
}

} // namespace

QString CommandLine::commandName(Command command)
{
    switch (command) {
    case Command::Desktop: return QString();
    case Command::InitDb: return kInitDb;
    case Command::Report: return kReport;
    case Command::RecomputeDayWip: return kRecompute;
    case Command::Tickets: return kTickets;
    case Command::Badges: return kBadges;
    case Command::Scan: return kScan;
    case Command::Desk: return kDesk;
    case Command::User: return kUser;
    case Command::Import: return kImport;
    case Command::Export: return kExport;
    case Command::Backup: return kBackup;
    case Command::Restore: return kRestore;
    case Command::Check: return kCheck;
    case Command::CloseDay: return kCloseDay;
    }
    return QString();
}

bool CommandLine::parseRights(const QString &list, Rights *rights, QString *error)
{
    *rights = {};
    const QString all = list.trimmed().toLower();
    if (all == QLatin1String("none"))
        return true;
    if (all == QLatin1String("all")) {
        *rights = RightsCatalogue::every();
        return true;
    }
    QStringList names;
    for (const RightsCatalogue::Entry &e : RightsCatalogue::all())
        names << e.name;
    for (const QString &word : all.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const RightsCatalogue::Entry *e = RightsCatalogue::findByName(word);
        if (!e) {
            *error = QStringLiteral("\"%1\" is no right; the rights are %2, or all, or none.")
                         .arg(word.trimmed(), names.join(QStringLiteral(", ")));
            return false;
        }
        *rights |= e->right;
    }
    if (!*rights) {
        *error = QStringLiteral("--rights needs a list of rights, all or none.");
        return false;
    }
    return true;
}

const QStringList &CommandLine::reportFormats()
{
    static const QStringList formats{QStringLiteral("json"), QStringLiteral("csv"),
                                     QStringLiteral("xlsx"), QStringLiteral("pdf"),
                                     QStringLiteral("psr")};
    return formats;
}

CommandLine::Result CommandLine::parse(const QStringList &arguments)
{
    const QString first = arguments.value(1);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption database = databaseOption();
    parser.addOption(database);

    if (first == kInitDb)
        return parseInitDb(parser, help, database, arguments);
    if (first == kReport)
        return parseReport(parser, help, database, arguments);
    if (first == kRecompute)
        return parseRecompute(parser, help, database, arguments);
    if (first == kTickets)
        return parseTickets(parser, arguments, help, database);
    if (first == kBadges)
        return parseBadges(parser, arguments, help, database);
    if (first == kScan)
        return parseScan(parser, arguments, help, database);
    if (first == kDesk)
        return parseDesk(parser, arguments, help, database);
    if (first == kUser)
        return parseUser(parser, arguments, help, database);
    if (first == kImport)
        return parseImport(parser, arguments, help, database);
    if (first == kExport)
        return parseExport(parser, arguments, help, database);
    if (first == kBackup)
        return parseBackup(parser, arguments, help, database);
    if (first == kRestore)
        return parseRestore(parser, arguments, help, database);
    if (first == kCheck)
        return parseCheck(parser, arguments, help, database);
    if (first == kCloseDay)
        return parseCloseDay(parser, arguments, help, database);
    return parseDesktop(parser, help, database, arguments);
}

} // namespace wip
