// SPDX-License-Identifier: GPL-3.0-or-later
// The group controller's actions and keys, the group menu's enabled commands, and expanding and
// collapsing the whole tree.
#include "tree/GroupController.h"

#include "catalog/history/BinStep.h"
#include "controls/Palette.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

TGroupController::TGroupController(TGroupControllerParts parts, QObject* parent)
    : QObject(parent), F(std::move(parts)) {
    setObjectName(QStringLiteral("GroupController"));
    FAddGroup = MakeAction("actionAddGroup", QStringLiteral("Добавить узел…"),
                           QStringLiteral("Добавить узел [Ctrl + Ins]"), "folder-add");
    FEditGroup = MakeAction("actionEditGroup", QStringLiteral("Редактировать узел…"),
                            QStringLiteral("Редактировать узел [F2]"), "folder-edit");
    FDeleteGroup = MakeAction("actionDeleteGroup", QStringLiteral("Удалить узел"),
                              QStringLiteral("Удалить узел [Ctrl + Del]"), "folder-del");
    FDeleteGroupWithContent = MakeAction(
        "actionDeleteGroupWithContent", QStringLiteral("Удалить в корзину с содержимым"),
        QStringLiteral("Удалить узел со всеми подузлами и ярлыками в корзину"), "folder-del");
    FMoveGroup = MakeAction("actionMoveGroup", QStringLiteral("Переместить узел…"),
                            QStringLiteral("Переместить узел [Ctrl + M]"), "folder-move");
    FExpandGroups = MakeAction("actionExpandGroups", QStringLiteral("Раскрыть дерево"),
                               QStringLiteral("Раскрыть дерево [Ctrl + +]"), "folder-zoom-in");
    FCollapseGroups = MakeAction("actionCollapseGroups", QStringLiteral("Свернуть дерево"),
                                 QStringLiteral("Свернуть дерево [Ctrl + -]"), "folder-zoom-out");

    // Ctrl+Ins and Ctrl+Del add and delete a group wherever the focus is; F2 and Ctrl+M edit and
    // move the group while the focus is in the tree's pane (in the list they are the shortcut's).
    // Ctrl++ is also Ctrl+= (the key under it) and Ctrl+Shift++ where + is a key of its own.
    const auto keys = [](QAction* action, QWidget* widget, Qt::ShortcutContext context,
                         const QList<QKeySequence>& sequences) {
        action->setShortcuts(sequences);
        action->setShortcutContext(context);
        widget->addAction(action);
    };
    keys(FAddGroup, F.Window, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    keys(FDeleteGroup, F.Window, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    keys(FEditGroup, F.TreePane, Qt::WidgetWithChildrenShortcut, {QKeySequence(Qt::Key_F2)});
    keys(FMoveGroup, F.TreePane, Qt::WidgetWithChildrenShortcut,
         {QKeySequence(Qt::CTRL | Qt::Key_M)});
    keys(FExpandGroups, F.Window, Qt::WindowShortcut,
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
    keys(FCollapseGroups, F.Window, Qt::WindowShortcut, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});

    connect(FAddGroup, &QAction::triggered, this, &TGroupController::AddGroup);
    connect(FEditGroup, &QAction::triggered, this, &TGroupController::EditGroup);
    connect(FDeleteGroup, &QAction::triggered, this, &TGroupController::DeleteGroup);
    connect(FDeleteGroupWithContent, &QAction::triggered, this,
            &TGroupController::DeleteGroupWithContent);
    connect(FMoveGroup, &QAction::triggered, this, &TGroupController::MoveGroup);
    connect(FExpandGroups, &QAction::triggered, this, &TGroupController::ExpandAll);
    connect(FCollapseGroups, &QAction::triggered, this, &TGroupController::CollapseAll);

    connect(F.Tree, &TGroupTreeView::OnChange, this, [this] { ShowSelectedGroup(); });
    connect(F.Tree, &TGroupTreeView::OnDepthLimit, this, &TGroupController::SayDepthLimit);
    connect(F.Tree, &TGroupTreeView::OnDragOver, this,
            [this](QObject*, QObject* source, int, int, TDragState, bool& accept) {
                AcceptDrag(source, accept);
            });
    connect(F.Tree, &TGroupTreeView::OnDragDrop, this,
            [this](QObject*, QObject* source, int x, int y) { Drop(source, x, y); });
}

TGroupController::~TGroupController() = default;

QAction* TGroupController::MakeAction(const char* name, const QString& text, const QString& tip,
                                      const char* picture) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(tip);
    // the picture of the tree's button, lightened as the button's in a dark palette
    Palette::SetLegibleIcon(
        action, QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(picture))), F.Window);
    return action;
}

void TGroupController::MenuShowing(QMenu* menu, TTreeNode* node) {
    const bool root = F.Tree->AbsoluteIndexOf(node) == 0;
    for (QAction* action : {FEditGroup, FDeleteGroup, FMoveGroup})
        action->setEnabled(!root);
    // the bin is there for a catalogue of table files only
    FDeleteGroupWithContent->setEnabled(!root);
    FDeleteGroupWithContent->setVisible(
        !BinStep::FolderOf(F.Catalogue->GroupsFile(), F.Catalogue->ShortcutsFile()).isEmpty());
    // Another menu closing after this one was made leaves the state to this one; the keys and
    // buttons work on the root again once the menu is gone (they say why nothing is done).
    FMenu = menu;
    const auto restore = [this, menu] {
        if (FMenu != menu)
            return;
        FMenu = nullptr;
        for (QAction* action : {FEditGroup, FDeleteGroup, FDeleteGroupWithContent, FMoveGroup})
            action->setEnabled(true);
    };
    connect(menu, &QMenu::aboutToHide, this, restore);
    connect(menu, &QObject::destroyed, this, [this] {
        if (FMenu)
            return;
        for (QAction* action : {FEditGroup, FDeleteGroup, FDeleteGroupWithContent, FMoveGroup})
            action->setEnabled(true);
    });
}

void TGroupController::SayDepthLimit() {
    F.StatusBar->SetPanelText(0, QStringLiteral("Группы глубже %1 уровней не раскрываются")
                                     .arg(TGroupTreeView::MaxExpandDepth));
}

void TGroupController::ExpandAll() {
    if (F.Tree->NodeCount() == 0)
        return;
    const bool hadFocus = F.Tree->hasFocus();
    F.Tree->hide();
    F.Tree->FullExpand();
    F.Tree->show();
    if (hadFocus)
        F.Tree->setFocus();
}

void TGroupController::CollapseAll() {
    if (F.Tree->NodeCount() == 0)
        return;
    // The tree stays shown (hiding it would lay out and paint the window again and move the
    // focus): the collapse is one step of the view, and the tree's change event refills the list
    // only when the collapse moved the selection to another group.
    F.Tree->FullCollapse();
}
