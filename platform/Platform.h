// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own layer in place of the operating system's services. Each service is one small
// interface; TfmMain receives them at construction and the program entry passes the real ones.

#include "platform/PlatformError.h"
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

enum class TPlatformFamilyKind {
    Nt,    // the NT family: no free-resources gauge
    Win9x, // the 95/98/ME family: the gauge exists (only reachable through a test platform here)
    Other  // a platform of neither family (Linux): the monitor behaves as on the NT family
};

class IPlatformFamily {
public:
    virtual ~IPlatformFamily() = default;
    virtual TPlatformFamilyKind Family() const = 0;
    // The platform's own name, shown in status panel 1 on a platform of neither family.
    virtual QString Name() const = 0;
    bool IsNt() const { return Family() == TPlatformFamilyKind::Nt; }
    bool IsWin9x() const { return Family() == TPlatformFamilyKind::Win9x; }
};

// The 16-bit free-resources query of the 95/98/ME family.
class IFreeResources {
public:
    virtual ~IFreeResources() = default;
    // Runs once before the application is initialised; throws EPlatformError when it fails.
    virtual void PrepareThunk() = 0;
    // Argument 0 system, 1 graphics, 2 user resources; the free percentage 0..100.
    // Throws EPlatformError ("USER.exe loading failed!", "GetProcAddress16 failed").
    virtual quint16 GetFreeResources(quint16 kind) = 0;
};

enum class TOpenResult {
    Opened,        // the associated program was started (or the desktop took the request)
    NoAssociation, // no program is associated with the file's type
    FileNotFound,  // nothing exists at the path
    Failed         // any other outcome: nothing is shown
};

// An application the desktop registers, as a menu lists it.
struct TAppChoice {
    QString Id; // the desktop entry's ID ("org.gnome.gedit.desktop")
    QString Name;
    QIcon Icon;
};

class IShell {
public:
    virtual ~IShell() = default;
    // Opens a document or folder with the desktop's default application; workDir is the
    // working directory of the started program. Never passes the path through a shell.
    virtual TOpenResult Open(const QString& path, const QString& workDir) = 0;
    // The icon the desktop associates with the document at path; always a usable icon, also
    // for a path that names nothing.
    virtual QIcon AssociatedIcon(const QString& path) = 0;
    // Opens a URL (https:, mailto:) with the desktop's default handler for its scheme:
    // NoAssociation when the desktop registers none, Failed when it could not be started (or
    // the URL is empty).
    virtual TOpenResult OpenUrl(const QString& url) = 0;
    // The applications the desktop registers for the document's type, its default first.
    virtual QList<TAppChoice> AppsFor(const QString& path) {
        (void)path;
        return {};
    }
    // Every application the desktop shows in its menus, by name.
    virtual QList<TAppChoice> AllApps() { return {}; }
    // Opens the document with the application of this ID, as Open does with the default one.
    virtual TOpenResult OpenWith(const QString& appId, const QString& path,
                                 const QString& workDir) {
        (void)appId;
        (void)path;
        (void)workDir;
        return TOpenResult::Failed;
    }
    // The desktop's file manager shows the document's folder with the document selected; where
    // no file manager answers, the folder is opened.
    virtual void ShowInFolder(const QString& path, const QString& folder) {
        (void)path;
        Open(folder, folder);
    }
};

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // Starts the WAV resource "ALARM1".."ALARM3" asynchronously, replacing a sound that still
    // plays; false when it could not be started.
    virtual bool Play(const QString& resourceName) = 0;
};

enum class TMsgIcon { Error, Question, Information };

class IMessageDialog {
public:
    virtual ~IMessageDialog() = default;
    // Error box: the error icon and the one button "OK". Caption "Ошибка" unless given.
    virtual void Error(const QString& text, const QString& caption = QString()) = 0;
    // Question box "Подтверждение": question icon, "&Да" (default, Enter), "&Нет" (Esc).
    // True only on "&Да".
    virtual bool Question(const QString& text) = 0;
};

class ITaskbarHint {
public:
    virtual ~ITaskbarHint() = default;
    // Keeps the window's taskbar button hidden; called before every show of the window.
    virtual void HideTaskbarButton(QWidget* window) = 0;
    // Gives the window its taskbar button back (a minimized window with no tray to live in).
    virtual void ShowTaskbarButton(QWidget* window) { (void)window; }
};

// What became of a desktop-wide key.
enum class TGlobalKeyResult {
    Registered, // the key reaches the program, whatever window has the focus
    Taken,      // another program holds the key
    Declined,   // the user declined it (or bound it to nothing) in the desktop's own dialog
    Unavailable // the session offers no way to register a key (a Wayland session without the
                // desktop portal), or none for this key
};

// A key that reaches the program whatever window has the focus: through the desktop portal's
// GlobalShortcuts interface where the session offers it, otherwise on X11 by a grab of the key
// on the root window. The key is given back when the service ends.
class IGlobalShortcut {
public:
    // The outcome, with a line for the user: the key as the desktop names it, or what failed.
    using TDone = std::function<void(TGlobalKeyResult result, const QString& detail)>;
    // A press, with its time in milliseconds (the X server's or the portal's timestamp).
    using TPressed = std::function<void(quint32 time)>;

    virtual ~IGlobalShortcut() = default;
    // Registers one key with its modifiers ("Ctrl+Alt+Space") in place of the key registered
    // before. id names it to the desktop ("quick-open"), description says what it does in the
    // desktop's dialog. done learns the outcome once: at once on X11, after the user's answer
    // through the portal; never after Release or the service's end.
    virtual void Register(const QString& id, const QString& description, const QKeySequence& key,
                          TDone done) = 0;
    // Runs at each press of the registered key; a key held down counts once.
    virtual void SetPressHandler(TPressed pressed) = 0;
    // Gives the key back; neither done nor the press handler runs for it afterwards.
    virtual void Release() = 0;
    // How this session registers keys: "portal", "x11", or empty while unknown (before the
    // first Register's answer) or when it has no way.
    virtual QString Method() const = 0;
};

struct TPlatformServices {
    std::shared_ptr<IPlatformFamily> Family;
    std::shared_ptr<IFreeResources> Resources;
    std::shared_ptr<IShell> Shell;
    std::shared_ptr<ISoundOutput> Sound;
    std::shared_ptr<IMessageDialog> Messages;
    std::shared_ptr<ITaskbarHint> Taskbar;
    std::shared_ptr<IGlobalShortcut> GlobalShortcut;

    // The real services of this desktop (defined in platform/RealPlatform.cpp).
    static TPlatformServices Real();
};

// The real services, each defined beside its implementation.
std::shared_ptr<IPlatformFamily> CreateHostFamily();     // platform/Family.cpp
std::shared_ptr<IFreeResources> CreateHostResources();   // monitor/FreeResources.cpp
std::shared_ptr<IShell> CreateGioShell();                // platform/GioShell.cpp
std::shared_ptr<ISoundOutput> CreateAudioSinkOutput();   // platform/SoundOutput.cpp
std::shared_ptr<IMessageDialog> CreateMessageDialog();   // platform/MessageDialog.cpp
std::shared_ptr<ITaskbarHint> CreateTaskbarHint();       // platform/TaskbarHint.cpp
std::shared_ptr<IGlobalShortcut> CreateGlobalShortcut(); // platform/GlobalShortcut.cpp
