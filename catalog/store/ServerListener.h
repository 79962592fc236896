// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Listening on a catalogue's notification channel, on a thread and a connection of its own, so
// that no wait for the server (a hung one, a cut network) ever holds up the interface.
//
// The thread connects (each connect bounded by the connection string's connect_timeout, 10 s
// unless it says otherwise), sends LISTEN, and then waits for notifications. Every few seconds
// of quiet it asks the server for an empty answer, with the same deadline as a command's: a
// server that stopped answering (SIGSTOP, a network cut the keepalives have not seen yet) is
// then taken as gone. A connection that broke is made again every second. Both events are
// called on the listener's thread.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Server {
// A notification: the server process of the program that sent it, and its payload.
struct TNotice {
    int Sender = 0;
    std::string Payload;
};

class TListener {
public:
    struct TEvents {
        // The server answers (LISTEN is in effect), or has stopped answering.
        std::function<void(bool online)> Online;
        // Notifications came: each one's server process and payload.
        std::function<void(std::vector<TNotice> notices)> Notified;
    };
    // deadlineMs: how long the server may take to answer the thread's check.
    TListener(const QString& connInfo, int deadlineMs, TEvents events);
    // Stops the thread. It is waited for briefly; a thread still held inside a connect is left
    // to end by itself, and calls no event after this returns.
    ~TListener();
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    struct TState;

private:
    std::shared_ptr<TState> F;
};
} // namespace Server
