// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping the program alive while the store waits: for a table another program holds locked,
// and between the rows of a long batch.
//
// KeepAlive() processes the events that keep windows painting and timers running (the clock)
// and nothing that could start a second command: no keyboard or mouse input (left queued, or
// held by a TInputHold), no socket
// notifiers (the tray's bus messages, a second start's activation), and a window close is
// held back until the wait is over. Nested calls (a timer's slot that itself waits) only
// return, so the store is never entered twice from one wait.

#include <functional>

class QEvent;
class QObject;

// While one lives (the outermost wait for a catalogue server), the keyboard and mouse input
// that comes is taken from the window system and held instead of being left queued; Release
// then hands it on in order (a short wait that succeeded) or throws it away (a wait that failed
// or took long: the input was aimed at the screen as it was before), returning how many presses
// and clicks it threw away.
class TInputHold {
public:
    TInputHold();
    ~TInputHold();
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;
    int Release(bool drop);
    // The hold in effect, or null (TKeepAlive::Process asks).
    static TInputHold* Current();
    // Takes one event when it is input; false for any other.
    bool Take(QObject* receiver, QEvent* event);
    // A held key press is replayed through this, in its turn among the held events: true when
    // it ran a command (a key of the window's shortcuts, which an event posted to the window
    // would never reach); otherwise the key goes to the window as it came. Set by the
    // interface (app/HeldKeys.cpp); none: every held event is posted back.
    using TKeyReplay = std::function<bool(QObject* receiver, const QEvent& event)>;
    static void SetKeyReplay(TKeyReplay replay);

private:
    struct TImpl;
    TImpl* F;
};

class TKeepAlive {
public:
    // Processes the pending harmless events; does nothing outside the application's thread,
    // without an application object, or inside another KeepAlive.
    static void Process();
    // True while a Process() call is running: the store is already in use.
    static bool Running();
    // Installs, once, the application's filter that holds back closes (and a server wait's
    // input) while Process() runs. The program calls it before it handles any event: a filter
    // installed while the application passes an event through its filters would make that
    // event meet a filter that saw it already once more.
    static void Prepare();
};
