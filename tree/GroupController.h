// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TGroupController: the group tree of the main window and its commands. It builds the tree from
// the group table, filters the shortcut table to the selected group, and owns the group commands
// as actions (add, edit, delete, move, expand and collapse the tree) and the tree's drag and
// drop. What the shortcut list does for it (filling the list, moving the selected shortcuts)
// comes in through the functions of TGroupControllerParts; the window wires both sides.

#include "platform/Platform.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TGroupTreeView;
class TCatalogue;
class TImageList;
class TShortcutListView;
class TStatusBar;
class TTreeNode;
class TUndoStack;

// What the controller works with, all owned by the window.
struct TGroupControllerParts {
    QWidget* Window = nullptr;   // the dialogs' parent; its keys work in the whole window
    QWidget* TreePane = nullptr; // the tree's pane: its keys work while the focus is in it
    TGroupTreeView* Tree = nullptr;
    TImageList* TreeImages = nullptr;  // the tree's pictures, shared by the move dialog's tree
    TCatalogue* Catalogue = nullptr;   // its groups; the list shows the selected group's
    TShortcutListView* List = nullptr; // the list: the tree takes its shortcuts when dropped
    TStatusBar* StatusBar = nullptr;
    TPlatformServices Platform;
    TUndoStack* Undo = nullptr; // every command marks its step

    // The list shows the shortcuts of the catalogue's listed group.
    std::function<void()> FillList;
    // While true, a change of the selection leaves the list as it is (a reload fills it once).
    std::function<bool()> ListFillHeld;
    // True before the window first shows: the list is filled when first used.
    std::function<bool()> ListFillDeferred;
    // Stores groupId as the group of every selected shortcut in one transaction (throws on a
    // failure); the captions of the rows another program deleted, changed gets those it changed.
    std::function<QStringList(int groupId, QStringList& changed)> MoveSelectedShortcuts;
    // The list follows what a command stored without a refill.
    std::function<void()> ListStoredShortcuts;
    // Says which shortcuts another program deleted or changed, and refills the list.
    std::function<void(const QStringList& gone, const QStringList& changed)> ReportShortcutsGone;
};

class TGroupController : public QObject {
    Q_OBJECT
public:
    // parent: the window, so that its findChild finds the actions.
    TGroupController(TGroupControllerParts parts, QObject* parent);
    ~TGroupController() override;

    QAction* AddGroupAction() const { return FAddGroup; }
    QAction* EditGroupAction() const { return FEditGroup; }
    QAction* DeleteGroupAction() const { return FDeleteGroup; }
    // The group's context menu only: the group with its content into the bin (table files).
    QAction* DeleteGroupWithContentAction() const { return FDeleteGroupWithContent; }
    QAction* MoveGroupAction() const { return FMoveGroup; }
    QAction* ExpandGroupsAction() const { return FExpandGroups; }
    QAction* CollapseGroupsAction() const { return FCollapseGroups; }

    // The group menu of this node is about to show: its commands are enabled as they apply to
    // the node (the root is neither edited, deleted nor moved) until the menu hides.
    void MenuShowing(QMenu* menu, TTreeNode* node);

    // Reads the tree again from the group table; the root ends up selected.
    void LoadGroupTree();
    // The list shows the shortcuts of the selected group (the root: all of them). When the
    // refill fails, the tree selects the group the list still shows and the failure goes on.
    void ShowSelectedGroup();
    // The node of the group with this ID; nullptr when the tree shows none.
    TTreeNode* NodeOfGroup(int id) const;
    // Says that the group's row was deleted by another program (changed: is no longer what the
    // tree showed), and reloads the tree, keeping the nearest selected group that is still there.
    void ReportGroupGone(const QString& name, bool changed = false);
    // The move dialog over a copy of the tree, starting at the selected node: the dialog's
    // result; picked gets the node of this tree last selected in the dialog (nullptr for none).
    int ChooseGroup(TTreeNode*& picked);

public Q_SLOTS:
    void AddGroup();
    void EditGroup();
    void DeleteGroup();
    void DeleteGroupWithContent();
    void MoveGroup();
    void ExpandAll();
    void CollapseAll();
    // A tree refused to expand a node past its depth limit: the status bar says so.
    void SayDepthLimit();
    // What may be dropped on the tree: its own nodes and the list's shortcuts.
    void AcceptDrag(QObject* source, bool& accept);
    // A node or the list's shortcuts dropped at (x, y) of the tree's viewport.
    void Drop(QObject* source, int x, int y);

private:
    TGroupControllerParts F;
    QAction* FAddGroup = nullptr;
    QAction* FEditGroup = nullptr;
    QAction* FDeleteGroup = nullptr;
    QAction* FDeleteGroupWithContent = nullptr;
    QAction* FMoveGroup = nullptr;
    QAction* FExpandGroups = nullptr;
    QAction* FCollapseGroups = nullptr;
    QPointer<QMenu> FMenu; // the group menu that set the commands' enabled state

    QAction* MakeAction(const char* name, const QString& text, const QString& tip,
                        const char* picture);
    // Adds a group under the selected one (edit false) or renames the selected group.
    void AddOrEditGroup(bool edit);
    // Deletes the selected group: an empty one (refusing one with content), or withContent
    // the group with everything below it into the bin.
    void DeleteSelectedGroup(bool withContent);
    // Stores the move of node under parent (nullptr: the top level) in one transaction, with
    // the shown parent of every group whose stored parents would show it elsewhere; false when
    // a group's row is gone (said and the tree reloaded). The tree is not changed.
    bool StoreGroupMove(TTreeNode* node, TTreeNode* parent);
    void DropShortcuts(TTreeNode* target);
};
