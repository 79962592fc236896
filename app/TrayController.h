// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TTrayController: the program's tray icon (RxTrayIcon) with its animation and its menu
// (PopupMenuTray): "Ярлыки", a submenu per group with the group's child groups and shortcuts,
// filled from the tables when it opens, then "Восстановить", "О программе ...", "Параметры ..."
// and "Закрыть". A double click or "Восстановить" brings the window back; "О программе ...",
// "Параметры ..." and "Закрыть" run the window's own commands, unless a dialog is open over the
// window: then every item only brings the dialog back. What the window does is asked through
// the functions of the wiring.

#include "core/Catalogue.h"
#include "platform/Platform.h"
#include <QIcon>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TCatalogue;
class TGroupTreeView;
class TImageList;
class TTreeNode;

struct TTrayWiring {
    QString Title;                          // the icon's tooltip: the program's name
    TGroupTreeView* Tree = nullptr;         // the groups the submenus list
    const TImageList* TreeImages = nullptr; // the closed folder of a group's submenu
    std::shared_ptr<IShell> Shell;          // a shortcut's own icon
    // The catalogue whose shortcuts the submenus list, apart from what the window's list shows
    // (nullptr while none is open).
    std::function<TCatalogue*()> Catalogue;
    std::function<bool()> ShowIcons; // the options show each document's own icon
    // The window comes back: from the tray, with its dialogs, the last active one in front.
    std::function<void()> BringWindowToFront;
    // The window shows this group's shortcuts (the node is the tree's), the shortcut of the ID
    // selected and in sight when one is given.
    std::function<void(TTreeNode*, std::optional<int> shortcut)> ShowGroup;
    // The last shortcuts opened, the latest first, for "Недавние".
    std::function<QVector<TShortcutRow>(int n)> Recent;
    // A shortcut of a submenu opens as the list opens one, a broken one included.
    std::function<void(int id, const QString& caption, const QString& path)> OpenShortcut;
    // The window's commands the menu's items run.
    QAction* About = nullptr;
    QAction* Options = nullptr;
    QAction* Exit = nullptr;
};

class TTrayController : public QObject {
    Q_OBJECT
public:
    TTrayController(TTrayWiring wiring, QObject* parent);
    ~TTrayController() override;

    QSystemTrayIcon* Icon() const { return FIcon; }
    // Shows the icon and starts its animation; Stop hides it and stops it.
    void Start();
    void Stop();
    // True when the icon shows in a tray the window can hide into.
    bool Available() const;
    // The quick-open box's command: the menu's first item, and a middle click on the icon.
    void PlaceQuickOpen(QAction* quickOpen);

public Q_SLOTS:
    // A double click on the icon, "Восстановить": the window comes back.
    void RestoreWindow();
    // The tray's "О программе ...", "Параметры ...", "Закрыть".
    void ShowAbout();
    void ShowOptions();
    void Exit();

private:
    // Runs the window's command, or under an open dialog only brings the dialog back.
    void RunUnlessDialog(QAction* command);
    // While a dialog is open the menu only restores.
    void UpdateMenu();
    void CreateShortcutMenus();
    TTreeNode* NodeOfGroup(int id) const;
    void FillGroup(QMenu* menu, TTreeNode* node);
    void ShowGroup(int groupId, std::optional<int> shortcut = std::nullopt);
    // "Недавние": the last shortcuts opened.
    void FillRecent();
    void AddShortcutItem(QMenu* menu, int id, const QString& name, const QString& path);
    void NextFrame();

    TTrayWiring FWiring;
    QSystemTrayIcon* FIcon = nullptr; // objectName "RxTrayIcon"
    // Not a child of the window: a dialog over the window, modal to it, would block the menu as
    // well. The controller deletes it with itself.
    QMenu* FMenu = nullptr; // objectName "PopupMenuTray"
    QAction* FOpen = nullptr;
    QAction* FAbout = nullptr;
    QAction* FOptions = nullptr;
    QAction* FClose = nullptr;
    QAction* FQuickOpen = nullptr;
    QMenu* FShortcuts = nullptr; // "Ярлыки"
    QMenu* FRecent = nullptr;    // "Недавние"
    QTimer* FAnimation = nullptr;
    QVector<QIcon> FFrames;
    int FFrame = 0;
};
