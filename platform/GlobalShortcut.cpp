// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-wide key: the way is chosen at the first registration, the portal where the
// session bus offers its GlobalShortcuts interface (KDE Plasma, GNOME, and others with a
// backend for it; the user approves the key there), otherwise the grab on the X11 root window,
// and on a Wayland session without the portal none (the desktop's own settings can bind a
// command to a key there).
#include "platform/GlobalKey.h"
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

namespace {

struct TNamedKey {
    int Key;
    quint32 Keysym;
    const char* Name;
};
// the keys named by a word; letters, digits and F-keys are made by rule
const TNamedKey NamedKeys[] = {
    {Qt::Key_Space, 0x0020, "space"},
    {Qt::Key_Return, 0xff0d, "Return"},
    {Qt::Key_Enter, 0xff8d, "KP_Enter"},
    {Qt::Key_Escape, 0xff1b, "Escape"},
    {Qt::Key_Tab, 0xff09, "Tab"},
    {Qt::Key_Backspace, 0xff08, "BackSpace"},
    {Qt::Key_Insert, 0xff63, "Insert"},
    {Qt::Key_Delete, 0xffff, "Delete"},
    {Qt::Key_Home, 0xff50, "Home"},
    {Qt::Key_End, 0xff57, "End"},
    {Qt::Key_PageUp, 0xff55, "Prior"},
    {Qt::Key_PageDown, 0xff56, "Next"},
    {Qt::Key_Left, 0xff51, "Left"},
    {Qt::Key_Up, 0xff52, "Up"},
    {Qt::Key_Right, 0xff53, "Right"},
    {Qt::Key_Down, 0xff54, "Down"},
    {Qt::Key_Print, 0xff61, "Print"},
    {Qt::Key_Pause, 0xff13, "Pause"},
    {Qt::Key_Minus, 0x002d, "minus"},
    {Qt::Key_Equal, 0x003d, "equal"},
    {Qt::Key_Comma, 0x002c, "comma"},
    {Qt::Key_Period, 0x002e, "period"},
    {Qt::Key_Slash, 0x002f, "slash"},
    {Qt::Key_Semicolon, 0x003b, "semicolon"},
    {Qt::Key_Apostrophe, 0x0027, "apostrophe"},
    {Qt::Key_QuoteLeft, 0x0060, "grave"},
    {Qt::Key_BracketLeft, 0x005b, "bracketleft"},
    {Qt::Key_BracketRight, 0x005d, "bracketright"},
    {Qt::Key_Backslash, 0x005c, "backslash"},
};

// A Wayland session: a program on its X11 server (XWayland) gets keys only while one of the
// server's own windows has the focus, so a grab there is no desktop-wide key.
bool WaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// The way chosen at the first registration, and what is asked meanwhile.
class TGlobalShortcut : public QObject, public IGlobalShortcut {
public:
    void Register(const QString& id, const QString& description, const QKeySequence& key,
                  TDone done) override {
        if (FWay) {
            FWay->Register(id, description, key, std::move(done));
            return;
        }
        FPending = TPending{id, description, key, std::move(done)};
        if (FAsking)
            return;
        FAsking = true;
        AskPortalOffered(this, [this](bool offered) {
            FAsking = false;
            if (offered) {
                FWay = CreatePortalShortcut();
                FMethod = QStringLiteral("portal");
            } else if (QGuiApplication::platformName() == QLatin1String("xcb") &&
                       !WaylandSession()) {
                FWay = CreateX11KeyGrab();
                FMethod = QStringLiteral("x11");
            }
            if (!FPending)
                return;
            TPending pending = std::move(*FPending);
            FPending.reset();
            if (!FWay) {
                pending.Done(TGlobalKeyResult::Unavailable,
                             QStringLiteral("The desktop offers no way to register a key for a "
                                            "program: neither the desktop portal's global "
                                            "shortcuts nor an X11 display."));
                return;
            }
            FWay->SetPressHandler(FPressed);
            FWay->Register(pending.Id, pending.Description, pending.Key, std::move(pending.Done));
        });
    }
    void SetPressHandler(TPressed pressed) override {
        FPressed = pressed;
        if (FWay)
            FWay->SetPressHandler(std::move(pressed));
    }
    void Release() override {
        FPending.reset();
        if (FWay)
            FWay->Release();
    }
    QString Method() const override { return FMethod; }

private:
    struct TPending {
        QString Id, Description;
        QKeySequence Key;
        TDone Done;
    };
    std::unique_ptr<IGlobalShortcut> FWay;
    QString FMethod;
    std::optional<TPending> FPending;
    bool FAsking = false;
    TPressed FPressed;
};

} // namespace

std::optional<TKeyParts> KeyPartsOf(const QKeySequence& key) {
    if (key.count() != 1)
        return std::nullopt;
    const QKeyCombination combination = key[0];
    const Qt::KeyboardModifiers modifiers =
        combination.keyboardModifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int k = int(combination.key());
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        const char letter = char('a' + (k - Qt::Key_A));
        return TKeyParts{modifiers, quint32(letter), QString(QLatin1Char(letter))};
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return TKeyParts{modifiers, quint32(k), QString(QLatin1Char(char(k)))};
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return TKeyParts{modifiers, quint32(0xffbe + (k - Qt::Key_F1)),
                         QStringLiteral("F%1").arg(k - Qt::Key_F1 + 1)};
    for (const TNamedKey& named : NamedKeys)
        if (named.Key == k)
            return TKeyParts{modifiers, named.Keysym, QString::fromLatin1(named.Name)};
    return std::nullopt;
}

QString PortalTrigger(const TKeyParts& key) {
    QStringList parts;
    if (key.Modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (key.Modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (key.Modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (key.Modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << key.Name;
    return parts.join(QLatin1Char('+'));
}

std::shared_ptr<IGlobalShortcut> CreateGlobalShortcut() {
    return std::make_shared<TGlobalShortcut>();
}
