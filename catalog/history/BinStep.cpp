// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/BinStep.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/TableImpl.h"
#include <QFileInfo>

using namespace TableDetail;

namespace {

// "3 ярлыков", "21 ярлыка": a count in the genitive, as after "удаление".
QString Counted(qsizetype n) {
    // 1, 21 and 101 take the singular form, while 11 and 111 do not: 111 % 10 is 1, but 111 % 100
    // is 11.
    const bool single = n % 10 == 1 && n % 100 != 11;
    return QString::number(n) + QString::fromUtf8(single ? " ярлыка" : " ярлыков");
}

// A delete into the bin that can be made both ways: Restore undoes it and PutAgain redoes it.
// FRows and FNames run in parallel, and both directions narrow them to the rows they really
// handled, so the opposite move works on those alone. FEntries changes with each move, since every
// redo gets new entries from the bin.
class TBinCommand : public TUndoCommand {
public:
    TBinCommand(const QString& text, QString dbDir, bool group, bool withContent,
                QVector<qint32> rows, QStringList names, QVector<qint64> entries)
        : TUndoCommand(text), FDir(std::move(dbDir)), FGroup(group), FWithContent(withContent),
          FRows(std::move(rows)), FNames(std::move(names)), FEntries(std::move(entries)) {}
    TUndoResult Apply(bool undo) override;

private:
    QString FDir;
    bool FGroup;
    bool FWithContent;
    QVector<qint32> FRows; // the rows the step deletes, and their names
    QStringList FNames;
    QVector<qint64> FEntries; // the bin's entries holding them while the step is done
    TUndoResult Restore();
    TUndoResult PutAgain();
    QString EmptyGroupRefusal() const;
};

TUndoResult TBinCommand::Apply(bool undo) {
    try {
        return undo ? Restore() : PutAgain();
    } catch (const EDatabaseError& e) {
        // a lock or a file that cannot be written now: the step stays
        TUndoResult result;
        // Neither Done nor Dropped is set, so TUndoStack::Move returns before it moves its index
        // and the same step can be tried again.
        result.Text =
            QString::fromUtf8(undo ? "Нельзя отменить %1: %2." : "Нельзя повторить %1: %2.")
                .arg(text(), e.Message());
        return result;
    }
}

TUndoResult TBinCommand::Restore() {
    TUndoResult result;
    const Bin::TRestoreResult restored = Bin::Restore(FDir, FEntries);
    // With no row back in the tables there is nothing a redo could delete, so the step leaves the
    // history, giving the bin's reasons.
    if (restored.Restored.isEmpty()) {
        result.Dropped = true;
        result.Text = QString::fromUtf8("Нельзя отменить %1: %2. Шаг убран из истории.")
                          .arg(text(), restored.Reasons.join(QStringLiteral(", ")));
        return result;
    }
    QVector<qint32> rows;
    QStringList names;
    // Keeps the step's own order, whatever order the bin answers in: rows 4, 7, 9 with 9 and 4
    // restored become 4, 9, with their names.
    for (int i = 0; i < FRows.size(); ++i)
        for (const Bin::TRestored& r : restored.Restored)
            if (r.RowId == FRows[i]) {
                rows << FRows[i];
                names << FNames.value(i);
            }
    FRows = rows;
    FNames = names;
    // These entries have been handed back to the bin's restore; PutAgain fills the list anew.
    FEntries.clear();
    result.Done = true;
    result.Text = text();
    result.Restored = restored.Restored;
    // A partial restore still counts as done, and the refusals travel beside the restored rows.
    result.Refused = restored.Refused;
    return result;
}

// Asks GroupContentRefusal about the step's one group. Both files are opened on a single
// connection, because subgroups are looked for in Group.db and shortcuts in Docs.db.
QString TBinCommand::EmptyGroupRefusal() const {
    SQLite::Database db(NativeFileName(FDir + QStringLiteral("/Group.db")), SQLite::OPEN_READONLY);
    SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS docs");
    // Binding the path spares it any escaping, so a quote in a folder name does no harm.
    attach.bind(1, NativeFileName(FDir + QStringLiteral("/Docs.db")));
    attach.exec();
    return GroupContentRefusal(db, FRows.value(0), FNames.value(0), "main.\"Group\"",
                               "docs.\"Docs\"");
}

TUndoResult TBinCommand::PutAgain() {
    TUndoResult result;
    // Ends the redo for good: Dropped makes the history discard the step, unlike the database
    // errors caught in Apply.
    const auto refused = [&](const QString& why) {
        result.Dropped = true;
        result.Text =
            QString::fromUtf8("Нельзя повторить %1: %2. Шаг убран из истории.").arg(text(), why);
        return result;
    };
    // Must come before Bin::PutGroup, which takes everything below the group: what another program
    // put inside since the undo would go into the bin under a step that names an empty group.
    if (FGroup && !FWithContent) {
        QString why;
        Guard(FDir + QStringLiteral("/Group.db"), [&] { why = EmptyGroupRefusal(); });
        if (!why.isEmpty())
            return refused(why);
    }
    const Bin::TPutResult put =
        FGroup ? Bin::PutGroup(FDir, FRows.value(0)) : Bin::PutShortcuts(FDir, FRows);
    QStringList gone;
    // Gone holds positions in the list passed to the bin, not row IDs, so it indexes FNames
    // directly.
    for (int i : put.Gone)
        gone << QString::fromUtf8(FGroup ? "группа «%1» удалена другой программой"
                                         : "ярлык «%1» удалён другой программой")
                    .arg(FNames.value(i));
    // No entry was made, so an undo would have nothing to restore.
    if (put.Entries.isEmpty())
        return refused(gone.join(QStringLiteral(", ")));
    QVector<qint32> rows;
    QStringList names;
    for (int i = 0; i < FRows.size(); ++i)
        if (!put.Gone.contains(i)) {
            rows << FRows[i];
            names << FNames.value(i);
        }
    // From here the step covers just what this redo deleted, and the next undo restores exactly
    // these entries.
    FRows = rows;
    FNames = names;
    FEntries = put.Entries;
    result.Done = true;
    result.Text = text();
    // The texts were worded to follow a colon inside the refusal; shown alone, each starts with a
    // capital. Each begins with a fixed word, so g[0] exists.
    for (QString& g : gone)
        g[0] = g[0].toUpper();
    result.Refused = gone;
    return result;
}

} // namespace

namespace BinStep {

QString FolderOf(const QString& groupsFile, const QString& shortcutsFile) {
    // absolutePath lets a relative and an absolute path to one folder compare equal. An empty or
    // missing path fails isFile, and the file names must match in case too.
    const QFileInfo groups(groupsFile), docs(shortcutsFile);
    if (!groups.isFile() || !docs.isFile() || groups.fileName() != QLatin1String("Group.db") ||
        docs.fileName() != QLatin1String("Docs.db") || groups.absolutePath() != docs.absolutePath())
        return QString();
    return docs.absolutePath();
}

Bin::TPutResult PutShortcuts(TUndoStack* history, const QString& dbDir, const QVector<qint32>& ids,
                             const QStringList& names) {
    const Bin::TPutResult put = Bin::PutShortcuts(dbDir, ids);
    // The result goes back even without a step, so the caller still learns which rows were gone.
    if (!history || put.Entries.isEmpty())
        return put;
    QVector<qint32> rows;
    QStringList putNames;
    for (int i = 0; i < ids.size(); ++i)
        if (!put.Gone.contains(i)) {
            rows << ids[i];
            putNames << names.value(i);
        }
    // The text counts only the rows that went: of three ids with Gone holding 1, the first and
    // third remain and it reads "удаление 2 ярлыков".
    const QString text = rows.size() == 1
                             ? QString::fromUtf8("удаление ярлыка «%1»").arg(putNames.first())
                             : QString::fromUtf8("удаление ") + Counted(rows.size());
    // The rows are already in the bin. Push marks the step as made, so the redo that QUndoStack
    // runs on pushing does not delete them twice; the stack then owns the command.
    history->Push(new TBinCommand(text, dbDir, false, false, rows, putNames, put.Entries));
    return put;
}

Bin::TPutResult PutGroup(TUndoStack* history, const QString& dbDir, qint32 id, const QString& name,
                         bool withContent) {
    const Bin::TPutResult put = Bin::PutGroup(dbDir, id);
    if (!history || put.Entries.isEmpty())
        return put;
    const QString text = QString::fromUtf8(withContent ? "удаление группы «%1» с содержимым"
                                                       : "удаление группы «%1»")
                             .arg(name);
    // The step holds one row, the group itself; withContent also decides whether a redo checks
    // that the group is empty.
    history->Push(new TBinCommand(text, dbDir, true, withContent, {id}, {name}, put.Entries));
    return put;
}

} // namespace BinStep
