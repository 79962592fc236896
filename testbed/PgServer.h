// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real PostgreSQL server for the tests and the benchmarks: a fresh cluster in a temporary folder,
// run by an unprivileged user (the tests may run as root, which the server refuses), reached only
// through a Unix socket in that folder, stopped when the object goes.
//
// The role "ferlax" is a superuser trusted on the socket; the role "keeper" must give its
// password (the tests that read it from a password file). Start() returns false with the
// reason in Error when the server cannot start: the tests that need it then fail.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <memory>
#include <signal.h>
#include <unistd.h>
#include <vector>

class TPgServer {
public:
    TPgServer() = default;
    ~TPgServer() { Stop(); }

    QString Error;
    // The port of the socket (and of TCP, where a test turns it on); set before Start.
    int Port = 5432;
    QString Dir() const { return FDir ? FDir->path() : QString(); }
    QString Data() const { return Dir() + QStringLiteral("/data"); }

    bool Start() {
        const QString bin = BinDir();
        if (bin.isEmpty())
            return Fail(QStringLiteral("no PostgreSQL server programs (initdb, pg_ctl) under "
                                       "/usr/lib/postgresql: install the package postgresql"));
        FBin = bin;
        FDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/ferlax-pg-XXXXXX"));
        if (!FDir->isValid())
            return Fail(QStringLiteral("cannot make a temporary folder"));
        if (::geteuid() == 0 &&
            !Run(QStringLiteral("chown"), {QStringLiteral("nobody:nogroup"), Dir()}, false))
            return false;
        if (!Run(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), Data(), QStringLiteral("-U"), QStringLiteral("ferlax"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--auth=trust"), QStringLiteral("--no-sync")}))
            return false;
        QFile conf(Data() + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append))
            return Fail(QStringLiteral("cannot write postgresql.conf"));
        conf.write(QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\n"
                                  "port = %2\nfsync = off\nfull_page_writes = off\n"
                                  "max_connections = 60\n")
                       .arg(Dir())
                       .arg(Port)
                       .toUtf8());
        conf.close();
        QFile hba(Data() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Fail(QStringLiteral("cannot write pg_hba.conf"));
        hba.write("local all keeper scram-sha-256\nlocal all all trust\n");
        hba.close();
        if (!Resume())
            return false;
        Watch();
        return Exec("postgres", "CREATE ROLE keeper LOGIN PASSWORD 'right-secret'") &&
               Exec("postgres", "CREATE DATABASE ferlax_test") &&
               Exec("postgres", "GRANT ALL ON DATABASE ferlax_test TO keeper") &&
               Exec("ferlax_test", "GRANT ALL ON SCHEMA public TO keeper");
    }

    // Starts the stopped server again (the data stays).
    bool Resume() {
        return Run(FBin + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), Data(), QStringLiteral("-l"),
                    Dir() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                    QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
    }
    // Stops the server at once, cutting every connection (the data stays).
    bool Halt() {
        return Run(FBin + QStringLiteral("/pg_ctl"),
                   {QStringLiteral("-D"), Data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                    QStringLiteral("-w"), QStringLiteral("stop")});
    }
    // Stops (SIGSTOP) or continues (SIGCONT) the server and every process of it: stopped, it
    // takes connections and statements into its sockets and answers nothing, as a hung server.
    bool Freeze() { return Signal(SIGSTOP); }
    bool Thaw() { return Signal(SIGCONT); }
    void Stop() {
        if (FDir && QFile::exists(Data() + QStringLiteral("/postmaster.pid")))
            Halt();
        FDir.reset();
    }

    // A connection string for a database on the server (the socket folder as the host).
    QString ConnInfo(const QString& database = QStringLiteral("ferlax_test"),
                     const QString& user = QStringLiteral("ferlax")) const {
        return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
            .arg(Dir())
            .arg(Port)
            .arg(database, user);
    }

    // Runs SQL as the superuser; false (with Error) when it fails.
    bool Exec(const char* database, const QString& sql) {
        PGconn* c = PQconnectdb(ConnInfo(QString::fromUtf8(database)).toUtf8().constData());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.toUtf8().constData());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
        }
        if (!ok)
            Error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return ok;
    }
    // The rows a query gives, their fields joined by ":".
    QStringList Query(const QString& connInfo, const QString& sql) {
        PGconn* c = PQconnectdb(connInfo.toUtf8().constData());
        QStringList out;
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            out << QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed();
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList fields;
            for (int j = 0; j < PQnfields(r); ++j)
                fields << QString::fromUtf8(PQgetvalue(r, i, j));
            out << fields.join(QLatin1Char(':'));
        }
        PQclear(r);
        PQfinish(c);
        return out;
    }

    // The folder of the newest installed server's programs (initdb, pg_ctl); empty when none.
    static QString BinDir() {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
            if (QFile::exists(bin + QStringLiteral("/initdb")) &&
                QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return QString();
    }

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FBin;

    // A test program that dies (a crash, an abort) leaves no server behind: a watcher stops it
    // (continued first, should the program have died while it was frozen) and removes the
    // folder a moment after the program is gone.
    void Watch() {
        const QString stop =
            (::geteuid() == 0 ? QStringLiteral("setpriv --reuid=nobody --regid=nogroup "
                                               "--clear-groups -- ")
                              : QString()) +
            QStringLiteral("'%1/pg_ctl' -D '%2' -m immediate stop").arg(FBin, Data());
        const QString script =
            QStringLiteral("exec >/dev/null 2>&1 </dev/null; while kill -0 %1; do sleep 1; done; "
                           "[ -f '%2/postmaster.pid' ] && { p=$(head -n 1 '%2/postmaster.pid'); "
                           "kill -CONT $p $(ps -o pid= --ppid $p); %3; }; rm -rf '%4'")
                .arg(::getpid())
                .arg(Data(), stop, Dir());
        QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    }

    bool Signal(int signal) {
        QFile pidFile(Data() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("the server is not running"));
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        // the postmaster first when stopping: it forks no new process then
        std::vector<pid_t> pids{postmaster};
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (after.size() > 1 && after[1].toInt() == postmaster)
                pids.push_back(pid_t(entry.toInt()));
        }
        for (pid_t pid : pids)
            if (::kill(pid, signal) != 0 && pid == postmaster)
                return Fail(QStringLiteral("cannot signal the server"));
        return true;
    }

    bool Fail(const QString& why) {
        Error = why;
        return false;
    }

    // Runs a server program, as the unprivileged user when the tests run as root.
    bool Run(const QString& program, const QStringList& args, bool asServer = true) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (asServer && ::geteuid() == 0)
            p.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                        QStringList{program} + args);
        else
            p.start(program, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return Fail(QStringLiteral("%1 failed: %2")
                            .arg(program, QString::fromLocal8Bit(p.readAll()).trimmed()));
        return true;
    }
};
