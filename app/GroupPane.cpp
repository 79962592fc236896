// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the group controller made over the tree's pane once the catalogue is open, its
// buttons, and what the window's other parts ask of it.
#include "app/Main.h"

#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/GroupController.h"
#include <QAction>
#include <QToolButton>

void TfmMain::CreateGroupController() {
    TGroupControllerParts parts;
    parts.Window = this;
    parts.TreePane = FTreePane;
    parts.Tree = FGroupTree;
    parts.TreeImages = &ImageListTree;
    parts.Catalogue = FCatalogue.get();
    parts.List = FShortcutList;
    parts.StatusBar = FStatusBar;
    parts.Platform = FPlatform;
    parts.Undo = FUndo;
    parts.FillList = [this] { LoadDocList(); };
    parts.ListFillHeld = [this] { return FHoldListFill; };
    parts.ListFillDeferred = [this] { return FirstActivate && !isVisible(); };
    parts.MoveSelectedShortcuts = [this](int groupId, QStringList& changed) {
        return MoveSelectedShortcuts(groupId, changed);
    };
    parts.ListStoredShortcuts = [this] { ListStoredShortcuts(0); };
    parts.ReportShortcutsGone = [this](const QStringList& gone, const QStringList& changed) {
        ReportShortcutsGone(gone, changed);
    };
    FGroups = new TGroupController(std::move(parts), this);
    FPreviewActions << FGroups->AddGroupAction() << FGroups->DeleteGroupAction();

    // The buttons keep their own look (glyph, size, hint): a click triggers the action, and a
    // button is enabled as its action is.
    const auto follow = [this](QToolButton* button, QAction* action) {
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
        button->setEnabled(action->isEnabled());
    };
    follow(FExpandGroupsButton, FGroups->ExpandGroupsAction());
    follow(FCollapseGroupsButton, FGroups->CollapseGroupsAction());
    follow(FAddGroupButton, FGroups->AddGroupAction());
    follow(FDeleteGroupButton, FGroups->DeleteGroupAction());
    follow(FEditGroupButton, FGroups->EditGroupAction());
    follow(FMoveGroupButton, FGroups->MoveGroupAction());
}

void TfmMain::LoadGroupTree() {
    FGroups->LoadGroupTree();
}

void TfmMain::ReportGroupGone(const QString& name, bool changed) {
    FGroups->ReportGroupGone(name, changed);
}

int TfmMain::ChooseGroup(TTreeNode*& picked) {
    return FGroups->ChooseGroup(picked);
}
