// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping the program alive while the store waits: for a table another program holds locked,
// and between the rows of a long batch.
//
// KeepAlive() processes the events that keep windows painting and timers running (the clock)
// and nothing that could start a second command: no keyboard or mouse input, no socket
// notifiers (the tray's bus messages, a second start's activation), and a window close is
// held back until the wait is over. Nested calls (a timer's slot that itself waits) only
// return, so the store is never entered twice from one wait.

class TKeepAlive {
public:
    // Processes the pending harmless events; does nothing outside the application's thread,
    // without an application object, or inside another KeepAlive.
    static void Process();
    // True while a Process() call is running: the store is already in use.
    static bool Running();
};
