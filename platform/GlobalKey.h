// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two ways of a desktop-wide key (IGlobalShortcut) and what they share: the key as its
// modifiers and its X keysym, and the key as the desktop portal names a trigger.

#include "platform/Platform.h"
#include <optional>

struct TKeyParts {
    Qt::KeyboardModifiers Modifiers; // of Shift, Ctrl, Alt and Meta (the Super key) only
    quint32 Keysym;                  // the key's X keysym, which XKB also names
    QString Name;                    // its XKB name: "space", "a", "F5", "Return"
};
// The parts of a sequence of one key, with modifiers or none; nothing for an empty sequence,
// one of several keys, a modifier alone, or a key no table here names.
std::optional<TKeyParts> KeyPartsOf(const QKeySequence& key);
// The trigger as the XDG shortcuts rule writes it, for the portal: "CTRL+ALT+space".
QString PortalTrigger(const TKeyParts& key);

// The grab on the root window of the program's X11 display (platform/X11KeyGrab.cpp); every
// Register answers Unavailable where the program runs on no X11 display.
std::unique_ptr<IGlobalShortcut> CreateX11KeyGrab();
// The desktop portal's GlobalShortcuts interface on the session bus (platform/PortalShortcut.cpp).
std::unique_ptr<IGlobalShortcut> CreatePortalShortcut();
// Answers whether the session bus offers the portal's GlobalShortcuts interface, without
// waiting: answer runs later with the outcome (platform/PortalShortcut.cpp). context ends the
// wait: nothing runs once it is gone.
void AskPortalOffered(QObject* context, std::function<void(bool)> answer);
