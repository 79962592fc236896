// SPDX-License-Identifier: GPL-3.0-or-later
// The background file checks: every path is answered exactly once, with the caller's key and
// place, whether it waits behind a path that never answers or not; a cancel drops what the
// workers have taken but not yet asked about.
#include "platform/PathCheck.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

namespace {

// Stats of paths below Blocked wait until the gate opens, as on a mount that does not answer.
std::mutex GateLock;
std::condition_variable GateOpened;
bool GateOpen = true;
QByteArray Blocked;

int GatedStat(const QByteArray& path) {
    if (!Blocked.isEmpty() && path.startsWith(Blocked)) {
        std::unique_lock<std::mutex> lock(GateLock);
        GateOpened.wait(lock, [] { return GateOpen; });
        return EIO;
    }
    struct stat info;
    return ::stat(path.constData(), &info) == 0 ? 0 : errno;
}

void SetGate(bool open) {
    {
        const std::lock_guard<std::mutex> lock(GateLock);
        GateOpen = open;
    }
    GateOpened.notify_all();
}

} // namespace

class PathCheckTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        TPathChecker::SetStatFunction(&GatedStat);
    }
    void cleanup() {
        // workers left waiting on the gate end
        SetGate(true);
        QTest::qWait(50);
        Blocked.clear();
    }

    void answersEachOnce_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("dead"); // the path that never answers, or -1
        QTest::newRow("a few") << 10 << -1;
        QTest::newRow("a few, the first one dead") << 10 << 0;
        QTest::newRow("many") << 3000 << -1;
        QTest::newRow("many, one dead among them") << 3000 << 1234;
    }
    void answersEachOnce() {
        QFETCH(int, count);
        QFETCH(int, dead);
        const QString root = FDir.path() + QStringLiteral("/each%1_%2").arg(count).arg(dead);
        QVERIFY(QDir().mkpath(root + QStringLiteral("/dead")));
        Blocked = QFile::encodeName(root + QStringLiteral("/dead"));
        SetGate(false);
        // even keys exist, odd ones are missing
        QVector<QPair<int, QString>> paths;
        for (int i = 0; i < count; ++i) {
            const QString path = i == dead ? root + QStringLiteral("/dead/%1").arg(i)
                                           : root + QStringLiteral("/%1").arg(i);
            if (i % 2 == 0 && i != dead) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
            paths.append({1000 + i, path});
        }
        // A path counts as unanswered once its stat took this long. On a loaded machine a
        // worker may wait that long for the processor after a live path's stat, and then that
        // path and its folder count as dead: the time is far beyond such a wait, and only the
        // rows with a dead path wait for it.
        TPathChecker checker(nullptr, 4, 5000);
        QVector<TTargetResult> answers;
        connect(&checker, &TPathChecker::Checked, this,
                [&](const QVector<TTargetResult>& results) { answers += results; });
        checker.Check(7, paths, 50);
        QVERIFY(QTest::qWaitFor([&] { return answers.size() >= count; }, TestWaitMs));
        QTest::qWait(50); // nothing more comes
        QCOMPARE(answers.size(), count);
        QSet<int> keys;
        for (const TTargetResult& answer : answers) {
            const int i = answer.Key - 1000;
            QVERIFY2(!keys.contains(answer.Key), qPrintable(QString::number(i)));
            keys.insert(answer.Key);
            QCOMPARE(answer.Generation, quint64(7));
            QCOMPARE(answer.Place, 50 + i);
            QCOMPARE(answer.Path, paths[i].second);
            const TTargetState expected = i == dead    ? TTargetState::Unanswered
                                          : i % 2 == 0 ? TTargetState::Exists
                                                       : TTargetState::Missing;
            QCOMPARE(int(answer.State), int(expected));
        }
        QCOMPARE(checker.Pending(), 0);
    }

    // Paths given without a place are answered with none.
    void noPlace() {
        TPathChecker checker;
        QVector<TTargetResult> answers;
        connect(&checker, &TPathChecker::Checked, this,
                [&](const QVector<TTargetResult>& results) { answers += results; });
        checker.Check(1, {{5, FDir.path()}, {6, FDir.path() + QStringLiteral("/none")}});
        QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, TestWaitMs));
        for (const TTargetResult& answer : answers)
            QCOMPARE(answer.Place, -1);
    }

    // A cancel leaves only the paths being asked about at that moment, one a worker at most.
    void cancelDropsTakenPaths() {
        const QString root = FDir.path() + QStringLiteral("/slow");
        Blocked = QFile::encodeName(root);
        SetGate(false);
        QVector<QPair<int, QString>> paths;
        for (int i = 0; i < 400; ++i)
            paths.append({i, root + QStringLiteral("/%1").arg(i)});
        constexpr int Workers = 4;
        TPathChecker checker(nullptr, Workers, 60000);
        QVector<TTargetResult> answers;
        connect(&checker, &TPathChecker::Checked, this,
                [&](const QVector<TTargetResult>& results) { answers += results; });
        checker.Check(1, paths);
        QTest::qWait(100); // the workers have taken their first paths
        checker.CancelQueued();
        QVERIFY(checker.Pending() <= Workers);
        SetGate(true);
        QVERIFY(QTest::qWaitFor([&] { return checker.Pending() == 0; }, TestWaitMs));
        QTest::qWait(100);
        QVERIFY2(answers.size() <= Workers, qPrintable(QString::number(answers.size())));
    }
};

QTEST_GUILESS_MAIN(PathCheckTest)
#include "tst_PathCheck.moc"
