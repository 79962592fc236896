// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the shortcuts in the tray menu. "Ярлыки" holds a submenu per group of the tree, with
// the group's child groups and its shortcuts; every submenu is filled from the tables when it
// opens, never before, and lists at most TrayGroupLimit child groups, then "Ещё узлы… (N)", and
// at most TrayShortcutLimit shortcuts, then "Ещё… (N)"; both show the window on that group. A
// shortcut clicked opens its document as a double click does. Names are shown as stored: "&"
// as itself, the characters that steer the direction of text as marks, a long name shortened.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/ShownText.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "shortcuts/RepairController.h"
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>

namespace {
constexpr int TrayShortcutLimit = 50;
// The most child groups a submenu lists, then "Ещё узлы… (N)": a submenu is made for each, and
// a catalogue of tens of thousands of top-level groups would make them all at once.
constexpr int TrayGroupLimit = 50;
// The group a submenu lists (a dynamic property of the submenu).
constexpr const char* GroupProperty = "FerlaxGroup";
// A tooltip's lines and their length for a name too long for its menu item.
constexpr int TipLineLength = 80;
constexpr int TipLines = 12;

// The widest a menu item's name is shown: two fifths of the screen, elided in the middle beyond
// (the end of a name, its extension, stays in sight), so that the menu and its submenu fit side
// by side.
int NameWidth(const QMenu* menu) {
    const QScreen* screen = menu->screen() ? menu->screen() : QGuiApplication::primaryScreen();
    return qMax(200, screen ? screen->availableGeometry().width() * 2 / 5 : 400);
}

// A name as its menu item shows it, and whether it had to be shortened.
struct TItemName {
    QString Text; // ready for QAction::setText: "&" doubled
    QString Full; // the whole name as shown, when Text is shortened; empty otherwise
};
TItemName ItemName(const QMenu* menu, const QString& stored) {
    const QString shown = ShownText::Visible(stored);
    const QString elided =
        QFontMetrics(menu->font()).elidedText(shown, Qt::ElideMiddle, NameWidth(menu));
    TItemName name;
    name.Text = elided;
    name.Text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (elided != shown) {
        // in lines a tooltip can show, the rest cut
        QStringList lines;
        for (qsizetype at = 0; at < shown.size() && lines.size() < TipLines; at += TipLineLength)
            lines << shown.mid(at, TipLineLength);
        name.Full = lines.join(QLatin1Char('\n'));
        if (shown.size() > qsizetype(TipLines) * TipLineLength)
            name.Full += QChar(0x2026);
    }
    return name;
}
} // namespace

void TfmMain::CreateTrayShortcuts() {
    FTrayShortcuts = new QMenu(QStringLiteral("Ярлыки"), PopupMenuTray);
    FTrayShortcuts->setObjectName(QStringLiteral("pmTrayShortcuts"));
    FTrayShortcuts->menuAction()->setObjectName(QStringLiteral("pmTrayShortcutsItem"));
    FTrayShortcuts->setProperty(GroupProperty, -1); // the root: the top-level groups
    FTrayShortcuts->setToolTipsVisible(true);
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
    const qsizetype groupsShown = qMin<qsizetype>(groups.size(), TrayGroupLimit);
    for (qsizetype k = 0; k < groupsShown; ++k) {
        TTreeNode* child = groups.at(k);
        const TItemName title = ItemName(menu, child->Text());
        QMenu* sub = menu->addMenu(folder, title.Text);
        sub->setToolTipsVisible(true);
        if (!title.Full.isEmpty()) {
            sub->menuAction()->setToolTip(PlainToolTip(title.Full));
            sub->menuAction()->setStatusTip(title.Full);
        }
        const int id = child->StateIndex;
        sub->setProperty(GroupProperty, id);
        QPointer<QMenu> guard(sub);
        connect(sub, &QMenu::aboutToShow, this, [this, guard, id] {
            if (guard)
                FillTrayGroup(guard, NodeOfTrayGroup(id));
        });
    }
    if (groups.size() > groupsShown) {
        QAction* more =
            menu->addAction(QStringLiteral("Ещё узлы… (%1)").arg(groups.size() - groupsShown));
        more->setObjectName(QStringLiteral("pmTrayMoreGroups"));
        const int shownId = root ? -1 : node->StateIndex;
        connect(more, &QAction::triggered, this, [this, shownId] { ShowGroupFromTray(shownId); });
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
        // "&" in a name is shown, not taken as a mnemonic; a long name is shortened
        const TItemName text = ItemName(menu, name);
        QAction* item =
            menu->addAction(FShowIcon ? FPlatform.Shell->AssociatedIcon(path) : program, text.Text);
        if (text.Full.isEmpty()) {
            item->setToolTip(PlainToolTip(path));
        } else {
            item->setToolTip(PlainToolTip(text.Full + QLatin1Char('\n') + path));
            item->setStatusTip(text.Full);
        }
        connect(item, &QAction::triggered, this, [this, id = ids.at(k), name, opened = path] {
            FRepair->OpenTrayShortcut(id, name, opened);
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
