// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/ServerConnection.h"
#include "catalog/store/BusyWait.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/Session.h"
#include <algorithm>
#include <chrono>
#include <libpq-fe.h>
#include <poll.h>
#include <thread>

namespace Server {

// A time a wait on the server must end by. A statement's deadline starts again whenever the
// server sends or takes data (a long result streams in as long as it likes); a connect's is one
// span for the whole connect.
class TDeadline {
public:
    TDeadline(int ms, bool renewed) : FSpan(ms), FRenewed(renewed) { Progress(); }
    int Left() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            FEnd - std::chrono::steady_clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    }
    void Progress() {
        if (FRenewed || FEnd == std::chrono::steady_clock::time_point())
            FEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(FSpan);
    }
    int Span() const { return FSpan; }

private:
    int FSpan;
    bool FRenewed;
    std::chrono::steady_clock::time_point FEnd;
};

namespace {
// Waits until the connection's socket is ready, up to 10 ms at a time; between waits the
// program is kept alive. False once the deadline has passed.
bool WaitSocket(pg_conn* conn, short events, TDeadline& deadline) {
    const int left = deadline.Left();
    if (left <= 0)
        return false;
    pollfd p{PQsocket(conn), events, 0};
    const int ready = ::poll(&p, 1, std::min(10, left));
    if (ready > 0)
        deadline.Progress();
    else if (ready == 0)
        TKeepAlive::Process();
    return true;
}

// Asks the server to stop the statement under way. The request is a connection of its own,
// which a hung server would hold: it is sent from a thread of its own, never waited for.
void CancelInBackground(pg_conn* conn) {
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }).detach();
}

// Reads what an idle connection's server sent (a closing notice, the end of the stream) without
// waiting; false when the server closed the connection.
bool Healthy(pg_conn* conn) {
    for (int round = 0; round < 4; ++round) {
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        if (!PQconsumeInput(conn))
            return false;
    }
    return PQstatus(conn) == CONNECTION_OK;
}
} // namespace

pg_conn* StartConnection(const QString& connInfo, const char* applicationName) {
    // The defaults come first: what the connection string says wins over them, but for the
    // text encoding, which the program needs.
    const QByteArray info = connInfo.toUtf8();
    const char* keys[] = {
        "connect_timeout",  "keepalives_idle", "keepalives_interval", "keepalives_count",
        "application_name", "dbname",          "client_encoding",     nullptr};
    const char* values[] = {"10",   "5",    "2", "3", applicationName, info.constData(),
                            "UTF8", nullptr};
    return PQconnectStartParams(keys, values, 1);
}

// ---- TResult ----------------------------------------------------------------------------

TResult& TResult::operator=(TResult&& other) noexcept {
    if (this != &other) {
        PQclear(R);
        R = other.R;
        other.R = nullptr;
    }
    return *this;
}
TResult::~TResult() {
    PQclear(R);
}
int TResult::Rows() const {
    return R ? PQntuples(R) : 0;
}
int TResult::Columns() const {
    return R ? PQnfields(R) : 0;
}
bool TResult::IsNull(int row, int column) const {
    return PQgetisnull(R, row, column) != 0;
}
QString TResult::Text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(R, row, column), PQgetlength(R, row, column));
}
qint64 TResult::Int(int row, int column) const {
    return QByteArray(PQgetvalue(R, row, column)).toLongLong();
}
int TResult::Affected() const {
    return R ? QByteArray(PQcmdTuples(R)).toInt() : 0;
}

// ---- waits and the input made during them ---------------------------------------------------

// The outermost call of the connection: a wait on the server that failed, or took over a
// second, throws the keyboard and mouse input made meanwhile away (it was aimed at the screen
// as it was before), and a failure's message says so.
template <class F> auto TConnection::Watched(F&& work) {
    if (FDepth > 0)
        return work();
    struct TDepth {
        int& Depth;
        explicit TDepth(int& d) : Depth(d) { ++Depth; }
        ~TDepth() { --Depth; }
    } depth(FDepth);
    TInputHold hold;
    const auto started = std::chrono::steady_clock::now();
    auto waitedLong = [&] {
        return std::chrono::steady_clock::now() - started > std::chrono::seconds(1);
    };
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            hold.Release(waitedLong());
        } else {
            auto result = work();
            hold.Release(waitedLong());
            return result;
        }
    } catch (const EDatabaseError& e) {
        if (hold.Release(true) == 0)
            throw;
        throw EDatabaseError(e.Message() +
                             QStringLiteral(" Нажатия клавиш и щелчки мыши, сделанные во время "
                                            "ожидания сервера, отброшены."));
    }
}

void TConnection::Connect() {
    Watched([&] { ConnectNow(); });
}
TResult TConnection::Exec(const std::string& sql, const std::vector<TParam>& params) {
    return Watched([&] { return ExecNow(sql, params); });
}
void TConnection::ExecPlain(const char* sql) {
    Watched([&] { ExecPlainNow(sql); });
}
void TConnection::CopyStart(const std::string& sql) {
    Watched([&] { CopyStartNow(sql); });
}
void TConnection::CopyRow(const std::vector<TParam>& values) {
    Watched([&] { CopyRowNow(values); });
}
void TConnection::CopyEnd() {
    Watched([&] { CopyEndNow(); });
}

// ---- TConnection ------------------------------------------------------------------------

TConnection::TConnection(QString connInfo, QString label)
    : FConnInfo(std::move(connInfo)), FLabel(std::move(label)) {}

TConnection::~TConnection() {
    Drop();
}

void TConnection::Drop() {
    if (FConn)
        PQfinish(FConn);
    FConn = nullptr;
    FPrepared.clear();
    FPreparedCount = 0;
    FLockTimeout = -1;
    FCopying = false;
    FCopyData.clear();
    FUncertain = false;
}

int TConnection::BackendPid() const {
    return FConn && PQstatus(FConn) == CONNECTION_OK ? PQbackendPID(FConn) : 0;
}

void TConnection::ConnectNow() {
    // A server that stopped or restarted since the last statement closed the connection: what
    // it left is read first, so the broken connection is made again before anything is sent.
    if (FConn && PQstatus(FConn) == CONNECTION_OK && !PQisBusy(FConn) && Healthy(FConn))
        return;
    if (FConn && FInTransaction) {
        FLostInTransaction = true;
        CheckNotLost();
    }
    Drop();
    if (const QString fault = ConnInfoFault(FConnInfo); !fault.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(FLabel, fault));
    FConn = StartConnection(FConnInfo, "ferlax");
    if (!FConn)
        throw EDatabaseError(QStringLiteral("%1: out of memory").arg(FLabel));
    // libpq's connect_timeout bounds each attempt, and only inside its blocking calls: the
    // whole connect here gets that time once.
    TDeadline deadline(ConnectTimeoutMs(FConn), false);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED &&
           PQstatus(FConn) != CONNECTION_BAD) {
        if (!WaitSocket(FConn, state == PGRES_POLLING_WRITING ? POLLOUT : POLLIN, deadline)) {
            Drop();
            throw EDatabaseError(
                QStringLiteral("%1: нет связи с сервером каталога: сервер не ответил за %2 с")
                    .arg(FLabel)
                    .arg(deadline.Span() / 1000));
        }
        state = PQconnectPoll(FConn);
    }
    if (PQstatus(FConn) != CONNECTION_OK) {
        const QString reason = FirstLine(PQerrorMessage(FConn));
        Drop();
        throw EDatabaseError(
            QStringLiteral("%1: нет связи с сервером каталога: %2").arg(FLabel, Explained(reason)));
    }
    // Nothing waits inside libpq: a statement is sent and its answer read in parts, each wait
    // bounded by the statement's deadline.
    PQsetnonblocking(FConn, 1);
}

int TConnection::StatementTimeoutMs() {
    return TSession::Default().BusyTimeout() + 1000;
}

int TConnection::ConnectTimeoutMs(pg_conn* conn) {
    int seconds = 10;
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val)
                seconds = QByteArray(o->val).toInt();
        PQconninfoFree(options);
    }
    // as libpq: none or zero is no limit of its own, and less than two seconds is two
    if (seconds <= 0)
        seconds = 10;
    return std::max(seconds, 2) * 1000;
}

void TConnection::Flush(TDeadline& deadline) {
    for (;;) {
        const int left = PQflush(FConn);
        if (left == 0)
            return;
        if (left < 0)
            FailSend();
        if (!WaitSocket(FConn, POLLIN | POLLOUT, deadline))
            TimedOut(deadline.Span());
        if (!PQconsumeInput(FConn))
            FailSend();
    }
}

void TConnection::TimedOut(int ms) {
    CancelInBackground(FConn);
    Lost(QStringLiteral("сервер не ответил за %1 с").arg(QString::number(ms / 1000.0, 'g', 2)));
}

void TConnection::FailSend() {
    if (PQstatus(FConn) == CONNECTION_BAD)
        Lost(FirstLine(PQerrorMessage(FConn)));
    throw EDatabaseError(QStringLiteral("%1: %2").arg(FLabel, FirstLine(PQerrorMessage(FConn))));
}

void TConnection::Lost(const QString& reason) {
    if (FInTransaction)
        FLostInTransaction = true;
    const bool uncertain = FUncertain;
    Drop();
    if (uncertain)
        // a change sent alone (or a batch's commit) that the server may have stored before it
        // stopped answering
        throw EDatabaseError(
            QStringLiteral("%1: связь с сервером каталога прервалась (%2). Команда прервана; "
                           "если сервер успел её записать, изменение появится, когда связь "
                           "вернётся; следующая команда подключится снова.")
                .arg(FLabel, reason));
    throw EDatabaseError(
        QStringLiteral("%1: связь с сервером каталога прервалась (%2). Команда не выполнена, "
                       "ничего из неё не записано; следующая команда подключится снова.")
            .arg(FLabel, reason));
}

// Collects the results of the statement sent; throws for a failed one.
TResult TConnection::Wait(const char* what) {
    Q_UNUSED(what);
    TDeadline deadline(StatementTimeoutMs(), true);
    Flush(deadline);
    TResult last;
    pg_result* failed = nullptr;
    for (;;) {
        while (PQisBusy(FConn)) {
            if (!PQconsumeInput(FConn))
                break;
            if (PQisBusy(FConn) && !WaitSocket(FConn, POLLIN, deadline))
                TimedOut(deadline.Span());
        }
        pg_result* r = PQgetResult(FConn);
        if (!r)
            break;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COPY_IN && !failed) {
            // the server waits for the rows: CopyRow and CopyEnd send them
            last = TResult(r);
            return last;
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
            status == PGRES_NONFATAL_ERROR) {
            if (failed)
                PQclear(r);
            else
                failed = r;
        } else {
            last = TResult(r);
        }
        if (PQstatus(FConn) == CONNECTION_BAD)
            break;
    }
    if (PQstatus(FConn) == CONNECTION_BAD) {
        const QString reason =
            FirstLine(failed ? PQresultErrorMessage(failed) : PQerrorMessage(FConn));
        PQclear(failed);
        Lost(reason);
    }
    FFailedState.clear();
    if (failed) {
        const QByteArray state = PQresultErrorField(failed, PG_DIAG_SQLSTATE);
        FFailedState = state.toStdString();
        const QString primary = FirstLine(PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY)
                                              ? PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY)
                                              : PQresultErrorMessage(failed));
        PQclear(failed);
        if (state == "55P03") // lock_not_available: lock_timeout ran out
            throw EDatabaseError(QStringLiteral("Каталог занят другой программой: %1").arg(FLabel));
        if (state.startsWith("57P") || state.startsWith("08")) // shut down, connection faults
            Lost(primary);
        if (state == "42501") // insufficient_privilege
            throw EDatabaseError(QStringLiteral("%1: %2").arg(FLabel, Explained(primary)));
        throw EDatabaseError(QStringLiteral("%1: %2").arg(FLabel, primary));
    }
    return last;
}

void TConnection::SyncLockTimeout() {
    const int wanted = TSession::Default().BusyTimeout();
    if (wanted == FLockTimeout)
        return;
    // A zero lock_timeout would wait for ever: the shortest wait is one millisecond.
    const std::string sql = "SET lock_timeout = " + std::to_string(wanted > 0 ? wanted : 1);
    if (!PQsendQuery(FConn, sql.c_str()))
        FailSend();
    Wait("lock timeout");
    FLockTimeout = wanted;
}

TResult TConnection::ExecNow(const std::string& sql, const std::vector<TParam>& params) {
    try {
        return ExecPrepared(sql, params);
    } catch (const EDatabaseError&) {
        // The table's layout changed under a prepared statement (ALTER TABLE ... TYPE): it is
        // prepared again and run once more. (Inside a batch statements are not prepared: a
        // failure there would spoil the transaction.)
        if (FFailedState != "0A000" || !FConn || FInTransaction)
            throw;
        const auto it = FPrepared.find(sql);
        if (it == FPrepared.end())
            throw;
        const std::string stale = it->second;
        FPrepared.erase(it);
        ExecPlain(("DEALLOCATE " + stale).c_str());
        return ExecPrepared(sql, params);
    }
}

TResult TConnection::ExecPrepared(const std::string& sql, const std::vector<TParam>& params) {
    CheckNotLost();
    Connect();
    SyncLockTimeout();
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const TParam& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    if (FInTransaction) {
        // planned as it runs: a layout changed since cannot fail it
        if (!PQsendQueryParams(FConn, sql.c_str(), int(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0))
            FailSend();
        return Wait("statement");
    }
    auto it = FPrepared.find(sql);
    if (it == FPrepared.end()) {
        const std::string name = "s" + std::to_string(++FPreparedCount);
        if (!PQsendPrepare(FConn, name.c_str(), sql.c_str(), int(params.size()), nullptr))
            FailSend();
        Wait("prepare");
        it = FPrepared.emplace(sql, name).first;
    }
    if (!PQsendQueryPrepared(FConn, it->second.c_str(), int(values.size()), values.data(), nullptr,
                             nullptr, 0))
        FailSend();
    return Wait("statement");
}

void TConnection::CheckNotLost() const {
    if (FLostInTransaction)
        throw EDatabaseError(
            QStringLiteral("%1: связь с сервером каталога прервалась во время пакета "
                           "изменений; пакет не записан")
                .arg(FLabel));
}

void TConnection::ExecPlainNow(const char* sql) {
    CheckNotLost();
    Connect();
    if (!PQsendQuery(FConn, sql))
        FailSend();
    Wait(sql);
}

void TConnection::Begin() {
    if (FInTransaction)
        return;
    FLostInTransaction = false;
    ExecPlain("BEGIN");
    FInTransaction = true;
}

void TConnection::Commit() {
    CheckNotLost();
    FUncertain = true;
    ExecPlain("COMMIT");
    FUncertain = false;
    FInTransaction = false;
}

void TConnection::CopyStartNow(const std::string& sql) {
    CheckNotLost();
    Connect();
    SyncLockTimeout();
    if (!PQsendQuery(FConn, sql.c_str()))
        FailSend();
    Wait("copy");
    FCopying = true;
    FCopyData.clear();
}

void TConnection::CopyRowNow(const std::vector<TParam>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            FCopyData += '\t';
        if (!values[i]) {
            FCopyData += "\\N";
            continue;
        }
        for (const char ch : *values[i]) {
            switch (ch) {
            case '\\':
                FCopyData += "\\\\";
                break;
            case '\n':
                FCopyData += "\\n";
                break;
            case '\r':
                FCopyData += "\\r";
                break;
            case '\t':
                FCopyData += "\\t";
                break;
            default:
                FCopyData += ch;
            }
        }
    }
    FCopyData += '\n';
    if (FCopyData.size() >= 256 * 1024)
        SendCopyData();
}

void TConnection::SendCopyData() {
    TDeadline deadline(StatementTimeoutMs(), true);
    while (!FCopyData.empty()) {
        const int queued = PQputCopyData(FConn, FCopyData.data(), int(FCopyData.size()));
        if (queued < 0)
            FailSend();
        if (queued == 1)
            FCopyData.clear();
        else if (!WaitSocket(FConn, POLLOUT, deadline))
            TimedOut(deadline.Span());
    }
    Flush(deadline);
}

void TConnection::CopyEndNow() {
    SendCopyData();
    FCopying = false;
    TDeadline deadline(StatementTimeoutMs(), true);
    int ended = 0;
    while ((ended = PQputCopyEnd(FConn, nullptr)) == 0)
        if (!WaitSocket(FConn, POLLOUT, deadline))
            TimedOut(deadline.Span());
    if (ended < 0)
        FailSend();
    Wait("copy");
}

void TConnection::Rollback() noexcept {
    if (FCopying && FConn && PQstatus(FConn) == CONNECTION_OK) {
        // a copy given up half way: the server drops its rows with the statement
        FCopying = false;
        FCopyData.clear();
        PQputCopyEnd(FConn, "the copy was given up");
        try {
            Wait("copy");
        } catch (...) {
            // the server's answer is the copy's failure
        }
    }
    FCopying = false;
    const bool open = FInTransaction && !FLostInTransaction;
    FInTransaction = false;
    FLostInTransaction = false;
    if (!open || !FConn || PQstatus(FConn) != CONNECTION_OK)
        return;
    try {
        ExecPlain("ROLLBACK");
    } catch (...) {
        // the server lost the batch already
    }
}

TResult TConnection::ExecWrite(const std::string& sql, const std::vector<TParam>& params) {
    if (!FInTransaction) {
        // one statement: one transaction
        FUncertain = true;
        TResult r = Exec(sql, params);
        FUncertain = false;
        return r;
    }
    ExecPlain("SAVEPOINT row_write");
    try {
        TResult r = Exec(sql, params);
        ExecPlain("RELEASE SAVEPOINT row_write");
        return r;
    } catch (...) {
        if (!FLostInTransaction && FConn && PQstatus(FConn) == CONNECTION_OK) {
            try {
                ExecPlain("ROLLBACK TO SAVEPOINT row_write");
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace Server
