// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/ServerListener.h"
#include "catalog/store/ServerConnection.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <libpq-fe.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace Server {

namespace {
using TClock = std::chrono::steady_clock;
// Quiet this long, the thread checks that the server still answers.
constexpr int CheckAfterMs = 5000;
// A refused connect fails at once, so without this pause Run would retry in a tight loop; the
// pause goes through WaitFor, so a stop cuts it short.
constexpr int RetryMs = 1000;
} // namespace

// Held by shared_ptr from both the listener object and its detached thread, so it lives until the
// later of the two lets go, and only then is the pipe closed. The connection itself is a local of
// Run and is touched by the thread alone; the two sides meet only in Lock, Stop and the pipe.
struct TListener::TState {
    QString ConnInfo;
    int DeadlineMs = 5000;
    std::mutex Lock; // guards Events, Done
    TEvents Events;
    bool Done = false;
    std::condition_variable Finished;
    std::atomic<bool> Stop{false};
    int Wake[2] = {-1, -1}; // written to end a wait at once

    ~TState() {
        for (int fd : Wake)
            if (fd >= 0)
                ::close(fd);
    }
    // Lock is held through the callback, so the destructor cannot clear Events while one is
    // running. For the same reason a callback must not destroy the listener, whose destructor
    // takes this lock.
    void ReportOnline(bool online) {
        std::lock_guard<std::mutex> hold(Lock);
        if (Events.Online)
            Events.Online(online);
    }
    void ReportNotified(std::vector<TNotice> notices) {
        std::lock_guard<std::mutex> hold(Lock);
        if (Events.Notified)
            Events.Notified(std::move(notices));
    }

    // Waits for the socket (when there is one) or the wake-up, up to ms; -1: stopped, 0: the
    // time passed, 1: the socket is ready.
    int WaitFor(int socket, short events, int ms) {
        // The pipe stays first, so a socket of -1 just shortens the list and turns the call into a
        // pause. The wake-up byte is not read out, which makes later waits return at once too.
        pollfd p[2] = {{Wake[0], POLLIN, 0}, {socket, events, 0}};
        const int ready = ::poll(p, socket >= 0 ? 2 : 1, ms);
        if (Stop || (ready > 0 && p[0].revents))
            return -1;
        return ready > 0 ? 1 : 0;
    }
    // Clamped at 0 because poll takes a negative timeout as an endless wait: a deadline 30 ms in
    // the past gives 0, not -30.
    int LeftMs(TClock::time_point end) const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
        return left > 0 ? int(left) : 0;
    }

    // A connection that listens, or null (stopped, or the server does not answer).
    pg_conn* Connect() {
        pg_conn* conn = StartConnection(ConnInfo, "ferlax listener");
        if (!conn)
            return nullptr;
        const auto end =
            TClock::now() + std::chrono::milliseconds(TConnection::ConnectTimeoutMs(conn));
        // libpq asks that a connection just started be treated as if it last wanted to write.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED &&
               PQstatus(conn) != CONNECTION_BAD) {
            // Taken anew from one fixed end at each step, so a handshake of many small steps
            // cannot outlast the whole deadline.
            const int left = LeftMs(end);
            if (left == 0 ||
                WaitFor(PQsocket(conn), state == PGRES_POLLING_WRITING ? POLLOUT : POLLIN, left) !=
                    1) {
                PQfinish(conn);
                return nullptr;
            }
            state = PQconnectPoll(conn);
        }
        // Non-blocking mode comes before LISTEN, so that sending it cannot block past Ask's
        // deadline. The connection is returned, and so reported online, only once LISTEN was
        // accepted.
        if (PQstatus(conn) != CONNECTION_OK || PQsetnonblocking(conn, 1) != 0 ||
            !Ask(conn, (std::string("LISTEN ") + NotifyChannel).c_str())) {
            PQfinish(conn);
            return nullptr;
        }
        return conn;
    }

    // Sends a statement and reads its answer within the deadline; notifications that come
    // meanwhile stay queued in the connection.
    bool Ask(pg_conn* conn, const char* sql) {
        if (!PQsendQuery(conn, sql))
            return false;
        const auto end = TClock::now() + std::chrono::milliseconds(DeadlineMs);
        for (;;) {
            const int flushed = PQflush(conn);
            if (flushed < 0)
                return false;
            if (flushed == 0)
                break;
            // Reading is waited for as well as writing: a server stuck sending to us takes no more
            // input until its data is read.
            if (WaitFor(PQsocket(conn), POLLIN | POLLOUT, LeftMs(end)) != 1 ||
                !PQconsumeInput(conn))
                return false;
        }
        bool ok = true;
        for (;;) {
            // PQgetResult blocks while the answer is incomplete, so input is gathered here under
            // the deadline first.
            while (PQisBusy(conn)) {
                if (WaitFor(PQsocket(conn), POLLIN, LeftMs(end)) != 1 || !PQconsumeInput(conn))
                    return false;
            }
            // Results are read until null even after an error, since libpq accepts no new
            // statement before that.
            PGresult* r = PQgetResult(conn);
            if (!r)
                break;
            const ExecStatusType status = PQresultStatus(r);
            ok = ok && (status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY ||
                        status == PGRES_TUPLES_OK);
            PQclear(r);
        }
        return ok && PQstatus(conn) == CONNECTION_OK;
    }

    // Hands the notifications read to the program; false when the connection broke.
    bool Deliver(pg_conn* conn) {
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK)
            return false;
        std::vector<TNotice> notices;
        while (PGnotify* n = PQnotifies(conn)) {
            // The payload is copied because PQfreemem releases it together with the notification.
            notices.push_back({n->be_pid, n->extra ? std::string(n->extra) : std::string()});
            PQfreemem(n);
        }
        if (!notices.empty())
            ReportNotified(std::move(notices));
        return true;
    }

    void Run() {
        pg_conn* conn = nullptr;
        // A value that is neither 0 nor 1 makes the first outcome always reported, a failure
        // included. After that only changes are: three failed connects in a row tell offline once.
        int reported = -1; // nothing told yet
        auto report = [&](bool online) {
            if (reported != int(online))
                ReportOnline(online);
            reported = int(online);
        };
        while (!Stop) {
            if (!conn) {
                conn = Connect();
                if (Stop)
                    break;
                report(conn != nullptr);
                if (!conn) {
                    if (WaitFor(-1, 0, RetryMs) < 0)
                        break;
                    continue;
                }
            }
            // After a quiet spell Deliver still follows Ask: notifications read in along with the
            // answer sit in libpq's queue and would not make the socket ready again.
            const int ready = WaitFor(PQsocket(conn), POLLIN, CheckAfterMs);
            if (ready < 0)
                break;
            // quiet for a while: does the server still answer?
            const bool alive = ready == 1 ? Deliver(conn) : Ask(conn, "") && Deliver(conn);
            if (!alive) {
                PQfinish(conn);
                conn = nullptr;
                report(false);
            }
        }
        if (conn)
            PQfinish(conn);
    }
};

TListener::TListener(const QString& connInfo, int deadlineMs, TEvents events)
    : F(std::make_shared<TState>()) {
    F->ConnInfo = connInfo;
    F->DeadlineMs = deadlineMs;
    F->Events = std::move(events);
    if (::pipe2(F->Wake, O_CLOEXEC | O_NONBLOCK) != 0)
        F->Wake[0] = F->Wake[1] = -1;
    // The thread captures its own shared_ptr and not the listener, which may be gone before the
    // thread ends.
    std::thread([state = F] {
        state->Run();
        std::lock_guard<std::mutex> hold(state->Lock);
        state->Done = true;
        state->Finished.notify_all();
    }).detach();
}

TListener::~TListener() {
    // Set before the byte is written, so the woken thread finds it. Should the pipe be missing,
    // the flag is still seen when the current wait ends.
    F->Stop = true;
    if (F->Wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(F->Wake[1], &byte, 1);
    }
    std::unique_lock<std::mutex> hold(F->Lock);
    // a thread inside a host name's lookup cannot be woken: it ends alone, telling nothing
    F->Finished.wait_for(hold, std::chrono::seconds(1), [&] { return F->Done; });
    // Done while Lock is held: a thread that outlived the wait finds empty functions and calls
    // nothing.
    F->Events = TEvents();
}

} // namespace Server
