// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether one node of a tree lies in the subtree of another, for any node type that can name
// its parent.

// True when node is root itself or lies anywhere below it; parentOf(n) gives n's parent or
// nullptr at the top level.
template <class Node, class ParentOf>
bool IsInSubtree(const Node* root, const Node* node, ParentOf parentOf) {
    for (const Node* p = node; p; p = parentOf(p))
        if (p == root)
            return true;
    return false;
}
