// SPDX-License-Identifier: GPL-3.0-or-later
// ferlax-db: creates, fills, checks and searches catalogue folders and keeps the engine's
// aliases.

#include "catalog/exchange/CatalogueCopy.h"
#include "catalog/ferlax-db/ExchangeCommands.h"
#include "catalog/ferlax-db/FindCommands.h"
#include "catalog/ferlax-db/ToolArguments.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/Session.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace ToolArguments;

namespace {
// Runs one command per process: main decodes the arguments, Run picks the command by its first
// argument, and Finish settles the exit status after the output is flushed. Arguments travel as
// two lists with matching indexes, text in args and original bytes in raw, and folders are mostly
// opened from the bytes. Where a command accepts both a server alias and a folder, ServerAlias is
// asked first. Commands that make folders note the missing ones beforehand and hold a scope guard
// that removes them unless the work succeeds.
const char* const Usage =
    "Usage: ferlax-db COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  create DIR                  create DIR with the two empty tables Group.db and Docs.db\n"
    "  demo DIR [--groups N] [--docs M] [--seed S]\n"
    "                              make DIR a working folder with a demonstration catalogue\n"
    "                              in DIR/DB and the files its shortcuts name in DIR/files\n"
    "                              (defaults: 40 groups, 300 shortcuts, seed 1); with\n"
    "                              --to ALIAS the tables go to that server alias instead\n"
    "  check DIR                   check the integrity and layout of the tables in DIR\n"
    "                              (or in DIR/DB); exit status 0 only when both are sound;\n"
    "                              on a server alias also the login's privileges (a login\n"
    "                              that may only read is told so, and is no fault)\n"
    "  alias NAME PATH             keep the engine alias NAME for the folder PATH\n"
    "  alias NAME --postgresql CONNINFO\n"
    "                              keep the alias NAME for a database on a PostgreSQL server\n"
    "                              (a libpq connection string or URI without a password:\n"
    "                              the password lives in ~/.pgpass or the file PGPASSFILE names)\n"
    "  copy FROM TO                copy a whole catalogue between folders and server aliases,\n"
    "                              keeping the IDs; TO must hold no rows\n"
    "  alias --remove NAME         forget the engine alias NAME\n"
    "  aliases                     list the engine's aliases\n"
    // clang-format off
    FERLAX_DB_EXCHANGE_USAGE
    FERLAX_DB_FIND_USAGE
    // clang-format on
    "  --help                      show this text\n"
    "  --version                   show the version\n";

// Accepts zero and up; toInt also refuses what does not fit an int, such as 3000000000. On failure
// value is left as it was.
bool ParseCount(const QString& text, int& value) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0)
        return false;
    value = n;
    return true;
}

// The connection string when the argument names a server alias of the engine's configuration.
std::optional<QString> ServerAlias(const QString& arg) {
    // An argument with a slash is taken for a path without reading the configuration, so a folder
    // that shares its name with an alias can be given as ./NAME.
    if (arg.contains(QLatin1Char('/')))
        return std::nullopt;
    TSession& session = TSession::Default();
    // The default session is started on first need, and later calls reuse it. A Start result other
    // than 0 is an error, not a missing alias, hence the exception.
    if (!session.Started() && session.Start(400) != 0)
        throw EDatabaseError(
            QStringLiteral("Cannot read the engine configuration %1").arg(TSession::ConfigFile()));
    if (!session.IsServerAlias(arg))
        return std::nullopt;
    return session.AliasConnInfo(arg);
}

// The folders missing on the way to the folder named (deepest first): a command that makes it
// takes them away again when it fails, so a failed command leaves nothing behind.
QStringList MissingFolders(const QByteArray& name) {
    QStringList missing;
    QString path = QDir::cleanPath(QDir(QFile::decodeName(name)).absolutePath());
    // With only /a present, the name /a/b/c yields /a/b/c and then /a/b. This must run before the
    // folder is made, or nothing is found missing.
    while (!Catalog::Exists(path)) {
        missing << path;
        const QString up = QFileInfo(path).path();
        // The root is its own parent; without this test the loop would not end there.
        if (up == path)
            break;
        path = up;
    }
    return missing;
}
void RemoveFolders(const QStringList& folders) {
    // The list has to be deepest first, as a parent can be removed only once its child is gone.
    for (const QString& folder : folders)
        QDir().rmdir(folder); // only while empty
}

// Everything in a folder, the folder itself staying.
void EmptyFolder(const QString& folder) {
    QDir dir(folder);
    // A link to a folder also answers true to isDir, so isSymLink is tested as well: the link
    // itself is removed and the folder it points to keeps its contents.
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entry.isDir() && !entry.isSymLink() ? void(QDir(entry.filePath()).removeRecursively())
                                            : void(QFile::remove(entry.filePath()));
}

// Parses the options, makes the folder as soon as its argument is met, then builds the
// demonstration in it. With --to the tables are afterwards copied to the server and deleted
// locally.
int Demo(const QStringList& args, const QList<QByteArray>& raw) {
    if (args.size() < 2)
        return BadUsage(QStringLiteral("demo needs a folder"));
    Catalog::TDemoOptions options;
    QString dir;
    QString server;
    QStringList made; // the folders this command makes, removed again when it fails
    // The guard holds made by reference, so it sees the folders noted later in the loop. It runs
    // on every return and exception until it is dismissed.
    auto removeMade = qScopeGuard([&] { RemoveFolders(made); });
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--groups") || a == QLatin1String("--docs") ||
            a == QLatin1String("--seed")) {
            if (i + 1 >= args.size())
                return BadUsage(QStringLiteral("%1 needs a number").arg(a));
            const QString value = args[++i];
            int n = 0;
            // The seed is read as an unsigned number and may use that type's whole range, while
            // the two counts go through ParseCount and stay within int.
            if (a == QLatin1String("--seed")) {
                bool ok = false;
                options.Seed = value.toUInt(&ok);
                if (!ok)
                    return BadUsage(QStringLiteral("bad seed \"%1\"").arg(value));
            } else if (!ParseCount(value, n)) {
                return BadUsage(QStringLiteral("bad number \"%1\" for %2").arg(value, a));
            } else {
                (a == QLatin1String("--groups") ? options.Groups : options.Docs) = n;
            }
        } else if (a == QLatin1String("--to")) {
            if (i + 1 >= args.size())
                return BadUsage(QStringLiteral("--to needs a server alias"));
            server = args[++i];
            // The alias is checked during parsing, before any tables are made.
            if (!ServerAlias(server))
                return Fail(QStringLiteral("\"%1\" is no server alias").arg(server));
        } else if (a.startsWith(QLatin1String("--"))) {
            return BadUsage(QStringLiteral("unknown option \"%1\"").arg(a));
        } else if (dir.isEmpty()) {
            // Ask for the missing folders first: the next call may create them, after which they
            // could no longer be told from folders that were there before.
            made = MissingFolders(raw.value(i));
            dir = Folder(raw.value(i), true);
            if (dir.isEmpty())
                return Fail(QStringLiteral("%1: cannot be reached").arg(a));
            // Reached through another path: the shortcuts' paths spell the folder as near as
            // text can (a name that is not UTF-8 cannot be stored exactly).
            if (dir != a)
                options.StoredBase = QDir::cleanPath(QFile::decodeName(Shown(dir)));
        } else {
            return BadUsage(QStringLiteral("unexpected argument \"%1\"").arg(a));
        }
    }
    if (dir.isEmpty())
        return BadUsage(QStringLiteral("demo needs a folder"));
    const QString db = QDir(dir).absolutePath() + QStringLiteral("/DB");
    const QString files = QDir(dir).absolutePath() + QStringLiteral("/files");
    // Both facts are taken before CreateDemo runs, so the cleanup can tell folders that were there
    // from those it made.
    const bool dbExisted = Catalog::Exists(db);
    const bool filesExisted = Catalog::Exists(files); // then empty: the demo refuses others
    Catalog::CreateDemo(dir, options);
    if (!server.isEmpty()) {
        // the tables made in DIR/DB go to the server; the folder keeps the files alone
        auto removeTables = qScopeGuard([&] {
            // This guard is not dismissed, so the local tables go after a successful copy as well
            // as after a failed one. Guards run in reverse order of declaration: files first, then
            // tables, and removeMade last, when DIR can be empty enough for rmdir.
            for (const char* table : {"/Group.db", "/Docs.db"})
                QFile::remove(db + QLatin1String(table));
            if (!dbExisted)
                QDir().rmdir(db);
        });
        // a copy that fails leaves no demonstration behind: its files go as well
        auto removeFiles = qScopeGuard([&] {
            // A files folder that was there before is emptied but kept; one made by this run goes
            // entirely.
            if (filesExisted)
                EmptyFolder(files);
            else
                QDir(files).removeRecursively();
        });
        // The source is a folder without an alias, the target an alias without a folder. If Copy
        // throws, all three guards are still armed and clean up.
        Catalog::Copy({db, QString()}, {QString(), server});
        // From here the files and the folders belong to the finished demonstration and must stay.
        removeFiles.dismiss();
        removeMade.dismiss();
        Out(QStringLiteral("%1: %2 groups, %3 shortcuts on %4, their files in %5/files")
                .arg(server)
                .arg(options.Groups)
                .arg(options.Docs)
                .arg(server, QDir(dir).absolutePath()));
        return 0;
    }
    removeMade.dismiss();
    Out(QStringLiteral("%1: %2 groups, %3 shortcuts")
            .arg(QDir(dir).absolutePath())
            .arg(options.Groups)
            .arg(options.Docs));
    return 0;
}

// Each branch returns its exit status, and a wrong number of arguments gives 2 through BadUsage.
// Errors thrown by the catalogue or the session are left for main to report.
int Run(const QStringList& args, const QList<QByteArray>& raw) {
    if (args.isEmpty())
        return BadUsage(QStringLiteral("no command given"));
    const QString& command = args[0];
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        OutText(Usage);
        return 0;
    }
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        Out(QStringLiteral("ferlax-db %1").arg(QStringLiteral(FERLAX_VERSION)));
        return 0;
    }
    if (command == QLatin1String("create")) {
        if (args.size() != 2)
            return BadUsage(QStringLiteral("create needs exactly one folder"));
        // An alias wins over a folder of the same name: the tables are then created on the server
        // and no folder is made.
        if (const auto server = ServerAlias(args[1])) {
            Catalog::CreateServerTables(*server, args[1]);
            Out(QStringLiteral("%1: catalogue created").arg(args[1]));
            return 0;
        }
        const QString dir = Folder(raw.value(1), true);
        Catalog::CreateTables(dir);
        Out(QStringLiteral("%1: catalogue created").arg(QDir(dir).absolutePath()));
        return 0;
    }
    if (command == QLatin1String("demo"))
        return Demo(args, raw);
    // The two command groups are asked in turn whether a command is theirs, so a new command in
    // either needs no change here.
    if (ExchangeCommands::Handles(command))
        return ExchangeCommands::Run(args, raw);
    if (FindCommands::Handles(command))
        return FindCommands::Run(args, raw);
    if (command == QLatin1String("check")) {
        if (args.size() != 2)
            return BadUsage(QStringLiteral("check needs exactly one folder"));
        if (const auto server = ServerAlias(args[1])) {
            QStringList notes;
            // Faults and notes differ in weight: faults go to stderr and make the status 1, while
            // notes are printed on stdout after the verdict and leave it 0.
            const QStringList faults = Catalog::CheckServer(*server, args[1], &notes);
            for (const QString& fault : faults)
                Fail(fault);
            if (!faults.isEmpty())
                return 1;
            Out(QStringLiteral("%1: both tables are sound").arg(args[1]));
            for (const QString& note : notes)
                Out(note);
            return 0;
        }
        const QString dir = TablesFolder(raw.value(1));
        if (dir.isEmpty() || !QFileInfo::exists(dir))
            return Fail(QStringLiteral("%1: no such folder").arg(args[1]));
        const QStringList faults = Catalog::Check(dir);
        // Fail's own status is ignored in the loop so that every fault is printed before the
        // command ends with 1.
        for (const QString& fault : faults)
            Fail(fault);
        if (!faults.isEmpty())
            return 1;
        Out(QStringLiteral("%1: both tables are sound").arg(QDir(dir).absolutePath()));
        return 0;
    }
    if (command == QLatin1String("alias")) {
        // The three forms of alias are told apart by argument count and the place of the option:
        // --remove comes second, --postgresql third, and what is left must be a plain name and a
        // path.
        if (args.size() == 3 && args[1] == QLatin1String("--remove")) {
            if (!TSession::RemovePersistentAlias(args[2]))
                return Fail(QStringLiteral("no alias \"%1\"").arg(args[2]));
            return 0;
        }
        if (args.size() == 4 && args[2] == QLatin1String("--postgresql")) {
            TSession::SavePersistentServerAlias(args[1], args[3]);
            return 0;
        }
        // A name starting with two dashes is refused in this form, so a mistyped option is not
        // stored as an alias.
        if (args.size() != 3 || args[1].startsWith(QLatin1String("--")))
            return BadUsage(QStringLiteral("alias needs a name and a folder"));
        // The path is stored absolute, so the alias means the same folder whatever directory a
        // later program starts in.
        TSession::SavePersistentAlias(args[1], QDir::cleanPath(QDir(args[2]).absolutePath()));
        return 0;
    }
    if (command == QLatin1String("copy")) {
        if (args.size() != 3)
            return BadUsage(QStringLiteral("copy needs a source and a target"));
        // Index 0 is the source and 1 the target. Each side is settled on its own, so a folder and
        // a server alias can be combined either way round.
        Catalog::TPlace places[2];
        QStringList made; // the target's folders this command makes, removed when it fails
        auto removeMade = qScopeGuard([&] { RemoveFolders(made); });
        for (int i = 0; i < 2; ++i) {
            const QString& arg = args[i + 1];
            if (ServerAlias(arg)) {
                places[i].Alias = arg;
                continue;
            }
            // Only the target may be created; a source that does not exist is an error.
            if (i == 1)
                made = MissingFolders(raw.value(i + 1));
            const QString dir = Folder(raw.value(i + 1), i == 1);
            // Folder returns a name that round-trips without creating it, so the target is made
            // here. mkpath also succeeds when the folder already exists.
            if (i == 1 && !dir.isEmpty() && !QDir().mkpath(dir))
                return Fail(QStringLiteral("Cannot create the folder %1").arg(dir));
            if (dir.isEmpty() || !QFileInfo(dir).isDir())
                return Fail(QStringLiteral("%1: no such folder or server alias").arg(arg));
            // a working folder stands for its DB folder, as with check
            places[i].Folder = TablesFolder(raw.value(i + 1));
        }
        // If Copy throws, removeMade takes away the target folders made above, as far as they are
        // empty.
        const Catalog::TCopyCounts n = Catalog::Copy(places[0], places[1]);
        removeMade.dismiss();
        // Notes go to stderr through Fail, but a copy with notes still ends in 0.
        for (const QString& note : n.Notes)
            Fail(note);
        Out(QStringLiteral("%1 -> %2: %3 groups, %4 shortcuts copied")
                .arg(args[1], args[2])
                .arg(n.Groups)
                .arg(n.Docs));
        return 0;
    }
    if (command == QLatin1String("aliases")) {
        if (args.size() != 1)
            return BadUsage(QStringLiteral("aliases takes no arguments"));
        const QHash<QString, QString> aliases = TSession::PersistentAliases();
        QStringList names = aliases.keys();
        // The hash has no fixed order, so the names are sorted for a steady listing; ignoring case
        // puts beta before Zeta.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        for (const QString& name : names)
            Out(name + QLatin1Char('=') + aliases.value(name));
        return 0;
    }
    return BadUsage(QStringLiteral("unknown command \"%1\"").arg(command));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The arguments as given: a folder name is bytes, not necessarily UTF-8.
    QStringList args;
    QList<QByteArray> raw;
    for (int i = 1; i < argc; ++i) {
        // Both lists grow together from the same bytes, which keeps args[i] and raw[i] the same
        // argument.
        raw << QByteArray(argv[i]);
        args << QFile::decodeName(raw.last());
    }
    int status = 1;
    try {
        status = Run(args, raw);
    } catch (const EError& e) {
        status = Fail(e.Message());
    } catch (const std::exception& e) {
        // what() gives plain bytes, which are read in the local encoding before Shown encodes the
        // message again.
        status = Fail(QString::fromLocal8Bit(e.what()));
    }
    // Finish flushes stdout and must come last; output that could not be written turns a 0 into a
    // 1.
    return Finish(status);
}
