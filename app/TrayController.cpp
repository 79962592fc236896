// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon, its animation and its menu. "Ярлыки" holds a submenu per group of the tree, with
// the group's child groups and its shortcuts; every submenu is filled from the tables when it
// opens, never before, and lists at most TrayGroupLimit child groups, then "Ещё узлы… (N)", and
// at most TrayShortcutLimit shortcuts, then "Ещё… (N)"; both show the window on that group. A
// shortcut clicked opens its document as a double click does. Names are shown as stored: "&"
// as itself, the characters that steer the direction of text as marks, a long name shortened.
#include "app/TrayController.h"

#include "catalog/store/DatabaseError.h"
#include "controls/ImageList.h"
#include "controls/ShownText.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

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

TTrayController::TTrayController(TTrayWiring wiring, QObject* parent)
    : QObject(parent), FWiring(std::move(wiring)) {
    setObjectName(QStringLiteral("TrayController"));
    for (int i = 1; i <= 7; ++i) {
        // prebuilt frames: the animation only swaps finished icons
        const QIcon source(QStringLiteral(":/pictures/tray%1.svg").arg(i));
        QIcon frame;
        for (int size : {16, 22, 24, 32, 48, 64})
            frame.addPixmap(source.pixmap(QSize(size, size)));
        FFrames.push_back(frame);
    }

    FMenu = new QMenu();
    FMenu->setObjectName(QStringLiteral("PopupMenuTray"));
    FOpen = FMenu->addAction(QStringLiteral("Восстановить"));
    FOpen->setObjectName(QStringLiteral("pmTrayOpen"));
    FAbout = FMenu->addAction(QStringLiteral("О программе ..."));
    FAbout->setObjectName(QStringLiteral("pmTrayAbout"));
    FOptions = FMenu->addAction(QStringLiteral("Параметры ..."));
    FOptions->setObjectName(QStringLiteral("pmTrayOptions"));
    QAction* separator = FMenu->addSeparator();
    separator->setObjectName(QStringLiteral("pmTraySep1"));
    FClose = FMenu->addAction(QStringLiteral("Закрыть"));
    FClose->setObjectName(QStringLiteral("pmTrayClose"));
    FMenu->setDefaultAction(FOpen);
    CreateShortcutMenus();
    connect(FOpen, &QAction::triggered, this, &TTrayController::RestoreWindow);
    connect(FAbout, &QAction::triggered, this, &TTrayController::ShowAbout);
    connect(FOptions, &QAction::triggered, this, &TTrayController::ShowOptions);
    connect(FClose, &QAction::triggered, this, &TTrayController::Exit);
    connect(FMenu, &QMenu::aboutToShow, this, &TTrayController::UpdateMenu);

    FIcon = new QSystemTrayIcon(FFrames.front(), this);
    FIcon->setObjectName(QStringLiteral("RxTrayIcon"));
    FIcon->setToolTip(PlainToolTip(FWiring.Title));
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // a StatusNotifierItem host sends a single activation and no double click
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    RestoreWindow();
                else if (reason == QSystemTrayIcon::MiddleClick && FQuickOpen)
                    RunUnlessDialog(FQuickOpen);
            });

    FAnimation = new QTimer(this);
    FAnimation->setObjectName(QStringLiteral("TrayAnimation"));
    FAnimation->setInterval(150);
    connect(FAnimation, &QTimer::timeout, this, &TTrayController::NextFrame);
}

TTrayController::~TTrayController() {
    delete FMenu;
}

void TTrayController::Start() {
    FIcon->show();
    FAnimation->start();
}

void TTrayController::Stop() {
    FIcon->hide();
    FAnimation->stop();
}

bool TTrayController::Available() const {
    return FIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayController::PlaceQuickOpen(QAction* quickOpen) {
    FQuickOpen = quickOpen;
    const QList<QAction*> items = FMenu->actions();
    QAction* first = items.isEmpty() ? nullptr : items.first();
    FMenu->insertAction(first, quickOpen);
    FMenu->insertSeparator(first)->setObjectName(QStringLiteral("pmTraySepFind"));
}

void TTrayController::NextFrame() {
    FFrame = (FFrame + 1) % int(FFrames.size());
    FIcon->setIcon(FFrames[FFrame]);
}

void TTrayController::RestoreWindow() {
    if (FWiring.BringWindowToFront)
        FWiring.BringWindowToFront();
}

void TTrayController::ShowAbout() {
    RunUnlessDialog(FWiring.About);
}

void TTrayController::ShowOptions() {
    RunUnlessDialog(FWiring.Options);
}

void TTrayController::Exit() {
    RunUnlessDialog(FWiring.Exit);
}

// Under an open dialog the commands other than "Восстановить" only bring the dialog back.
void TTrayController::RunUnlessDialog(QAction* command) {
    if (QApplication::activeModalWidget())
        RestoreWindow();
    else if (command)
        command->trigger();
}

// While a dialog is open the tray menu only restores: the other commands wait for the dialog
// (a second dialog or closing the program under an open one would act behind the user's back).
void TTrayController::UpdateMenu() {
    const bool free = !QApplication::activeModalWidget();
    FAbout->setEnabled(free);
    FOptions->setEnabled(free);
    FClose->setEnabled(free);
    FShortcuts->menuAction()->setEnabled(free);
    if (FQuickOpen)
        FQuickOpen->setEnabled(free);
    FRecent->menuAction()->setEnabled(free);
}

void TTrayController::CreateShortcutMenus() {
    FShortcuts = new QMenu(QStringLiteral("Ярлыки"), FMenu);
    FShortcuts->setObjectName(QStringLiteral("pmTrayShortcuts"));
    FShortcuts->menuAction()->setObjectName(QStringLiteral("pmTrayShortcutsItem"));
    FShortcuts->setProperty(GroupProperty, -1); // the root: the top-level groups
    FShortcuts->setToolTipsVisible(true);
    FMenu->insertMenu(FOpen, FShortcuts);
    // the last shortcuts opened, after the groups
    FRecent = new QMenu(QStringLiteral("Недавние"), FMenu);
    FRecent->setObjectName(QStringLiteral("pmTrayRecent"));
    FRecent->menuAction()->setObjectName(QStringLiteral("pmTrayRecentItem"));
    FRecent->setToolTipsVisible(true);
    FMenu->insertMenu(FOpen, FRecent);
    FMenu->insertSeparator(FOpen)->setObjectName(QStringLiteral("pmTraySep0"));
    connect(FShortcuts, &QMenu::aboutToShow, this,
            [this] { FillGroup(FShortcuts, NodeOfGroup(-1)); });
    connect(FRecent, &QMenu::aboutToShow, this, &TTrayController::FillRecent);
}

void TTrayController::FillRecent() {
    FRecent->clear();
    QVector<TShortcutRow> rows;
    try {
        if (FWiring.Recent)
            rows = FWiring.Recent(10);
    } catch (const EDatabaseError& e) {
        FRecent->addAction(QStringLiteral("Каталог не прочитан: ") + e.Message())
            ->setEnabled(false);
        return;
    }
    for (const TShortcutRow& row : rows)
        AddShortcutItem(FRecent, row.Id, row.Name, row.Path);
    if (FRecent->isEmpty())
        FRecent->addAction(QStringLiteral("(пусто)"))->setEnabled(false);
}

void TTrayController::AddShortcutItem(QMenu* menu, int id, const QString& name,
                                      const QString& path) {
    const QIcon program(QStringLiteral(":/pictures/ferlax.svg"));
    const bool showIcons = FWiring.ShowIcons && FWiring.ShowIcons() && FWiring.Shell;
    // "&" in a name is shown, not taken as a mnemonic; a long name is shortened
    const TItemName text = ItemName(menu, name);
    QAction* item =
        menu->addAction(showIcons ? FWiring.Shell->AssociatedIcon(path) : program, text.Text);
    if (text.Full.isEmpty()) {
        item->setToolTip(PlainToolTip(path));
    } else {
        item->setToolTip(PlainToolTip(text.Full + QLatin1Char('\n') + path));
        item->setStatusTip(text.Full);
    }
    connect(item, &QAction::triggered, this, [this, id, name, opened = path] {
        if (FWiring.OpenShortcut)
            FWiring.OpenShortcut(id, name, opened);
    });
}

// The tree's node of the group with this ID, the whole catalogue's for -1; nullptr when the
// tree shows none.
TTreeNode* TTrayController::NodeOfGroup(int id) const {
    const TGroupTreeView* tree = FWiring.Tree;
    if (id == -1)
        return tree->NodeCount() > 0 ? tree->NodeAt(0) : nullptr;
    for (int i = 1; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->StateIndex == id)
            return tree->NodeAt(i);
    return nullptr;
}

void TTrayController::FillGroup(QMenu* menu, TTreeNode* node) {
    // What the menu showed the last time goes; submenus are made anew, empty until opened.
    for (QMenu* old : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    menu->clear();
    if (!node) {
        menu->addAction(QStringLiteral("(группа удалена)"))->setEnabled(false);
        return;
    }
    // the whole catalogue's node heads the tree; the top-level groups follow it
    const bool root = node == NodeOfGroup(-1);
    QVector<TTreeNode*> groups;
    if (root) {
        for (int i = 1; i < FWiring.Tree->topLevelItemCount(); ++i)
            groups << static_cast<TTreeNode*>(FWiring.Tree->topLevelItem(i));
    } else {
        for (int i = 0; i < node->childCount(); ++i)
            groups << node->Child(i);
    }
    const QIcon folder = FWiring.TreeImages ? FWiring.TreeImages->Icon(0) : QIcon();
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
                FillGroup(guard, NodeOfGroup(id));
        });
    }
    if (groups.size() > groupsShown) {
        QAction* more =
            menu->addAction(QStringLiteral("Ещё узлы… (%1)").arg(groups.size() - groupsShown));
        more->setObjectName(QStringLiteral("pmTrayMoreGroups"));
        const int shownId = root ? -1 : node->StateIndex;
        connect(more, &QAction::triggered, this, [this, shownId] { ShowGroup(shownId); });
    }
    if (node->StateIndex == UnaddressableId)
        return;

    // The group's own shortcuts, read apart from the list: what it shows and where it stands
    // stay.
    const int groupId = node->StateIndex;
    int total = 0;
    QVector<std::pair<QString, QString>> shortcuts; // name, path
    QVector<int> ids;                               // their IDs, UnaddressableId where none
    try {
        TCatalogue* catalogue = FWiring.Catalogue ? FWiring.Catalogue() : nullptr;
        if (!catalogue)
            throw EDatabaseError(QStringLiteral("Каталог не открыт"));
        // no read stays open: another program may write the catalogue meanwhile
        const TFirstShortcuts first = catalogue->FirstShortcutsIn(groupId, TrayShortcutLimit);
        for (const TShortcutRow& row : first.Rows) {
            shortcuts.append({row.Name, row.Path});
            ids.append(row.Id);
        }
        total = first.Total;
    } catch (const EDatabaseError& e) {
        // the menu says it; a box over the tray would be lost behind the menu
        menu->addAction(QStringLiteral("Каталог не прочитан: ") + e.Message())->setEnabled(false);
        return;
    }
    if (!groups.isEmpty() && !shortcuts.isEmpty())
        menu->addSeparator();
    for (qsizetype k = 0; k < shortcuts.size(); ++k)
        AddShortcutItem(menu, ids.at(k), shortcuts.at(k).first, shortcuts.at(k).second);
    if (total > int(shortcuts.size())) {
        QAction* more =
            menu->addAction(QStringLiteral("Ещё… (%1)").arg(total - int(shortcuts.size())));
        more->setObjectName(QStringLiteral("pmTrayMore"));
        // the window shows the group at the first shortcut the menu left out
        connect(more, &QAction::triggered, this, [this, groupId] {
            std::optional<int> next;
            try {
                if (TCatalogue* catalogue = FWiring.Catalogue ? FWiring.Catalogue() : nullptr) {
                    const TFirstShortcuts first =
                        catalogue->FirstShortcutsIn(groupId, TrayShortcutLimit + 1);
                    if (first.Rows.size() > TrayShortcutLimit)
                        next = first.Rows.last().Id;
                }
            } catch (const EDatabaseError&) {
                // the group is shown without it
            }
            ShowGroup(groupId, next);
        });
    }
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("(пусто)"))->setEnabled(false);
}

void TTrayController::ShowGroup(int groupId, std::optional<int> shortcut) {
    RestoreWindow();
    // under an open dialog the window only comes back
    if (QApplication::activeModalWidget())
        return;
    TTreeNode* node = NodeOfGroup(groupId);
    if (!node)
        return;
    if (FWiring.ShowGroup)
        FWiring.ShowGroup(node, shortcut);
}
