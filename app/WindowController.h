// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TWindowController: the main window's own commands, each a QAction it owns. The menu bar's
// items are its actions: "Параметры" (mmOptions), "Internet" (mmInternet), "E-mail" (mmEmail),
// "О программе" (mmAbout), "Выход" (mmExit); the keys without a menu item are actions of the
// window: F5 reads the catalogue again (actionReload), F6, Ctrl+Tab and Ctrl+Shift+Tab move the
// keyboard focus between the tree and the list (actionSwitchPane), the Menu key and Shift+F10
// ask the focused control for its context menu (actionContextMenu). What only the window can
// do is asked through the functions of the wiring.

#include "app/Options.h"
#include "platform/Platform.h"
#include <QObject>
#include <functional>

class QAction;
class QWidget;
class TGroupTreeView;
class TShortcutListView;

struct TWindowWiring {
    // The main window: the dialogs' parent, what Exit closes and where the keys work.
    QWidget* Window = nullptr;
    TPlatformServices Platform;
    TGroupTreeView* Tree = nullptr; // the panes the focus moves between
    TShortcutListView* List = nullptr;
    std::function<TMainOptions()> Options;                 // as the window uses them now
    std::function<void(const TMainOptions&)> ApplyOptions; // the options the dialog took
    // The tree and the list read again from the tables, keeping what is selected and expanded.
    std::function<void()> Reload;
};

class TWindowController : public QObject {
    Q_OBJECT
public:
    TWindowController(TWindowWiring wiring, QObject* parent);

    QAction* OptionsAction() const { return FOptions; }
    QAction* InternetAction() const { return FInternet; }
    QAction* EmailAction() const { return FEmail; }
    QAction* AboutAction() const { return FAbout; }
    QAction* ExitAction() const { return FExit; }
    QAction* ReloadAction() const { return FReload; }

public Q_SLOTS:
    // The options dialog; OK makes its options the window's.
    void ShowOptions();
    void ShowAbout();
    // The maker's web page in the browser; a new mail to the maker in the mail program. Where
    // the desktop has no program for the address, or it did not start, a box says so.
    void OpenMakerWebPage();
    void WriteToMaker();
    // Closes the window, which ends the program (asking first where the options say so).
    void Exit();
    void ReloadCatalogue();
    // The keyboard focus goes from the tree to the list and back.
    void SwitchPane();
    // The focused control gets the context menu request a right click would give it; a control
    // without a menu ignores it.
    void ShowContextMenu();

private:
    bool TreeHasFocus() const;
    void SayAddressFailure(const QString& text);

    TWindowWiring FWiring;
    QAction* FOptions = nullptr; // objectName "mmOptions"
    QAction* FInternet = nullptr;
    QAction* FEmail = nullptr;
    QAction* FAbout = nullptr;
    QAction* FExit = nullptr;
    QAction* FReload = nullptr; // "actionReload"
    QAction* FSwitchPane = nullptr;
    QAction* FContextMenu = nullptr;
};
