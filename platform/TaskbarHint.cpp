// SPDX-License-Identifier: GPL-3.0-or-later
// No taskbar button for the program's windows on X11: a window carries the EWMH state
// _NET_WM_STATE_SKIP_TASKBAR, and drops it again where it needs a button. Other platforms offer
// no such request; nothing is done there. Before every show the window also names its desktop
// entry (_KDE_NET_WM_DESKTOP_FILE, _GTK_APPLICATION_ID) and takes the class of the launcher's
// entry (WM_CLASS "ferlax", "Ferlax": Qt would give the application's title as the class), so
// that docks and task switchers match it with the launcher; on Wayland the application's
// desktop file name is its app_id already.
#include "platform/Platform.h"
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Sets or clears _NET_WM_STATE_SKIP_TASKBAR over the xcb connection that Qt already holds. Both
// public methods lead to SetSkipTaskbar, which does nothing without the xcb platform, a connection
// or the two atoms. It then asks the server how the window stands: an unmapped window can have its
// property edited directly, a managed one gets a client message sent to the root window, and
// hiding the button of an iconic window does both. The helpers wait for the server's reply and
// free it themselves.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

bool HasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    // The request asks for zero bytes of data, because the reply's type is enough: the server
    // reports type None for a property that does not exist.
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return has;
}

// True when the atom list in the window's _NET_WM_STATE holds state.
bool StateHas(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netWmState, xcb_atom_t state) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool has = false;
    // The value may be read as an array of atoms only when both the type and the 32-bit format
    // match.
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes, so 12 bytes make 3 atoms.
        const int n = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < n && !has; ++i)
            has = atoms[i] == state;
    }
    free(reply);
    return has;
}

// A window manager that had not yet handled an earlier hide when the state was set drops it
// as it withdraws the window, a moment after it was asked, however busy the machine is: the
// windows kept off the taskbar are watched, and whenever their _NET_WM_STATE changes without
// the state while they are shown, it is asked for again.
class TStateWatch : public QAbstractNativeEventFilter {
public:
    QHash<xcb_window_t, QPointer<QWidget>> Watched;
    xcb_atom_t NetWmState = XCB_ATOM_NONE;
    std::function<void(QWidget*)> Reassert;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (Watched.isEmpty() || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom != NetWmState)
            return false;
        const auto found = Watched.constFind(change->window);
        if (found == Watched.constEnd())
            return false;
        QWidget* window = found.value();
        if (!window) {
            Watched.remove(change->window);
            return false;
        }
        if (window->isVisible() && !window->isMinimized() && Reassert)
            Reassert(window);
        return false;
    }
};

class TX11TaskbarHint : public ITaskbarHint {
public:
    ~TX11TaskbarHint() override {
        if (FWatch && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(FWatch.get());
    }
    void HideTaskbarButton(QWidget* window) override {
        SetDesktopEntry(window);
        SetSkipTaskbar(window, true);
        Watch(window, true);
    }
    void ShowTaskbarButton(QWidget* window) override {
        Watch(window, false);
        SetSkipTaskbar(window, false);
    }

private:
    std::unique_ptr<TStateWatch> FWatch;

    void Watch(QWidget* window, bool on) {
        xcb_connection_t* c = Connection(window);
        if (!c)
            return;
        if (!FWatch) {
            FWatch = std::make_unique<TStateWatch>();
            FWatch->NetWmState = Atom(c, "_NET_WM_STATE");
            FWatch->Reassert = [](QWidget* w) { Reassert(w); };
            QCoreApplication::instance()->installNativeEventFilter(FWatch.get());
        }
        const auto w = xcb_window_t(window->winId());
        if (on)
            FWatch->Watched.insert(w, window);
        else
            FWatch->Watched.remove(w);
    }

    // The state is asked for again when the window shows without it.
    static void Reassert(QWidget* window) {
        xcb_connection_t* c = Connection(window);
        if (!c)
            return;
        const auto w = xcb_window_t(window->winId());
        const xcb_atom_t netWmState = Atom(c, "_NET_WM_STATE");
        const xcb_atom_t skipTaskbar = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        if (netWmState != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE &&
            !StateHas(c, w, netWmState, skipTaskbar))
            SetSkipTaskbar(window, true);
    }

    static xcb_connection_t* Connection(QWidget* window) {
        if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }

    static void SetDesktopEntry(QWidget* window) {
        xcb_connection_t* c = Connection(window);
        const QByteArray entry = QGuiApplication::desktopFileName().toUtf8();
        if (!c || entry.isEmpty())
            return;
        const auto w = xcb_window_t(window->winId());
        // instance and class, each ended by a NUL
        static const char wmClass[] = "ferlax\0Ferlax";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
        for (const char* name : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"}) {
            const xcb_atom_t property = Atom(c, name);
            if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE && !HasProperty(c, w, property))
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, utf8, 8,
                                    uint32_t(entry.size()), entry.constData());
        }
    }

    static void SetSkipTaskbar(QWidget* window, bool skip) {
        xcb_connection_t* c = Connection(window);
        if (!c)
            return;
        const auto w = xcb_window_t(window->winId());
        const xcb_atom_t netWmState = Atom(c, "_NET_WM_STATE");
        const xcb_atom_t skipTaskbar = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        if (netWmState == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
            return;

        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        free(attributes);
        // a window the window manager manages (mapped, or iconic with WM_STATE) is changed by
        // a request to the window manager; an unmapped one carries the state into its map
        const bool managed = mapped || HasProperty(c, w, Atom(c, "WM_STATE"));

        if (!mapped && skip && !StateHas(c, w, netWmState, skipTaskbar))
            xcb_change_property(c, XCB_PROP_MODE_APPEND, w, netWmState, XCB_ATOM_ATOM, 32, 1,
                                &skipTaskbar);
        if (!mapped && !skip && !managed)
            RemoveState(c, w, netWmState, skipTaskbar);
        if (managed) {
            const xcb_setup_t* setup = xcb_get_setup(c);
            xcb_window_t root = XCB_WINDOW_NONE;
            for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
                root = it.data->root;
                break;
            }
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = netWmState;
            event.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
            event.data.data32[1] = skipTaskbar;
            event.data.data32[2] = 0;
            event.data.data32[3] = 1; // from a normal application
            xcb_send_event(c, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(c);
    }

    // Drops one state from the _NET_WM_STATE list of a window no window manager manages.
    static void RemoveState(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netWmState,
                            xcb_atom_t state) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int n = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
            std::vector<xcb_atom_t> kept;
            for (int i = 0; i < n; ++i)
                if (atoms[i] != state)
                    kept.push_back(atoms[i]);
            // The list is written back only if something was dropped: three atoms with one match
            // are replaced by two, and a list without a match is left alone.
            if (int(kept.size()) != n)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmState, XCB_ATOM_ATOM, 32,
                                    uint32_t(kept.size()), kept.data());
        }
        // atoms points into the reply, so the reply is freed only after the last use of the list.
        free(reply);
    }
};

} // namespace

std::shared_ptr<ITaskbarHint> CreateTaskbarHint() {
    return std::make_shared<TX11TaskbarHint>();
}
