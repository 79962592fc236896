// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-wide key on X11: a passive grab of the key on the root window, through the
// program's own connection to the X server, so the presses come through the application's
// event loop. The key is grabbed with its modifiers as the keyboard's modifier map places them
// (Alt and Super are not on the same modifier everywhere), once more with each of Caps Lock and
// Num Lock and with both, so the key works whatever lock is on. A grab another client holds
// fails with BadAccess: the key is taken. The grabs end with the service (and with the
// program's connection at the latest).
#include "platform/GlobalKey.h"
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr quint32 KeysymNumLock = 0xff7f;
constexpr quint32 KeysymAltL = 0xffe9, KeysymAltR = 0xffea;
constexpr quint32 KeysymSuperL = 0xffeb, KeysymSuperR = 0xffec;
// The X protocol's error code for a grab that conflicts with another client's; Grab turns it into
// Taken and other codes into Unavailable.
constexpr uint8_t BadAccess = 10;

// The keyboard as the X server maps it: the keysyms of each keycode.
struct TKeyboardMap {
    xcb_keycode_t First = 0;
    int PerCode = 0;
    // One flat table, PerCode keysyms to a keycode: with First 8 and PerCode 7, those of keycode
    // 38 start at (38 - 8) * 7 = 210.
    std::vector<xcb_keysym_t> Syms;

    explicit TKeyboardMap(xcb_connection_t* c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        First = setup->min_keycode;
        // Both ends count: keycodes 8 to 255 make 248.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, First, uint8_t(count)), nullptr);
        // Without a reply PerCode stays 0 and Syms empty, so Codes finds nothing and Holds is
        // false.
        if (!reply)
            return;
        PerCode = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        // Copied, because syms points into the reply that is freed next.
        Syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        free(reply);
    }
    // The keycodes whose unshifted keysym is this one; failing that, those with it anywhere.
    std::vector<xcb_keycode_t> Codes(xcb_keysym_t keysym) const {
        std::vector<xcb_keycode_t> unshifted, anywhere;
        const size_t per = size_t(PerCode);
        // Only whole rows are read. The test of per matters: with 0 keysyms per keycode the size
        // condition would hold forever.
        for (size_t code = 0; per > 0 && (code + 1) * per <= Syms.size(); ++code) {
            const xcb_keysym_t* syms = Syms.data() + code * per;
            if (syms[0] == keysym)
                unshifted.push_back(xcb_keycode_t(First + code));
            else if (std::find(syms, syms + per, keysym) != syms + per)
                anywhere.push_back(xcb_keycode_t(First + code));
        }
        return unshifted.empty() ? anywhere : unshifted;
    }
    bool Holds(xcb_keycode_t code, std::initializer_list<quint32> keysyms) const {
        // A code below First would give a negative difference, which becomes a huge index as
        // size_t.
        if (code < First || PerCode <= 0)
            return false;
        const size_t at = size_t(code - First) * size_t(PerCode);
        for (int j = 0; j < PerCode && at + size_t(j) < Syms.size(); ++j)
            for (quint32 k : keysyms)
                if (Syms[at + size_t(j)] == k)
                    return true;
        return false;
    }
};

// The modifier bit (Mod1..Mod5) whose keys include one of the keysyms; the usual one otherwise.
uint16_t ModifierOf(xcb_connection_t* c, const TKeyboardMap& map,
                    std::initializer_list<quint32> keysyms, uint16_t usual) {
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply)
        return usual;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    uint16_t found = 0;
    // The reply holds eight rows of per keycodes: Shift, Lock, Control, then Mod1 to Mod5, so row
    // 3 is Mod1. Super found in row 6 gives 1 << 6 = 64, which is XCB_MOD_MASK_4. A keycode of 0
    // is an unused slot.
    for (int modifier = 3; modifier < 8 && !found; ++modifier) // Mod1 … Mod5
        for (int k = 0; k < per && !found; ++k)
            if (codes[modifier * per + k] != 0 && map.Holds(codes[modifier * per + k], keysyms))
                found = uint16_t(1u << modifier);
    free(reply);
    return found ? found : usual;
}

class TX11KeyGrab : public IGlobalShortcut, public QAbstractNativeEventFilter {
public:
    TX11KeyGrab() {
        // On another platform FConnection stays null: no filter is installed, Release does nothing
        // and Grab answers Unavailable.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            FConnection = x11->connection();
        if (!FConnection)
            return;
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
            FRoot = it.data->root;
            break;
        }
        // Installed once for the life of the object; while FCodes is empty the filter lets
        // everything pass.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TX11KeyGrab() override {
        Release();
        if (FConnection && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    void Register(const QString&, const QString&, const QKeySequence& key, TDone done) override {
        // The old key goes first, since Grab appends to FGrabs. If the new key is refused, no key
        // is registered afterwards. done is called before Register returns.
        Release();
        const auto [result, detail] = Grab(key);
        if (done)
            done(result, detail);
    }
    void SetPressHandler(TPressed pressed) override { FPressed = std::move(pressed); }
    void Release() override {
        if (!FConnection)
            return;
        // An ungrab names the same modifiers as its grab, so each lock variant is given back
        // separately.
        for (const auto& [code, modifiers] : FGrabs)
            xcb_ungrab_key(FConnection, code, FRoot, modifiers);
        // xcb only queues requests; without the flush the server could hold the key until
        // something else is sent.
        if (!FGrabs.empty())
            xcb_flush(FConnection);
        FGrabs.clear();
        FCodes.clear();
        // The release of a key still down may no longer arrive here; a leftover true would swallow
        // the next key's first press.
        FHeld = false;
    }
    QString Method() const override { return QStringLiteral("x11"); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (FCodes.empty() || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event made with SendEvent; the rest is the event type.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // Grabbed presses are reported on the root window; ordinary typing in the program's
        // windows names those windows and goes on to Qt.
        if (key->event != FRoot ||
            std::find(FCodes.begin(), FCodes.end(), key->detail) == FCodes.end())
            return false;
        // Modifiers are not compared for a release: the user may let go of Ctrl before the key,
        // and FHeld would then stay set and block later presses.
        if (kind == XCB_KEY_RELEASE) {
            FHeld = false;
            return true;
        }
        // Ctrl+Alt with Num Lock on, in the usual layout: state 4 + 8 + 16 = 28, masked with
        // FRelevant (1 + 4 + 8 + 64 = 77) gives 12, equal to FModifiers.
        if ((key->state & FRelevant) != FModifiers)
            return false;
        // a key held down repeats its press: the first one counts
        if (!FHeld) {
            FHeld = true;
            if (FPressed)
                FPressed(key->time);
        }
        return true;
    }

private:
    // Grabs all variants of the key or none. FCodes, FModifiers and FRelevant are set only on full
    // success, while FGrabs fills along the way so that Release can undo a partial run.
    std::pair<TGlobalKeyResult, QString> Grab(const QKeySequence& key) {
        const QString shown = key.toString(QKeySequence::NativeText);
        if (!FConnection || FRoot == XCB_WINDOW_NONE)
            return {TGlobalKeyResult::Unavailable,
                    QStringLiteral("The program runs on no X11 display.")};
        const std::optional<TKeyParts> parts = KeyPartsOf(key);
        if (!parts)
            return {TGlobalKeyResult::Unavailable,
                    QStringLiteral("The key %1 cannot be registered for the whole desktop.")
                        .arg(shown)};
        // Read anew for each registration; the keycodes found here then stay in use until the next
        // one.
        const TKeyboardMap map(FConnection);
        const std::vector<xcb_keycode_t> codes = map.Codes(parts->Keysym);
        if (codes.empty())
            return {TGlobalKeyResult::Unavailable,
                    QStringLiteral("The keyboard has no key %1.").arg(shown)};
        const uint16_t alt = ModifierOf(FConnection, map, {KeysymAltL, KeysymAltR}, XCB_MOD_MASK_1);
        const uint16_t super =
            ModifierOf(FConnection, map, {KeysymSuperL, KeysymSuperR}, XCB_MOD_MASK_4);
        const uint16_t numLock = ModifierOf(FConnection, map, {KeysymNumLock}, XCB_MOD_MASK_2);
        uint16_t modifiers = 0;
        if (parts->Modifiers & Qt::ShiftModifier)
            modifiers |= XCB_MOD_MASK_SHIFT;
        if (parts->Modifiers & Qt::ControlModifier)
            modifiers |= XCB_MOD_MASK_CONTROL;
        if (parts->Modifiers & Qt::AltModifier)
            modifiers |= alt;
        if (parts->Modifiers & Qt::MetaModifier)
            modifiers |= super;

        struct TRequest {
            xcb_keycode_t Code;
            uint16_t Modifiers;
            xcb_void_cookie_t Cookie;
        };
        // All grabs are sent before any answer is awaited, which saves a round trip for each: two
        // keycodes make 2 * 4 = 8 requests.
        std::vector<TRequest> requests;
        for (xcb_keycode_t code : codes)
            for (uint16_t locks : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                   uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
                // For Ctrl+Alt (4 + 8), Caps Lock 2 and Num Lock 16 the four masks are 12, 14, 28
                // and 30.
                const uint16_t m = uint16_t(modifiers | locks);
                // The 0 is owner_events: presses are reported on the root window even when a
                // window of the program has the focus, as nativeEventFilter expects. The
                // asynchronous modes keep keyboard and pointer from freezing during the grab.
                requests.push_back(
                    {code, m,
                     xcb_grab_key_checked(FConnection, 0, FRoot, m, code, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC)});
            }
        bool taken = false;
        QString failure;
        for (const TRequest& r : requests) {
            // Waits for the server's verdict on this request; null means the grab was granted.
            if (xcb_generic_error_t* error = xcb_request_check(FConnection, r.Cookie)) {
                if (error->error_code == BadAccess)
                    taken = true;
                else
                    failure = QStringLiteral("The X server refused the key %1 (error %2).")
                                  .arg(shown)
                                  .arg(error->error_code);
                free(error);
            } else {
                FGrabs.push_back({r.Code, r.Modifiers});
            }
        }
        // One refused variant rejects the key, which would otherwise work or fail depending on the
        // locks. If only the Caps Lock variant is refused, the other grabs are given back too.
        // Taken outranks any other failure.
        if (taken || !failure.isEmpty()) {
            Release();
            if (taken)
                return {TGlobalKeyResult::Taken,
                        QStringLiteral("The key %1 is taken by another program.").arg(shown)};
            return {TGlobalKeyResult::Unavailable, failure};
        }
        // From here on the filter reacts, as a filled FCodes marks a registered key.
        FCodes = codes;
        FModifiers = modifiers;
        FRelevant = uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt | super);
        return {TGlobalKeyResult::Registered, shown};
    }

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_WINDOW_NONE;
    std::vector<std::pair<xcb_keycode_t, uint16_t>> FGrabs; // what Release gives back
    std::vector<xcb_keycode_t> FCodes;                      // the registered key's keycodes
    uint16_t FModifiers = 0;                                // and its modifiers
    uint16_t FRelevant = 0; // the modifiers a press is told apart by (not the locks)
    // True from the first press until the release, so repeats do not call FPressed again.
    bool FHeld = false;
    TPressed FPressed;
};

} // namespace

// Gives an object on other platforms as well; its Register then reports Unavailable.
std::unique_ptr<IGlobalShortcut> CreateX11KeyGrab() {
    return std::make_unique<TX11KeyGrab>();
}
