// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands over the group table: each finds its row by ID, so that it never works on
// another group's row nor under a group another program deleted. A store failure throws
// EDatabaseError with no row left in editing.

#include "core/RowResult.h"
#include <QString>

class TTable;

// Makes the group's row current. Unaddressable when id is UnaddressableId, Gone when no row
// has this ID.
TRowResult LocateGroup(TTable& groups, qint32 id);

// The text without leading and trailing characters whose codes are below 33 (as the group
// dialog stores a name and a renamed group's node shows it).
QString TrimControls(const QString& text);

// Makes the group's row current as LocateGroup does; Changed when its stored name is not the
// name the tree showed (another program renamed the group, or gave its ID to another group).
TRowResult LocateGroupAsShown(TTable& groups, qint32 id, const QString& shownName);

// Whether the group a node shows is still there, for a command that puts something into it:
// the root "Все документы" (RootGroupId) has no row and always is; any other group's row is
// made current, and false means it is gone or cannot be named.
bool LocateShownGroup(TTable& groups, qint32 id);

// A group dialog edits the table's row in editing: a new group, or a group's own row.
enum class TRowEdit { Add, Change };

// Puts the table in editing for the dialog: a new row, or (Change) the current row.
void StartRowEdit(TTable& table, TRowEdit edit);

// Stores the group the dialog edited: a new group goes under parentId (0: the top level); a
// changed group is the row of groupId. Gone when a changed group's row was deleted while the
// dialog was open; any other failure throws. Nothing stays in editing either way.
TRowResult StoreGroupRow(TTable& groups, TRowEdit edit, qint32 id);

// The stored name and ID of the table's current row, after StoreGroupRow.
QString CurrentGroupName(TTable& groups);
qint32 CurrentGroupId(TTable& groups);

// Deletes the group's row, found by its ID.
TRowResult DeleteGroup(TTable& groups, qint32 id);
// Deletes the group's row when it is still what the tree showed (LocateGroupAsShown).
TRowResult DeleteGroup(TTable& groups, qint32 id, const QString& shownName);
