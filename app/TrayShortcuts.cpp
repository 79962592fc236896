// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the shortcuts in the tray menu. "Ярлыки" holds a submenu per group of the tree, with
// the group's child groups and its shortcuts; every submenu is filled from the tables when it
// opens, never before, and lists at most TrayShortcutLimit shortcuts, then "Ещё… (N)", which
// shows the window on that group. A shortcut clicked opens its document as a double click does.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {
constexpr int TrayShortcutLimit = 50;
// The group a submenu lists (a dynamic property of the submenu).
constexpr const char* GroupProperty = "FerlaxGroup";
} // namespace

void TfmMain::CreateTrayShortcuts() {
    FTrayShortcuts = new QMenu(QStringLiteral("Ярлыки"), PopupMenuTray);
    FTrayShortcuts->setObjectName(QStringLiteral("pmTrayShortcuts"));
    FTrayShortcuts->menuAction()->setObjectName(QStringLiteral("pmTrayShortcutsItem"));
    FTrayShortcuts->setProperty(GroupProperty, -1); // the root: the top-level groups
    PopupMenuTray->insertMenu(pmTrayOpen, FTrayShortcuts);
    PopupMenuTray->insertSeparator(pmTrayOpen)->setObjectName(QStringLiteral("pmTraySep0"));
    // under an open dialog only "Восстановить" acts, as with the other items
    connect(PopupMenuTray, &QMenu::aboutToShow, this, [this] {
        FTrayShortcuts->menuAction()->setEnabled(!QApplication::activeModalWidget());
    });
    connect(FTrayShortcuts, &QMenu::aboutToShow, this,
            [this] { FillTrayGroup(FTrayShortcuts, NodeOfTrayGroup(-1)); });
}

TTreeNode* TfmMain::NodeOfTrayGroup(int id) const {
    if (id == -1)
        return TreeView->NodeCount() > 0 ? TreeView->NodeAt(0) : nullptr;
    return NodeOfGroup(id);
}

void TfmMain::FillTrayGroup(QMenu* menu, TTreeNode* node) {
    // What the menu showed the last time goes; submenus are made anew, empty until opened.
    for (QMenu* old : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    menu->clear();
    if (!node) {
        menu->addAction(QStringLiteral("(группа удалена)"))->setEnabled(false);
        return;
    }
    // the whole catalogue's node heads the tree; the top-level groups follow it
    const bool root = node == NodeOfTrayGroup(-1);
    QVector<TTreeNode*> groups;
    if (root) {
        for (int i = 1; i < TreeView->topLevelItemCount(); ++i)
            groups << static_cast<TTreeNode*>(TreeView->topLevelItem(i));
    } else {
        for (int i = 0; i < node->childCount(); ++i)
            groups << node->Child(i);
    }
    const QIcon folder = ImageListTree.Icon(0);
    for (TTreeNode* child : groups) {
        QMenu* sub = menu->addMenu(folder, child->Text());
        const int id = child->StateIndex;
        sub->setProperty(GroupProperty, id);
        QPointer<QMenu> guard(sub);
        connect(sub, &QMenu::aboutToShow, this, [this, guard, id] {
            if (guard)
                FillTrayGroup(guard, NodeOfTrayGroup(id));
        });
    }
    if (node->StateIndex == UnaddressableId)
        return;

    // The group's own shortcuts, from a table of their own: the list's table keeps its filter
    // and its current row.
    const int groupId = node->StateIndex;
    int total = 0;
    QVector<std::pair<QString, QString>> shortcuts; // name, path
    QVector<int> ids;                               // their IDs, UnaddressableId where none
    try {
        if (!FTrayDocs) {
            FTrayDocs = new TTable(this);
            FTrayDocs->setObjectName(QStringLiteral("taTrayDocs"));
            FTrayDocs->DatabaseName = taDocs->DatabaseName;
            FTrayDocs->TableName = taDocs->TableName;
        }
        if (!FTrayDocs->Active())
            FTrayDocs->Open();
        FTrayDocs->SetFilter(QStringLiteral("GroupID = ") + QString::number(groupId));
        FTrayDocs->SetFiltered(true);
        total = FTrayDocs->RecordCount();
        TField& name = FTrayDocs->FieldByName(QStringLiteral("Name"));
        TField& path = FTrayDocs->FieldByName(QStringLiteral("Path"));
        TField& rowId = FTrayDocs->FieldByName(QStringLiteral("ID"));
        for (FTrayDocs->First(); !FTrayDocs->Eof() && shortcuts.size() < TrayShortcutLimit;
             FTrayDocs->Next()) {
            shortcuts.append({name.AsString(), path.AsString()});
            ids.append(rowId.TryAsInteger().value_or(UnaddressableId));
        }
        // a read stopped before the end would keep the table from other programs' writes
        FTrayDocs->RestoreFilter(FTrayDocs->Filter(), FTrayDocs->Filtered());
        total = qMax(total, int(shortcuts.size()));
    } catch (const EDatabaseError& e) {
        // the menu says it; a box over the tray would be lost behind the menu
        menu->addAction(QStringLiteral("Каталог не прочитан: ") + e.Message())->setEnabled(false);
        return;
    }
    if (!groups.isEmpty() && !shortcuts.isEmpty())
        menu->addSeparator();
    const QIcon program(QStringLiteral(":/pictures/ferlax.svg"));
    for (qsizetype k = 0; k < shortcuts.size(); ++k) {
        const auto& [name, path] = shortcuts.at(k);
        // "&" in a name is shown, not taken as a mnemonic
        QString text = name;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item =
            menu->addAction(FShowIcon ? FPlatform.Shell->AssociatedIcon(path) : program, text);
        item->setToolTip(PlainToolTip(path));
        connect(item, &QAction::triggered, this, [this, id = ids.at(k), name, opened = path] {
            OpenTrayShortcut(id, name, opened);
        });
    }
    if (total > int(shortcuts.size())) {
        QAction* more =
            menu->addAction(QStringLiteral("Ещё… (%1)").arg(total - int(shortcuts.size())));
        more->setObjectName(QStringLiteral("pmTrayMore"));
        connect(more, &QAction::triggered, this, [this, groupId] { ShowGroupFromTray(groupId); });
    }
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("(пусто)"))->setEnabled(false);
}

void TfmMain::ShowGroupFromTray(int groupId) {
    RxTrayIconDblClick(FTrayShortcuts);
    // under an open dialog the window only comes back
    if (QApplication::activeModalWidget())
        return;
    TTreeNode* node = NodeOfTrayGroup(groupId);
    if (!node)
        return;
    if (TreeView->Selected() != node) {
        TreeView->Select(node);
        TreeViewChange(TreeView, node);
    }
}
