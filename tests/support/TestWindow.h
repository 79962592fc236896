// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' one main window: a real catalogue in a temporary folder (real SQLite tables, the
// settings file beside them), the scripted platform services, and the real TfmMain made on the
// offscreen platform. Tests reach its widgets by objectName, as a user reaches them by sight.

#include "app/Main.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "support/ModalAnswer.h"
#include "support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <memory>

// The window's child of this objectName and class, the tray menu and its items included;
// nullptr when there is none.
template <class T> T* ChildOf(const QObject* window, const char* name) {
    const QString wanted = QString::fromLatin1(name);
    if (T* found = window->findChild<T*>(wanted))
        return found;
    // the tray menu has no parent widget: it belongs to the tray icon
    const auto* tray = window->findChild<QSystemTrayIcon*>(QStringLiteral("RxTrayIcon"));
    QMenu* menu = tray ? tray->contextMenu() : nullptr;
    if (!menu)
        return nullptr;
    if (menu->objectName() == wanted)
        return qobject_cast<T*>(static_cast<QObject*>(menu));
    return menu->findChild<T*>(wanted);
}
template <class T> T* ChildOf(const QObject& window, const char* name) {
    return ChildOf<T>(&window, name);
}
template <class T, class W> T* ChildOf(const std::unique_ptr<W>& window, const char* name) {
    return ChildOf<T>(window.get(), name);
}

// Triggers the window's command of this objectName as its menu item, button or key would: the
// action must exist and be enabled; false (with the reason on the test's output) otherwise.
// Tests reach a command only through this or a real key.
[[nodiscard]] bool TriggerAction(const QObject* window, const char* name);
template <class W>
[[nodiscard]] bool TriggerAction(const std::unique_ptr<W>& window, const char* name) {
    return TriggerAction(window.get(), name);
}
[[nodiscard]] inline bool TriggerAction(const QObject& window, const char* name) {
    return TriggerAction(&window, name);
}

class TTestWindow {
public:
    explicit TTestWindow(TPlatformFamilyKind family = TPlatformFamilyKind::Other)
        : Platform(family) {}
    virtual ~TTestWindow() = default;

    TTestCatalogue Catalogue;
    TTestPlatform Platform;
    std::unique_ptr<TfmMain> Window;
    bool WaitForBackup = true;

    // The settings file the window reads at its start; write it before Open.
    QString IniFileName() const { return Catalogue.Path() + QStringLiteral("/Ferlax.ini"); }
    void WriteIni(const QByteArray& text) const;
    QString ReadIni() const;

    // Fill Catalogue first, then open the window on it (a fresh session whose writes refused
    // by another program's lock fail fast). services: other platform services than Platform's.
    // Open returns once the backup the window makes as the catalogue opens is done (waiting
    // with no events), so a table lock the test takes next meets no copy in progress; a test
    // of that backup turns WaitForBackup off.
    TfmMain& Open();
    TfmMain& Open(const TPlatformServices& services);
    // Opens, shows and waits for the first activation; nullptr when it did not come.
    TfmMain* OpenShown();
    TfmMain* OpenShown(const TPlatformServices& services);
    TfmMain& W() const { return *Window; }

    // The window's widget or action of this objectName and class; nullptr when there is none.
    template <class T> T* Find(const QString& name) const {
        return Window ? Window->findChild<T*>(name) : nullptr;
    }
    TGroupTreeView* Tree() const { return Find<TGroupTreeView>(QStringLiteral("TreeView")); }
    TShortcutListView* List() const { return Find<TShortcutListView>(QStringLiteral("ListView")); }

    // Group nodes by the group's ID (the root: -1); nullptr when the tree shows none.
    TTreeNode* NodeById(int id) const;
    void SelectGroup(int id);
    void SelectRoot();
    // Texts of the tree's nodes in tree order.
    QStringList NodeTexts() const;
    // Captions of the list, in display order.
    QStringList Captions() const;
    // Selects exactly the list items with these captions.
    void SelectItems(const QStringList& captions);

    // A real file (or folder) below the catalogue folder; returns its full path.
    QString MakeFile(const QString& name) const;
    QString MakeFolder(const QString& name) const;
};

// Types text into a widget key by key, any characters (QTest::keyClicks takes Latin-1 only).
void TypeText(QWidget* widget, const QString& text);
