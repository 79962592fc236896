// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue side of the exchange: reading the tree from the tables and adding a tree to
// them in one transaction.
#include "catalog/Exchange.h"
#include "catalog/Catalog.h"
#include "catalog/GroupForest.h"
#include "catalog/NativeFiles.h"
#include "catalog/SafeFile.h"
#include "catalog/TableImpl.h"
#include <QFile>
#include <QSaveFile>
#include <optional>

using namespace TableDetail;

namespace Exchange {
namespace {
// Ties the path to a fixed place, so a later change of working directory does not matter.
// cleanPath works on the text alone and does not resolve symbolic links.
QString Absolute(const QString& dbDir) {
    return QDir::cleanPath(QDir(dbDir).absolutePath());
}

// The caller owns the open table and must keep it for as long as it uses TField references taken
// from it, as ReadCatalogue does through its whole loop.
std::unique_ptr<TTable> OpenTable(const QString& dbDir, const char* name) {
    auto table = std::make_unique<TTable>();
    table->DatabaseName = Absolute(dbDir);
    table->TableName = QString::fromLatin1(name);
    table->Open();
    return table;
}

// A surrogate pair counts once: for "a" followed by an emoji, size() is 3, but the inner ++i steps
// over the low half and the result is 2. A lone surrogate counts as one character.
qsizetype CodePoints(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

QString Plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

TTree ReadCatalogue(const QString& dbDir) {
    TTree tree;
    QHash<qint32, int> groups; // ID -> index
    {
        auto table = OpenTable(dbDir, "Group.db");
        const TGroupForest forest(ReadGroupRows(*table));
        // In tree order, every group after its parent.
        QVector<int> indexOfRow(forest.Count(), -1);
        // A child looks up its parent's index in indexOfRow, which works only because the parent
        // has been appended by then. The row number and the index in tree.Groups differ whenever
        // the tree order is not the row order.
        for (int row : forest.TreeOrder()) {
            const int parentRow = forest.ParentRow(row);
            tree.Groups.append({forest.Row(row).Name,
                                parentRow == TGroupForest::TopLevel ? -1 : indexOfRow[parentRow]});
            indexOfRow[row] = int(tree.Groups.size() - 1);
            // A group whose ID cannot be addressed still stands in the tree, but stays out of the
            // map, so no shortcut can land in it by accident.
            if (forest.Row(row).ID != UnaddressableId)
                groups.insert(forest.Row(row).ID, indexOfRow[row]);
        }
    }
    auto table = OpenTable(dbDir, "Docs.db");
    TField& group = table->FieldByName(QStringLiteral("GroupID"));
    TField& name = table->FieldByName(QStringLiteral("Name"));
    TField& path = table->FieldByName(QStringLiteral("Path"));
    TField& notes = table->FieldByName(QStringLiteral("Notes"));
    TField& shortcutId = table->FieldByName(QStringLiteral("ID"));
    // A shortcut of no group (-1, an ID that names none, a value that is no integer) is listed
    // under the root alone.
    for (table->First(); !table->Eof(); table->Next()) {
        const std::optional<qint32> id = group.TryAsInteger();
        tree.Shortcuts.append({name.AsString(), path.AsString(), notes.AsString(),
                               id ? groups.value(*id, -1) : -1,
                               shortcutId.TryAsInteger().value_or(UnaddressableId)});
    }
    return tree;
}

TImportResult Import(const QString& dbDir, const TTree& tree, const QString& groupName) {
    // Runs before anything is opened for writing. Only the first fault is reported, though there
    // may be several.
    const QStringList faults = Catalog::Check(dbDir);
    if (!faults.isEmpty())
        throw EDatabaseError(faults.first());
    // The widths are copied into plain numbers so that both tables are closed again before the
    // write connection below opens the same files.
    int groupWidth = 0, docWidth = 0, pathWidth = 0;
    {
        groupWidth = OpenTable(dbDir, "Group.db")->FieldByName(QStringLiteral("Name")).Size();
        auto docs = OpenTable(dbDir, "Docs.db");
        docWidth = docs->FieldByName(QStringLiteral("Name")).Size();
        pathWidth = docs->FieldByName(QStringLiteral("Path")).Size();
    }
    // A width of 0 sets no limit. A path is refused where a name would be cut, because a shortened
    // path names another file. The loop ends before the transaction starts, so a refusal leaves
    // both tables as they were.
    if (pathWidth > 0)
        for (const TShortcutEntry& s : tree.Shortcuts)
            if (CodePoints(s.Path) > pathWidth)
                throw EExchangeError(
                    QStringLiteral("the path of \"%1\" is longer than %2 characters: %3…")
                        .arg(s.Name)
                        .arg(pathWidth)
                        .arg(s.Path.left(60)));
    const QString dir = Absolute(dbDir);
    TImportResult result;
    Guard(dir, [&] {
        SQLite::Database db((dir + QStringLiteral("/Group.db")).toStdString(),
                            SQLite::OPEN_READWRITE);
        // Set before the first statement, so that waiting for another program's lock applies to
        // all that follow.
        db.setBusyTimeout(TSession::Default().BusyTimeout());
        // the tables are data: a trigger another tool put into them never runs here
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        db.exec("PRAGMA synchronous = FULL");
        db.exec("PRAGMA trusted_schema = OFF");
        {
            // The path is bound as a parameter, so a quote in the folder's name needs no escaping.
            SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS docs");
            attach.bind(1, (dir + QStringLiteral("/Docs.db")).toStdString());
            attach.exec();
        }
        // The synchronous setting belongs to each database file, so the attached one needs its
        // own. It has to come before the transaction, inside which SQLite does not let it change.
        db.exec("PRAGMA docs.synchronous = FULL");
        // Both files in one transaction: SQLite commits it atomically or not at all.
        SQLite::Transaction tr(db, SQLite::TransactionBehavior::IMMEDIATE);
        // The search uses the name as it would be stored. With a width of 5, a long name searched
        // uncut would never match its stored form, and every import would add another group.
        const QString target = CutToWidth(groupName, groupWidth);
        // 0 stands for "not found" here; insertGroup is also given 0 as the Parent of a top-level
        // group.
        qint64 targetId = 0;
        {
            SQLite::Statement find(
                db, "SELECT ID FROM main.\"Group\" WHERE Name = ?1 ORDER BY ID LIMIT 1");
            find.bind(1, target.toStdString());
            if (find.executeStep())
                targetId = find.getColumn(0).getInt64();
        }
        SQLite::Statement addGroup(db, "INSERT INTO main.\"Group\" (Parent, Name) VALUES (?1, ?2)");
        auto insertGroup = [&](qint64 parent, const QString& name) {
            // SQLite accepts new bindings only on a statement that has been reset since its last
            // run.
            addGroup.reset();
            addGroup.bind(1, static_cast<int64_t>(parent));
            addGroup.bind(2, CutToWidth(name, groupWidth).toStdString());
            addGroup.exec();
            return db.getLastInsertRowid();
        };
        if (targetId == 0)
            targetId = insertGroup(0, target);
        // Maps an index in tree.Groups to the stored ID. With target 7 and groups A (parent -1)
        // and B (parent 0), A goes under 7; if it gets ID 8, ids[0] is 8 and B goes under 8. A
        // parent listed after its child would read an ID not yet filled in.
        QVector<qint64> ids(tree.Groups.size());
        for (int i = 0; i < tree.Groups.size(); ++i) {
            const int p = tree.Groups[i].Parent;
            ids[i] = insertGroup(p < 0 ? targetId : ids[p], tree.Groups[i].Name);
        }
        SQLite::Statement addDoc(
            db, "INSERT INTO docs.Docs (GroupID, Name, Path, Notes) VALUES (?1, ?2, ?3, ?4)");
        for (const TShortcutEntry& s : tree.Shortcuts) {
            addDoc.reset();
            addDoc.bind(1, static_cast<int64_t>(s.Group < 0 ? targetId : ids[s.Group]));
            addDoc.bind(2, CutToWidth(s.Name, docWidth).toStdString());
            addDoc.bind(3, s.Path.toStdString());
            addDoc.bind(4, s.Notes.toStdString());
            addDoc.exec();
        }
        // An exception before this point skips the commit, and the destructor of tr rolls both
        // files back.
        tr.commit();
    });
    result.Shortcuts = int(tree.Shortcuts.size());
    // The one added is the target group, counted even when it existed before.
    result.Groups = int(tree.Groups.size()) + 1;
    result.Skipped = tree.SkippedNonFile;
    result.Refused = int(tree.Refused.size());
    return result;
}

QString Summary(const TImportResult& r) {
    QString line =
        QStringLiteral("imported %1 in %2, skipped %3")
            .arg(Plural(r.Shortcuts, "shortcut", "shortcuts"), Plural(r.Groups, "group", "groups"),
                 Plural(r.Skipped, "non-file bookmark", "non-file bookmarks"));
    if (r.Refused > 0)
        line += QStringLiteral(", refused %1").arg(Plural(r.Refused, "bookmark", "bookmarks"));
    return line;
}

QByteArray ReadInput(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        throw EExchangeError(QStringLiteral("%1: no such file").arg(file));
    if (info.isDir())
        throw EExchangeError(QStringLiteral("%1: is a folder").arg(file));
    // Comes after the tests for a missing file and a folder, so that those get their own plainer
    // messages.
    const QString what = NativeFiles::NotRegular(file);
    if (!what.isEmpty())
        throw EExchangeError(QStringLiteral("%1: %2").arg(file, what));
    const QString tooLarge = QStringLiteral("%1: larger than %2 MB, not read")
                                 .arg(file)
                                 .arg(MaxFileSize / (1024 * 1024));
    // Saves opening a file already known to be too large. The limit is passed to ReadRegular as
    // well, since the file may grow in between.
    if (info.size() > MaxFileSize)
        throw EExchangeError(tooLarge);
    // Opened without waiting and checked by what was opened: a FIFO put in its place meanwhile
    // is refused too.
    QByteArray data;
    QString error;
    switch (SafeFile::ReadRegular(file, MaxFileSize, data, error)) {
    case SafeFile::TRead::Read:
        return data;
    case SafeFile::TRead::Missing:
        throw EExchangeError(QStringLiteral("%1: no such file").arg(file));
    case SafeFile::TRead::Failed:
        break;
    }
    throw EExchangeError(QStringLiteral("%1: %2").arg(file, error));
}

TTree ExportFile(const QString& dbDir, const QString& file) {
    // Comes first so that an unsupported suffix throws before the tables are opened.
    const TFormat format = ExportFormat(file);
    TTree tree = ReadCatalogue(dbDir);
    QVector<int> depth(tree.Groups.size());
    for (int i = 0; i < tree.Groups.size(); ++i) {
        // A top-level group has depth 1 and its child 2, so a group at 500 passes and one at 501
        // is refused. Parents precede children, so the parent's depth is known.
        depth[i] = tree.Groups[i].Parent < 0 ? 1 : depth[tree.Groups[i].Parent] + 1;
        if (depth[i] > MaxDepth)
            throw EExchangeError(QStringLiteral("the group \"%1\" is nested deeper than %2 levels, "
                                                "which no import takes: nothing was written")
                                     .arg(Visible(tree.Groups[i].Name))
                                     .arg(MaxDepth));
    }
    const QByteArray data = Write(tree, format);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an earlier export intact.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw EExchangeError(QStringLiteral("%1: %2").arg(file, out.errorString()));
    return tree;
}
} // namespace Exchange
