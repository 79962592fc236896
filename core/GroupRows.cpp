// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GroupRows.h"

#include "catalog/store/Table.h"

// Finds, checks, edits and deletes rows of the group table through its current row. LocateGroup is
// the common first step: it makes a row current, and the name check, the deletions and the
// shown-group test build on its result. Editing runs from StartRowEdit to StoreGroupRow, with the
// fields filled in between.
TRowResult LocateGroup(TTable& groups, qint32 id) {
    if (id == UnaddressableId)
        return TRowResult::Unaddressable;
    return groups.Locate(QStringLiteral("ID"), id) ? TRowResult::Done : TRowResult::Gone;
}

QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Space is code 32, so it is cut as well: a space, a tab, "AB" and a space give begin 2 and
    // end 4. A text of such characters alone ends with begin equal to end and yields an empty
    // string.
    while (begin < end && text[begin].unicode() < 33)
        ++begin;
    while (end > begin && text[end - 1].unicode() < 33)
        --end;
    return text.mid(begin, end - begin);
}

TRowResult LocateGroupAsShown(TTable& groups, qint32 id, const QString& shownName) {
    const TRowResult found = LocateGroup(groups, id);
    if (found != TRowResult::Done)
        return found;
    const QString stored = CurrentGroupName(groups);
    // Either form of the stored name matches, so blanks around it do not count as a change.
    return stored == shownName || TrimControls(stored) == shownName ? TRowResult::Done
                                                                    : TRowResult::Changed;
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
        // For Add the id is the new parent; for Change it is the row's own ID, needed only if Post
        // fails.
        if (edit == TRowEdit::Add)
            groups.FieldByName(QStringLiteral("Parent")).SetAsInteger(id);
        groups.Post();
    } catch (const EDatabaseError&) {
        groups.CancelQuietly();
        // The row was deleted while the dialog was open: that is told instead of the store's
        // words.
        bool gone = false;
        try {
            gone = edit == TRowEdit::Change && !groups.Locate(QStringLiteral("ID"), id);
        } catch (...) {
        }
        // A lookup that itself throws leaves gone false, so the error from the failed store is the
        // one passed on.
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
    if (found == TRowResult::Done)
        groups.Delete();
    return found;
}

TRowResult DeleteGroup(TTable& groups, qint32 id, const QString& shownName) {
    const TRowResult found = LocateGroupAsShown(groups, id, shownName);
    if (found == TRowResult::Done)
        groups.Delete();
    return found;
}
