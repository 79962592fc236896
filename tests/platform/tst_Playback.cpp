// SPDX-License-Identifier: GPL-3.0-or-later
// Real playback of the alarm sounds: a PulseAudio server of the test's own with a null sink,
// whose monitor is recorded with parec while the sound layer plays each alarm.

#include "platform/SoundOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdlib>

namespace {

constexpr int RecordRate = 22050;

// A PulseAudio server in a folder of its own: a null sink "ferlaxtest" and the native protocol
// on a socket in that folder, reached through PULSE_SERVER.
class TPulseServer {
public:
    QString Error;

    bool Start() {
        if (!FDir.isValid()) {
            Error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString socket = FDir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), FDir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), FDir.filePath(QStringLiteral("pulse")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        FServer.setProcessEnvironment(env);
        FServer.setProcessChannelMode(QProcess::MergedChannels);
        FServer.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
             QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=ferlaxtest rate=44100"),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
        if (!FServer.waitForStarted(5000)) {
            Error = QStringLiteral("pulseaudio did not start: ") + FServer.errorString();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket) && waited.elapsed() < 10000) {
            if (FServer.state() != QProcess::Running) {
                Error = QStringLiteral("pulseaudio ended: ") +
                        QString::fromLocal8Bit(FServer.readAll());
                return false;
            }
            QThread::msleep(50);
        }
        if (!QFileInfo::exists(socket)) {
            Error = QStringLiteral("pulseaudio made no socket");
            return false;
        }
        Server = QStringLiteral("unix:") + socket;
        return true;
    }
    void Stop() {
        if (FServer.state() == QProcess::NotRunning)
            return;
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished(2000);
        }
    }
    ~TPulseServer() { Stop(); }
    QString Server;

private:
    QTemporaryDir FDir;
    QProcess FServer;
};

TPulseServer* Pulse = nullptr;

// Records the null sink's monitor as 16-bit mono at RecordRate.
class TRecorder {
public:
    bool Start() {
        FRec.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), QStringLiteral("ferlaxtest.monitor"),
                    QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(RecordRate),
                    QStringLiteral("--latency-msec=20")});
        if (!FRec.waitForStarted(5000))
            return false;
        // The monitor streams silence while nothing plays: wait for the first of it.
        QElapsedTimer waited;
        waited.start();
        while (FData.isEmpty() && waited.elapsed() < 5000) {
            FRec.waitForReadyRead(100);
            FData += FRec.readAllStandardOutput();
        }
        FData.clear();
        return FRec.state() == QProcess::Running;
    }
    // Keeps recording for ms milliseconds while the event loop runs.
    void Record(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            FData += FRec.readAllStandardOutput();
            QThread::msleep(5);
        }
    }
    QByteArray Stop() {
        FData += FRec.readAllStandardOutput();
        FRec.kill();
        FRec.waitForFinished(2000);
        return FData;
    }

private:
    QProcess FRec;
    QByteArray FData;
};

struct TSoundSpan {
    double Seconds = 0; // from the first to the last clearly audible sample
    int Peak = 0;
};

TSoundSpan Measure(const QByteArray& pcm) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    qsizetype first = -1, last = -1;
    TSoundSpan span;
    for (qsizetype i = 0; i < n; ++i) {
        const int a = std::abs(int(s[i]));
        span.Peak = std::max(span.Peak, a);
        if (a > 2000) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first >= 0)
        span.Seconds = double(last - first) / RecordRate;
    return span;
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(Pulse && !Pulse->Server.isEmpty(),
                 qPrintable(Pulse ? Pulse->Error : QStringLiteral("no server")));
    }

    // Each alarm plays in full: audible, and as long as the sound (ALARM3's last beep ends
    // before the end of its samples).
    void playsEachAlarm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");
        QTest::newRow("ALARM1") << "ALARM1" << 0.57;
        QTest::newRow("ALARM2") << "ALARM2" << 0.93;
        QTest::newRow("ALARM3") << "ALARM3" << 0.57;
    }
    void playsEachAlarm() {
        QFETCH(QString, name);
        QFETCH(double, seconds);
        TAudioSinkOutput output;
        TRecorder recorder;
        QVERIFY(recorder.Start());
        QVERIFY(output.Play(name));
        recorder.Record(1600);
        QVERIFY(!output.Playing());
        const TSoundSpan span = Measure(recorder.Stop());
        QVERIFY2(span.Peak > 10000, qPrintable(QStringLiteral("peak %1").arg(span.Peak)));
        QVERIFY2(std::abs(span.Seconds - seconds) < 0.12,
                 qPrintable(QStringLiteral("%1 s of sound").arg(span.Seconds)));
    }

    // A new start replaces the sound that still plays: the first plays only until the second
    // starts, and a sound started again plays from its beginning.
    void restartReplacesSound_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("seconds");
        // ALARM2 alone lasts 0.93 s.
        QTest::newRow("another sound") << "ALARM2"
                                       << "ALARM1" << 100 << 0.67;
        QTest::newRow("the same sound") << "ALARM2"
                                        << "ALARM2" << 300 << 1.23;
    }
    void restartReplacesSound() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, delay);
        QFETCH(double, seconds);
        TAudioSinkOutput output;
        TRecorder recorder;
        QVERIFY(recorder.Start());
        QVERIFY(output.Play(first));
        recorder.Record(delay);
        QVERIFY(output.Playing());
        QVERIFY(output.Play(second));
        recorder.Record(1800);
        const TSoundSpan span = Measure(recorder.Stop());
        QVERIFY2(std::abs(span.Seconds - seconds) < 0.12,
                 qPrintable(QStringLiteral("%1 s of sound").arg(span.Seconds)));
    }
};

int main(int argc, char** argv) {
    TPulseServer server;
    if (server.Start()) {
        qputenv("PULSE_SERVER", server.Server.toLocal8Bit());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    Pulse = &server;
    QApplication app(argc, argv);
    TestPlayback test;
    const int result = QTest::qExec(&test, argc, argv);
    server.Stop();
    return result;
}

#include "tst_Playback.moc"
