// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick-open box's command (actionQuickOpen, "Найти…": the tray's first item, its middle
// click, `ferlax --quick-open`) and the desktop-wide key that shows the box from any program
// (IGlobalShortcut: the desktop portal, or a grab of the key on X11). A press while the box is
// shown closes it. A key the desktop refuses is said once, in the status bar and on stderr.
#include "platform/Platform.h"
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class TQuickOpenBox;
class TShortcutIndex;
class TStatusBar;

struct TQuickOpenParts {
    QWidget* Window = nullptr;       // the main window
    TShortcutIndex* Index = nullptr; // what the box searches
    TStatusBar* StatusBar = nullptr; // says a key the desktop refused
    TPlatformServices Platform;      // icons, the desktop-wide key
    std::function<QString(qint32 groupId)> GroupName;
    // The window's open path of a shortcut, a broken one included.
    std::function<void(qint32 id, const QString& name, const QString& path)> OpenShortcut;
    // The window comes to the front with the shortcut's group selected and the shortcut in it.
    std::function<void(qint32 id, qint32 groupId)> ShowShortcut;
    std::function<bool()> ShowIcons;          // the options show each document's own icon
    std::function<void()> BringWindowToFront; // from the tray, with its dialogs
};

class TQuickOpenController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* DefaultKey = "Ctrl+Alt+Space";

    TQuickOpenController(TQuickOpenParts parts, QObject* parent);
    ~TQuickOpenController() override;

    QAction* QuickOpenAction() const { return FAction; }
    TQuickOpenBox* Box() const { return FBox.get(); }

    // The desktop-wide key: registered in place of the one before, or none (an empty key).
    void SetGlobalKey(const QKeySequence& key);
    QKeySequence GlobalKey() const { return FKey; }
    // What became of it: empty while no answer came.
    QString KeyState() const { return FKeyState; }

public Q_SLOTS:
    // Shows the box (the action, the tray, the command line).
    void QuickOpen();
    // The key's press: shows the box, or closes it when shown.
    void ToggleQuickOpen();

Q_SIGNALS:
    // The desktop answered the key's registration (tests and the options wait for it).
    void KeyAnswered(TGlobalKeyResult result, const QString& detail);

private:
    TQuickOpenParts F;
    QAction* FAction = nullptr;
    std::unique_ptr<TQuickOpenBox> FBox;
    QKeySequence FKey;
    QString FKeyState;
    QStringList FSaid; // the refusals said already
    void Answered(const QKeySequence& key, TGlobalKeyResult result, const QString& detail);
};
