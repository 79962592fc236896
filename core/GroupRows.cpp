// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GroupRows.h"

#include "catalog/Table.h"

// Finds, edits, stores and deletes single rows of the group table. A dialog's edit starts with
// StartRowEdit and ends with StoreGroupRow, after which the current row's name and ID can be read.
TRowResult LocateGroup(TTable& groups, qint32 id) {
    if (id == UnaddressableId)
        return TRowResult::Unaddressable;
    return groups.Locate(QStringLiteral("ID"), id) ? TRowResult::Done : TRowResult::Gone;
}

bool LocateShownGroup(TTable& groups, qint32 id) {
    return id == RootGroupId || LocateGroup(groups, id) == TRowResult::Done;
}

void StartRowEdit(TTable& table, TRowEdit edit) {
    if (edit == TRowEdit::Add)
        table.Append();
    else
        table.Edit();
}

TRowResult StoreGroupRow(TTable& groups, TRowEdit edit, qint32 id) {
    try {
        // For Add, id is the parent to store; for Change it is the group's own ID, used only to
        // look the row up after a failure.
        if (edit == TRowEdit::Add)
            groups.FieldByName(QStringLiteral("Parent")).SetAsInteger(id);
        groups.Post();
    } catch (const EDatabaseError&) {
        groups.CancelQuietly();
        // The row was deleted while the dialog was open: that is told instead of the store's
        // words.
        bool gone = false;
        // If this lookup throws too, gone stays false and the rethrow below passes on the original
        // store error.
        try {
            gone = edit == TRowEdit::Change && !groups.Locate(QStringLiteral("ID"), id);
        } catch (...) {
        }
        if (!gone)
            throw;
        return TRowResult::Gone;
    } catch (...) {
        groups.CancelQuietly();
        throw;
    }
    return TRowResult::Done;
}

QString CurrentGroupName(TTable& groups) {
    return groups.FieldByName(QStringLiteral("Name")).AsString();
}

qint32 CurrentGroupId(TTable& groups) {
    return groups.FieldByName(QStringLiteral("ID")).AsInteger();
}

TRowResult DeleteGroup(TTable& groups, qint32 id) {
    const TRowResult found = LocateGroup(groups, id);
    // Delete acts on the current row, so it runs only when LocateGroup has just set it.
    if (found == TRowResult::Done)
        groups.Delete();
    return found;
}
