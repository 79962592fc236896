// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The move rules of groups: what may move where, which Parent a moved group gets, and which
// rows are written so that every group is shown at the next load where the tree shows it now.

#include "catalog/store/GroupForest.h"
#include "core/Subtree.h"
#include <type_traits>

class TTable;

enum class TMoveCheck {
    Allowed,
    RootFixed,      // the root "Все документы" never moves
    IntoOwnSubtree, // a group goes neither under itself nor under one of its descendants
};

// target: where the group would go (nullptr: not known yet, only the moved group is checked).
template <class Node, class ParentOf>
TMoveCheck CheckGroupMove(const Node* rootNode, std::type_identity_t<const Node*> moved,
                          std::type_identity_t<const Node*> target, ParentOf parentOf) {
    if (moved == rootNode)
        return TMoveCheck::RootFixed;
    if (target && IsInSubtree(moved, target, parentOf))
        return TMoveCheck::IntoOwnSubtree;
    return TMoveCheck::Allowed;
}

// Where a moved group's node goes among the nodes of its new parent.
enum class TAttach { LastSibling, LastChild };

struct TGroupPlace {
    qint32 Parent; // the Parent to store: a group's ID, 0 for the top level
    TAttach Attach;
    friend bool operator==(const TGroupPlace&, const TGroupPlace&) = default;
};

// The move dialog picked the group targetId (RootGroupId: the root, so the top level).
TGroupPlace PlaceMovedGroup(qint32 targetId);

// Where a dragged group node is dropped on the tree.
enum class TDropPlace {
    OnNode,   // on a node's picture or text: a child of it (on the root: the last top-level group)
    OnIndent, // left of a node: the last sibling of that node, under the parent the tree shows
    Nowhere,  // below the last node: the last top-level group
};
// targetId: the node dropped on (RootGroupId for the root; unused for Nowhere); targetParentId:
// the group shown above it, 0 at the top level.
TGroupPlace PlaceDroppedGroup(TDropPlace place, qint32 targetId, qint32 targetParentId);

struct TParentWrite {
    qint32 ID;
    qint32 Parent;
    friend bool operator==(const TParentWrite&, const TParentWrite&) = default;
};

// The rows to write when group moved gets Parent newParent: its own row, and every row whose
// stored parents (a cycle, a chain through the moved group) would otherwise show it at the
// next load somewhere else than shownAfter says. shownAfter: ID -> the ID of the group shown
// above it once the move is made (0: top level), for every group the tree shows; moved's own
// entry is taken as newParent. Rows without an addressable ID are never written.
QVector<TParentWrite> ParentWrites(const QVector<TGroupRow>& stored,
                                   QHash<qint32, qint32> shownAfter, qint32 moved,
                                   qint32 newParent);

enum class TGroupMoveResult {
    Done,
    ParentGone,
    GroupGone,
    Unaddressable,
    ParentChanged, // a group's row is no longer what the tree showed (LocateGroupAsShown)
    GroupChanged,
};

// Stores the move in one transaction (ParentWrites over the rows as stored now). Both groups
// are found by their IDs first: a group another program deleted is neither moved nor given a
// child. A failure of the store rolls everything back and throws.
TGroupMoveResult StoreGroupMove(TTable& groups, qint32 moved, qint32 newParent,
                                const QHash<qint32, qint32>& shownAfter);

// The names the tree showed for the moved group and its new parent: a group whose row no
// longer holds that name is neither moved nor given a child.
struct TShownMove {
    QString Moved;
    QString Parent; // unused for the top level
};
TGroupMoveResult StoreGroupMove(TTable& groups, qint32 moved, qint32 newParent,
                                const QHash<qint32, qint32>& shownAfter, const TShownMove& shown);
