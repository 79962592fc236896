// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands over the shortcut table: each finds its rows by ID. A batch is one transaction:
// every row is stored, or (on a failure, which throws EDatabaseError) none, and no row stays
// in editing. A batch writes its rows by ID without reading them into the current row: the
// caller moves the table (First, Locate, a refill) before reading it again.

#include "core/DroppedPaths.h"
#include "core/GroupRows.h"
#include "core/RowResult.h"
#include <QVector>
#include <functional>
#include <optional>

class TTable;

// Makes the shortcut's row current. Unaddressable when id is UnaddressableId, Gone when no
// row has this ID.
TRowResult LocateShortcut(TTable& docs, qint32 id);
// Whether the table holds any shortcut at all, whatever group it lists; nothing while a row is
// in editing or a transaction is under way (the table stays as the command has it) or when the
// table cannot be read. The table lists what it listed before.
std::optional<bool> HoldsShortcuts(TTable& docs);

// What the window showed of a shortcut. A command compares it with the row stored under the ID
// before it writes: another program may have changed the row, or deleted it and given its ID to
// a row of its own (a table without AUTOINCREMENT, a reset sequence).
struct TShownShortcut {
    qint32 Id = 0;
    QString Name;
    QString Path;
    std::optional<qint32> GroupId; // none: the list showed no one group (the root, find results)
};

// Makes the shortcut's row current as LocateShortcut does; Changed when its name, path or
// (when shown) group differ from what was shown.
TRowResult LocateShownShortcut(TTable& docs, const TShownShortcut& shown);

// Stores the shortcut the dialog edited (the table in editing since StartRowEdit) with its
// path: a new one in groupId, a changed one is the row of id. Gone when a changed shortcut's
// row was deleted while the dialog was open; any other failure throws.
TRowResult StoreShortcutRow(TTable& docs, TRowEdit edit, qint32 id, qint32 groupId,
                            const QString& path);

// Called once a row of a batch is stored (a progress display steps on).
using TBatchStep = std::function<void()>;

struct TBatchResult {
    TRowResult Result = TRowResult::Done; // Unaddressable: nothing was tried
    QVector<int> Gone;                    // positions in ids of rows another program deleted
    QVector<int> Changed; // positions of rows that are no longer what was shown (left alone)
};

// Deletes the rows of ids.
TBatchResult DeleteShortcuts(TTable& docs, const QVector<qint32>& ids, const TBatchStep& step);
// Deletes the shown rows that are still what was shown (LocateShownShortcut).
TBatchResult DeleteShortcuts(TTable& docs, const QVector<TShownShortcut>& shown,
                             const TBatchStep& step);
// Stores groupId as the group of the rows of ids. Unaddressable also when groupId is.
TBatchResult MoveShortcuts(TTable& docs, const QVector<qint32>& ids, qint32 groupId,
                           const TBatchStep& step);
// Moves the shown rows that are still what was shown.
TBatchResult MoveShortcuts(TTable& docs, const QVector<TShownShortcut>& shown, qint32 groupId,
                           const TBatchStep& step);
// Stores paths[i] as the path of the row of ids[i].
TBatchResult RepointShortcuts(TTable& docs, const QVector<qint32>& ids, const QStringList& paths,
                              const TBatchStep& step);
// Adds a shortcut in groupId for every storable path, named after its file-name part; returns
// the paths that cannot be stored as text, in drop order; added, when given, gets the IDs of
// the rows stored (those whose ID is no 32-bit integer left out).
QStringList AddDroppedShortcuts(TTable& docs, const QVector<TDroppedPath>& paths, qint32 groupId,
                                const TBatchStep& step, QVector<qint32>* added = nullptr);
