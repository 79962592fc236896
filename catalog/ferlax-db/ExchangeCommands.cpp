// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/ferlax-db/ExchangeCommands.h"
#include "catalog/exchange/Exchange.h"
#include "catalog/ferlax-db/ToolArguments.h"
#include "catalog/history/Backup.h"
#include "catalog/store/DatabaseError.h"
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace ExchangeCommands {
namespace {
using namespace ToolArguments;

// How far a long import has come, on stderr while it is a terminal: "importing: 42%", rewritten
// in place, and the line cleared at the end. Nothing at all when stderr is a file or a pipe.
class TProgress {
public:
    // Whether anything is shown is settled once, here. The text behind what is not copied, so it
    // must outlive the object; Import passes a string literal.
    explicit TProgress(const char* what) : FWhat(what), FShown(::isatty(STDERR_FILENO) == 1) {}
    ~TProgress() { Done(); }
    // The returned function holds a pointer to this object, so it must not be called once the
    // object is gone. Without a terminal it is an empty function, FAny stays false and Done writes
    // nothing.
    std::function<void(int)> Hook() {
        if (!FShown)
            return {};
        return [this](int percent) {
            std::fprintf(stderr, "\r%s: %d%%", FWhat, percent);
            std::fflush(stderr);
            FAny = true;
        };
    }
    // Import calls this before its summary, and the destructor calls it again. When ImportFile
    // throws, the destructor alone clears the line, before the handler in Run prints the message.
    void Done() {
        if (FAny)
            std::fprintf(stderr, "\r\033[K");
        // Makes a second call do nothing, so text printed since the first is not erased.
        FAny = false;
    }

private:
    const char* FWhat;
    bool FShown;
    bool FAny = false;
};

// The tables' folder of a folder argument; throws when it cannot be reached.
QString Tables(const QByteArray& raw, const QString& arg) {
    // The raw bytes locate the folder; arg serves only for the message.
    const QString dir = TablesFolder(raw);
    if (dir.isEmpty())
        throw Exchange::EExchangeError(QStringLiteral("%1: no such folder").arg(arg));
    return dir;
}

// A file argument; throws when its folder cannot be reached or its name is not UTF-8.
QString FileOf(const QByteArray& raw, const QString& arg) {
    const QString file = File(raw);
    if (file.isEmpty())
        throw Exchange::EExchangeError(
            QStringLiteral("%1: the folder cannot be reached, or the file's name is not valid "
                           "UTF-8")
                .arg(arg));
    return file;
}

int Import(const QStringList& args, const QList<QByteArray>& raw) {
    // Indexes rather than strings, because each position is needed in both args and raw. "import
    // --group Work DIR FILE" gives group "Work" and plain {3, 4}.
    QList<int> plain;
    QString group;
    bool groupGiven = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--group")) {
            if (i + 1 >= args.size() || groupGiven)
                return BadUsage(QStringLiteral("--group needs one group name"));
            // The increment steps over the value, so it is not counted as a folder or file. The
            // value is taken as it stands, even if it starts with "--".
            group = args[++i];
            groupGiven = true;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return BadUsage(QStringLiteral("unknown option \"%1\"").arg(args[i]));
        } else {
            plain << i;
        }
    }
    if (plain.size() != 2)
        return BadUsage(QStringLiteral("import needs a folder and a file"));
    if (groupGiven && group.trimmed().isEmpty())
        return BadUsage(QStringLiteral("--group needs a group name"));
    const QString dir = Tables(raw.value(plain[0]), args[plain[0]]);
    const QString file = FileOf(raw.value(plain[1]), args[plain[1]]);
    // The base name runs up to the last dot: "my.links.xbel" gives "my.links". For ".xbel" it is
    // empty, so the whole file name serves as the group.
    if (!groupGiven) {
        const QFileInfo info(file);
        group = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    }
    Exchange::TImportHooks hooks;
    // The result of Fail is dropped here: refused lines are reported, but an import that completes
    // still returns 0.
    hooks.Refused = [](const QString& line) { Fail(QStringLiteral("refused ") + line); };
    hooks.BeforeWrite = [&] {
        // An EDatabaseError from the backup ends here as a warning, and the hook returns normally.
        // In the backup command the same call has no such handler, so a failure there ends the
        // command.
        try {
            Backup::Make(dir);
        } catch (const EDatabaseError& e) {
            Fail(QStringLiteral("warning: no backup made before the import: ") + e.Message());
        }
    };
    TProgress progress("importing");
    hooks.Progress = progress.Hook();
    const Exchange::TImportResult result = Exchange::ImportFile(dir, file, group, hooks);
    progress.Done();
    Out(Exchange::Summary(result));
    return 0;
}

// Needs at least one argument. Whatever is not import, backup, backups or restore falls through to
// export at the end, so a command added to Handles needs its own branch before that.
int Dispatch(const QStringList& args, const QList<QByteArray>& raw) {
    const QString& command = args[0];
    if (command == QLatin1String("import"))
        return Import(args, raw);
    if (command == QLatin1String("backup") || command == QLatin1String("backups")) {
        if (args.size() != 2)
            return BadUsage(QStringLiteral("%1 needs exactly one folder").arg(command));
        const QString dir = Tables(raw.value(1), args[1]);
        if (command == QLatin1String("backup")) {
            const QString stamp = Backup::Make(dir);
            Out(QStringLiteral("%1/%2: both tables copied and sound")
                    .arg(Backup::BackupRoot(dir), stamp));
            return 0;
        }
        // A negative count marks a table that could not be read; one of the two is enough to
        // replace both counts. Such a backup is still listed, and the status stays 0.
        for (const Backup::TBackupInfo& b : Backup::List(dir))
            Out(b.Groups < 0 || b.Docs < 0 ? QStringLiteral("%1  cannot be read").arg(b.Stamp)
                                           : QStringLiteral("%1  %2 groups, %3 shortcuts")
                                                 .arg(b.Stamp)
                                                 .arg(b.Groups)
                                                 .arg(b.Docs));
        return 0;
    }
    if (command == QLatin1String("restore")) {
        if (args.size() != 3)
            return BadUsage(QStringLiteral("restore needs a folder and a backup stamp"));
        const QString dir = Tables(raw.value(1), args[1]);
        const QString replaced = Backup::Restore(dir, args[2]);
        // All three values go into one arg call, which fills the markers in a single pass, so a
        // "%2" within the folder's name stays as it is.
        Out(QStringLiteral("%1: backup %2 restored; the replaced tables are the backup %3")
                .arg(dir, args[2], replaced));
        return 0;
    }
    if (args.size() != 3)
        return BadUsage(QStringLiteral("export needs a folder and a file"));
    const QString dir = Tables(raw.value(1), args[1]);
    const QString file = FileOf(raw.value(2), args[2]);
    const Exchange::TFormat format = Exchange::ExportFormat(file);
    const Exchange::TExportResult result = Exchange::ExportFile(dir, file, format);
    if (format != Exchange::TFormat::GtkBookmarks) {
        // The file name is filled in last: with chained arg calls, a "%1" or "%2" in its name
        // would otherwise be taken for a marker by the next one.
        Out(QStringLiteral("exported %1 shortcuts in %2 groups to %3")
                .arg(result.Shortcuts)
                .arg(result.Groups)
                .arg(file));
        return 0;
    }
    QString line = QStringLiteral("exported %1 folders to %2 as GTK bookmarks, without the groups")
                       .arg(result.Shortcuts)
                       .arg(file);
    // Both counts are added only when above zero, and both may appear. Shortcuts left out do not
    // change the status, which is 0 here too.
    if (result.NotFolders > 0)
        line += QStringLiteral("; left out %1 shortcuts that name no folder (GTK bookmarks hold "
                               "folders only)")
                    .arg(result.NotFolders);
    if (result.Repeated > 0)
        line += QStringLiteral("; left out %1 shortcuts to a folder written already")
                    .arg(result.Repeated);
    Out(line);
    return 0;
}
} // namespace

bool Handles(const QString& command) {
    static const QStringList commands{QStringLiteral("backup"), QStringLiteral("backups"),
                                      QStringLiteral("restore"), QStringLiteral("export"),
                                      QStringLiteral("import")};
    return commands.contains(command);
}

int Run(const QStringList& args, const QList<QByteArray>& raw) {
    try {
        // The status of a usage error passes through unchanged; an EError becomes a message and
        // the status of Fail. Exceptions of other types are not caught here.
        return Dispatch(args, raw);
    } catch (const EError& e) {
        return Fail(e.Message());
    }
}
} // namespace ExchangeCommands
