// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A connection to the PostgreSQL server that holds a catalogue's tables, through libpq.
//
// Every statement is sent with its values bound as parameters (never pasted into the SQL),
// prepared once per connection and run again by name (prepared again when a change of the
// table's layout made the server refuse the old plan); inside a batch it is planned as it runs.
// While the server works the program stays alive (TKeepAlive); a row another program holds locked
// past the session's busy timeout fails as "Каталог занят другой программой". No wait is unbounded:
// a connect gets the connection string's connect_timeout (10 s unless it says otherwise) in all,
// and a statement fails as a lost connection when the server answers nothing for
// StatementTimeoutMs() (it is cancelled on the server). A connection that broke is made again at
// the next statement; one that breaks during a statement, or inside an open batch, fails that
// statement with a message that says the server was lost and nothing of it was stored.

#include <QString>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Server {
class TDeadline;
// Parses a libpq connection string or URI; returns the fault (an unreadable text, or a
// password in it: passwords live in ~/.pgpass or PGPASSFILE, never in the engine's
// configuration), empty when the text can be kept.
// No part of the text is quoted back: a fragment of it may be a password.
QString ConnInfoFault(const QString& connInfo);
// The connection string as it may be shown: the same text, or when it holds a password (one
// written into the engine's configuration by hand) its settings with the password hidden; a
// text that cannot be read is not shown at all.
QString ShownConnInfo(const QString& connInfo);

// Starts a connection without waiting (PQconnectStartParams): TCP keepalives (idle 5 s, then
// every 2 s, 3 probes), the application name and a 10 s connect_timeout unless the string
// says otherwise, and UTF-8 whatever it says. Null when out of memory.
pg_conn* StartConnection(const QString& connInfo, const char* applicationName);

// A server's or the engine's reason in Russian where the program knows it (a wrong password,
// a login refused, encryption required, a server certificate that cannot be checked or names
// another host, missing grants, no tables), the original text after it
// in parentheses; other texts as they are.
QString Explained(const QString& message);

// The first line of a libpq message, without "FATAL:" and the like.
QString FirstLine(const char* text);

// One value bound to a statement; nothing is NULL.
using TParam = std::optional<std::string>;

class TResult {
public:
    TResult() = default;
    explicit TResult(pg_result* r) : R(r) {}
    TResult(TResult&& other) noexcept : R(other.R) { other.R = nullptr; }
    TResult& operator=(TResult&& other) noexcept;
    ~TResult();
    int Rows() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    QString Text(int row, int column) const;
    qint64 Int(int row, int column) const;
    // Rows an INSERT, UPDATE or DELETE touched.
    int Affected() const;

private:
    pg_result* R = nullptr;
};

class TConnection {
public:
    // label: how messages name the catalogue (the alias).
    TConnection(QString connInfo, QString label);
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Connects when not connected; throws EDatabaseError with the server's reason.
    void Connect();
    // Runs one statement (prepared once per connection) with bound values.
    TResult Exec(const std::string& sql, const std::vector<TParam>& params = {});
    // Runs statements without values (transaction control, settings).
    void ExecPlain(const char* sql);

    // A batch: BEGIN .. COMMIT / ROLLBACK. Inside it every Exec is guarded by a savepoint, so
    // a refused statement leaves the batch's earlier rows in it (as the file engine does).
    void Begin();
    void Commit();
    void Rollback() noexcept;
    bool InTransaction() const { return FInTransaction; }
    // Rows at the server's speed: COPY ... FROM STDIN started by CopyStart, each row given to
    // CopyRow (sent in large parts, in COPY's text format), the statement finished by CopyEnd,
    // which throws for rows the server refused (then none of them is stored). Rollback gives a
    // copy under way up.
    void CopyStart(const std::string& sql);
    void CopyRow(const std::vector<TParam>& values);
    void CopyEnd();
    // A statement that changes rows: inside a batch it is undone alone when it fails.
    TResult ExecWrite(const std::string& sql, const std::vector<TParam>& params);

    const QString& Label() const { return FLabel; }
    // How long a statement may go without an answer from the server: the session's busy
    // timeout, and a second more, so that a lock the server gave up waiting for is told as
    // busy. When it passes the statement is cancelled and the connection dropped.
    static int StatementTimeoutMs();
    // The whole connect's deadline: the connection's connect_timeout (libpq bounds each attempt
    // by it, and only inside its blocking calls).
    static int ConnectTimeoutMs(pg_conn* conn);
    // The server process of this connection (0 when not connected).
    int BackendPid() const;
    pg_conn* Handle() const { return FConn; }

private:
    QString FConnInfo;
    QString FLabel;
    pg_conn* FConn = nullptr;
    bool FInTransaction = false;
    bool FLostInTransaction = false;
    int FLockTimeout = -1;
    std::unordered_map<std::string, std::string> FPrepared; // SQL -> statement name
    int FPreparedCount = 0;
    bool FCopying = false;
    std::string FCopyData; // rows of the copy not sent yet
    void SendCopyData();
    std::string FFailedState; // the SQLSTATE of the last statement that failed
    TResult ExecPrepared(const std::string& sql, const std::vector<TParam>& params);
    // The written state of a change sent alone, or of a batch's commit, is unknown when the
    // server stops answering: the message says so.
    bool FUncertain = false;
    int FDepth = 0; // calls of this connection under way
    template <class F> auto Watched(F&& work);
    void ConnectNow();
    TResult ExecNow(const std::string& sql, const std::vector<TParam>& params);
    void ExecPlainNow(const char* sql);
    void CopyStartNow(const std::string& sql);
    void CopyRowNow(const std::vector<TParam>& values);
    void CopyEndNow();
    void Drop();
    void Flush(TDeadline& deadline);
    [[noreturn]] void TimedOut(int ms);
    void SyncLockTimeout();
    void CheckNotLost() const;
    TResult Wait(const char* what);
    [[noreturn]] void FailSend();
    [[noreturn]] void Lost(const QString& reason);
};

// The channel every program on a catalogue listens on; the payload names the table.
inline constexpr const char* NotifyChannel = "ferlax_catalogue";
} // namespace Server
