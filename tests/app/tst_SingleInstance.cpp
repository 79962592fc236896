// SPDX-License-Identifier: GPL-3.0-or-later
// The single-running-program guard between real processes of real users: the tests run as
// root and start the guard as an unprivileged user, while a second unprivileged user squats
// the names the guard would use in the shared temporary folder or a runtime folder. Every
// start must run (never wait and give up because of another user), the squatter must receive
// nothing, and a second start of the same user must still find the first.

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint User = 41001;     // the user who runs the program
constexpr uint Squatter = 41002; // another local user

void Say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "--guard <workDir> <ms>": takes the guard, reports the role and every activation for a while.
int RunGuard(char** argv) {
    const QString workDir = QString::fromLocal8Bit(argv[2]);
    TSingleInstance guard(workDir);
    Say("server=" + QFile::encodeName(TSingleInstance::ServerName(workDir)));
    const TSingleInstance::TRole role = guard.Start();
    Say("role=" + QByteArray::number(int(role)));
    if (role != TSingleInstance::TRole::Primary)
        return 0;
    QObject::connect(&guard, &TSingleInstance::ActivationRequested, [] { Say("activated"); });
    QTimer::singleShot(QByteArray(argv[3]).toInt(), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// "--squat <socket> <lock> <ms>": holds a lock and listens on a socket at the given names.
int RunSquatter(char** argv) {
    const int fd = ::open(argv[3], O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return 2;
    QLocalServer::removeServer(QString::fromLocal8Bit(argv[2]));
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server.listen(QString::fromLocal8Bit(argv[2])))
        return 3;
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        while (QLocalSocket* s = server.nextPendingConnection()) {
            Say("connected");
            QObject::connect(s, &QLocalSocket::readyRead, [s] {
                if (!s->readAll().isEmpty())
                    Say("got");
            });
        }
    });
    Say("ready");
    QTimer::singleShot(QByteArray(argv[4]).toInt(), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    return QCoreApplication::exec();
}

bool Chown(const QString& path, uint uid, mode_t mode) {
    const QByteArray p = QFile::encodeName(path);
    return ::lchown(p.constData(), uid, uid) == 0 && ::chmod(p.constData(), mode) == 0;
}

} // namespace

class TSingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir FRoot;
    QString T;
    QList<QProcess*> FRunning;

    QProcessEnvironment Env(const QString& runtime) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", T + "/tmp");
        env.insert("HOME", T + "/home");
        env.remove("XDG_CACHE_HOME");
        if (runtime.isEmpty())
            env.remove("XDG_RUNTIME_DIR");
        else
            env.insert("XDG_RUNTIME_DIR", runtime);
        return env;
    }

    // This test binary again, as the given user.
    QProcess* Start(uint uid, const QStringList& args, const QString& runtime = QString()) {
        auto* p = new QProcess(this);
        p->setProcessEnvironment(Env(runtime));
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral("setpriv"),
                 QStringList{"--reuid", QString::number(uid), "--regid", QString::number(uid),
                             "--clear-groups", QCoreApplication::applicationFilePath()} +
                     args);
        FRunning << p;
        return p;
    }

    // Waits for a line starting with the prefix in the process's output; returns its rest.
    static QString WaitLine(QProcess* p, const QString& prefix, int ms = 10000) {
        QElapsedTimer timer;
        timer.start();
        QByteArray seen;
        while (timer.elapsed() < ms) {
            while (p->canReadLine()) {
                const QString line = QString::fromLocal8Bit(p->readLine()).trimmed();
                p->setProperty("seen", p->property("seen").toString() + line + "\n");
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (p->state() == QProcess::NotRunning && !p->canReadLine())
                break;
            p->waitForReadyRead(50);
        }
        return QStringLiteral("<none>");
    }
    static QString Seen(QProcess* p) {
        p->waitForReadyRead(200);
        QString all = p->property("seen").toString();
        while (p->canReadLine())
            all += QString::fromLocal8Bit(p->readLine());
        return all;
    }

private Q_SLOTS:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("the guard's test needs root, to act as two other users");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed");
        QVERIFY(FRoot.isValid());
        T = FRoot.path();
        QVERIFY(Chown(T, 0, 0755));
        QVERIFY(QDir().mkpath(T + "/tmp"));
        QVERIFY(Chown(T + "/tmp", 0, 01777)); // a shared temporary folder
        QVERIFY(QDir().mkpath(T + "/home"));
        QVERIFY(Chown(T + "/home", User, 0700));
        QVERIFY(QDir().mkpath(T + "/work"));
        QVERIFY(Chown(T + "/work", User, 0755));
    }

    void cleanup() {
        for (QProcess* p : FRunning) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        FRunning.clear();
        // a fresh temporary folder and home for the next case
        for (const QString& dir : {T + "/tmp", T + "/home"}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        Chown(T + "/tmp", 0, 01777);
        Chown(T + "/home", User, 0700);
    }

    void squattedNames_data() {
        QTest::addColumn<QString>("squat");
        QTest::newRow("nothing squatted") << "";
        QTest::newRow("the user's folder in the temporary folder, made by another") << "folder";
        QTest::newRow("the user's folder name, a link to another's folder") << "link";
        QTest::newRow("a runtime folder another user can enter") << "runtime";
        QTest::newRow("an empty lock left behind") << "empty lock";
        QTest::newRow("a lock the user cannot read") << "unreadable lock";
        QTest::newRow("a FIFO in place of the lock") << "fifo lock";
    }
    void squattedNames() {
        QFETCH(QString, squat);
        const QString work = T + "/work";
        // The names the guard would use in the temporary folder, learnt from a start in a
        // clean setting (the socket's name is the same in every folder).
        QString socketName;
        {
            QProcess* probe = Start(User, {"--guard", work, "0"});
            const QString server = WaitLine(probe, "server=");
            QVERIFY2(server.startsWith(T + "/tmp/ferlax-"), qPrintable(server));
            socketName = QFileInfo(server).fileName();
            QVERIFY(probe->waitForFinished(10000));
            QDir(T + "/tmp").removeRecursively();
            QDir().mkpath(T + "/tmp");
            Chown(T + "/tmp", 0, 01777);
        }
        const QString own = T + "/tmp/ferlax-" + QString::number(User);
        const QString foreign = T + "/foreign";
        QDir(foreign).removeRecursively();
        QVERIFY(QDir().mkpath(foreign));
        QVERIFY(Chown(foreign, Squatter, 0777));
        QString runtime;
        QString squatIn; // where the squatter listens and holds the lock
        if (squat == "folder") {
            QVERIFY(QDir().mkpath(own));
            QVERIFY(Chown(own, Squatter, 0777));
            squatIn = own;
        } else if (squat == "link") {
            QVERIFY(QFile::link(foreign, own));
            QVERIFY(Chown(own, Squatter, 0777));
            squatIn = foreign;
        } else if (squat == "runtime") {
            runtime = foreign;
            squatIn = foreign;
        } else if (squat.endsWith("lock")) {
            QVERIFY(QDir().mkpath(own));
            QVERIFY(Chown(own, User, 0700));
            const QString lock = own + "/" + socketName + ".lock";
            if (squat == "fifo lock") {
                QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
            } else {
                QFile f(lock);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            QVERIFY(Chown(lock, User, squat == "unreadable lock" ? 0 : 0600));
        }
        QProcess* squatter = nullptr;
        if (!squatIn.isEmpty()) {
            squatter = Start(Squatter, {"--squat", squatIn + "/" + socketName,
                                        squatIn + "/" + socketName + ".lock", "30000"});
            QCOMPARE(WaitLine(squatter, "ready"), QString());
        }

        QElapsedTimer took;
        took.start();
        QProcess* first = Start(User, {"--guard", work, "30000"}, runtime);
        QCOMPARE(WaitLine(first, "role="), QString::number(int(TSingleInstance::TRole::Primary)));
        QVERIFY2(took.elapsed() < 4000, "the start waited for another user's program");
        QProcess* second = Start(User, {"--guard", work, "0"}, runtime);
        QCOMPARE(WaitLine(second, "role="),
                 QString::number(int(TSingleInstance::TRole::Activated)));
        QCOMPARE(WaitLine(first, "activated"), QString());
        if (squatter) {
            const QString seen = Seen(squatter);
            QVERIFY2(!seen.contains("got") && !seen.contains("connected"), qPrintable(seen));
        }
    }

    // The running program's socket answers only its own user, and a start never talks to a
    // socket of another user's in its folder (here root's, holding the lock as well).
    void foreignPeers() {
        const QString work = T + "/work";
        QProcess* first = Start(User, {"--guard", work, "30000"});
        const QString server = WaitLine(first, "server=");
        QCOMPARE(WaitLine(first, "role="), QString::number(int(TSingleInstance::TRole::Primary)));
        {
            QLocalSocket intruder; // this process is root: another user for the program
            intruder.connectToServer(server);
            QVERIFY(intruder.waitForConnected(5000));
            intruder.write("activate\n");
            intruder.waitForBytesWritten(2000);
            intruder.waitForReadyRead(1000);
            QVERIFY(!intruder.readAll().startsWith("ok"));
        }
        QVERIFY2(!Seen(first).contains("activated"), "another user's request was obeyed");
        first->kill();
        QVERIFY(first->waitForFinished(5000));

        // Root holds the lock and listens under the socket's name in the user's folder.
        const int fd = ::open(QFile::encodeName(server + ".lock").constData(), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        QLocalServer::removeServer(server);
        QLocalServer foreign;
        foreign.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(foreign.listen(server));
        int connections = 0;
        connect(&foreign, &QLocalServer::newConnection, this, [&] { ++connections; });
        QProcess* next = Start(User, {"--guard", work, "0"});
        const QString role = WaitLine(next, "role=");
        QCoreApplication::processEvents();
        ::close(fd);
        QCOMPARE(role, QString::number(int(TSingleInstance::TRole::Primary)));
        QCOMPARE(connections, 0);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--guard") == 0)
        return RunGuard(argv);
    if (argc == 5 && qstrcmp(argv[1], "--squat") == 0)
        return RunSquatter(argv);
    TSingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SingleInstance.moc"
