// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A group's place in the tree as the window writes it: its name after its parents' names, with
// " / " between ("Работа / Письма").
#include <QHash>
#include <QString>

class TTreeNode;
class TGroupTreeView;

QString GroupPath(const TTreeNode* node);
// The place of every group node of the tree, the root's node aside, by the group's ID.
QHash<int, QString> GroupPaths(const TGroupTreeView* tree);
