// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GroupMoves.h"

#include "catalog/store/Table.h"
#include "core/GroupRows.h"
#include "core/RowResult.h"

// Turns a picked or dropped-on target into the Parent to store and the node's place, then works
// out which rows that move changes and stores them. Both StoreGroupMove overloads go through
// Store, which locates the new parent and the moved group before it opens a transaction.
// ParentWrites then compares the rows read inside that transaction with the tree as shown.
// Refusals come back as results, while store failures are thrown.
TGroupPlace PlaceMovedGroup(qint32 targetId) {
    if (targetId == RootGroupId)
        return {0, TAttach::LastSibling};
    return {targetId, TAttach::LastChild};
}

TGroupPlace PlaceDroppedGroup(TDropPlace place, qint32 targetId, qint32 targetParentId) {
    switch (place) {
    case TDropPlace::OnNode:
        return PlaceMovedGroup(targetId);
    case TDropPlace::OnIndent:
        // A drop left of group 7, shown under group 3, gives Parent 3; where 7 is at the top
        // level, it gives 0.
        return {targetParentId, TAttach::LastSibling};
    case TDropPlace::Nowhere:
        break;
    }
    return {0, TAttach::LastSibling};
}

QVector<TParentWrite> ParentWrites(const QVector<TGroupRow>& stored,
                                   QHash<qint32, qint32> shownAfter, qint32 moved,
                                   qint32 newParent) {
    shownAfter.insert(moved, newParent);
    QVector<TGroupRow> rows = stored;
    // The new Parent goes into the copy before the forest is built, so that ShownParents answers
    // for the table as it will be after the move.
    for (TGroupRow& row : rows)
        if (row.ID == moved)
            row.Parent = newParent;
    const QHash<qint32, qint32> shown = TGroupForest(rows).ShownParents();
    QVector<TParentWrite> writes;
    for (const TGroupRow& row : rows) {
        if (row.ID == UnaddressableId)
            continue;
        const auto it = shownAfter.constFind(row.ID);
        // The moved row is written even if the forest already shows it in place. Another row is
        // written only when the two disagree: if shownAfter puts group 7 under 3 but the forest
        // gives 0, {7, 3} is added. A row absent from shownAfter keeps its Parent.
        if (row.ID == moved || (it != shownAfter.constEnd() && shown.value(row.ID) != it.value()))
            writes.append({row.ID, it.value()});
    }
    return writes;
}

namespace {

TGroupMoveResult Store(TTable& groups, qint32 moved, qint32 newParent,
                       const QHash<qint32, qint32>& shownAfter, const TShownMove* shown) {
    // The top level has no row to locate, so Parent 0 skips this check.
    if (newParent != 0) {
        const TRowResult parent = shown ? LocateGroupAsShown(groups, newParent, shown->Parent)
                                        : LocateGroup(groups, newParent);
        if (parent == TRowResult::Unaddressable)
            return TGroupMoveResult::Unaddressable;
        if (parent == TRowResult::Gone)
            return TGroupMoveResult::ParentGone;
        if (parent == TRowResult::Changed)
            return TGroupMoveResult::ParentChanged;
    }
    const TRowResult group =
        shown ? LocateGroupAsShown(groups, moved, shown->Moved) : LocateGroup(groups, moved);
    if (group == TRowResult::Unaddressable)
        return TGroupMoveResult::Unaddressable;
    if (group == TRowResult::Gone)
        return TGroupMoveResult::GroupGone;
    if (group == TRowResult::Changed)
        return TGroupMoveResult::GroupChanged;
    try {
        groups.StartTransaction();
        const QVector<TParentWrite> writes =
            ParentWrites(ReadGroupRows(groups), shownAfter, moved, newParent);
        for (const TParentWrite& write : writes) {
            // A row that was read but is no longer found aborts the whole move, so the writes
            // already posted are rolled back too.
            if (!groups.Locate(QStringLiteral("ID"), write.ID))
                throw EDatabaseError(
                    QStringLiteral("Группа %1 не найдена в каталоге").arg(write.ID));
            groups.Edit();
            groups.FieldByName(QStringLiteral("Parent")).SetAsInteger(write.Parent);
            groups.Post();
        }
        groups.Commit();
    } catch (...) {
        groups.Rollback();
        groups.CancelQuietly();
        throw;
    }
    return TGroupMoveResult::Done;
}

} // namespace

TGroupMoveResult StoreGroupMove(TTable& groups, qint32 moved, qint32 newParent,
                                const QHash<qint32, qint32>& shownAfter) {
    return Store(groups, moved, newParent, shownAfter, nullptr);
}

TGroupMoveResult StoreGroupMove(TTable& groups, qint32 moved, qint32 newParent,
                                const QHash<qint32, qint32>& shownAfter, const TShownMove& shown) {
    return Store(groups, moved, newParent, shownAfter, &shown);
}
