// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing committed is lost: a driver changes both tables through the store without pause and
// logs each change once its post or delete has returned; it is killed with SIGKILL at random
// moments, 200 times over the same catalogue. After every kill the catalogue tool must find both
// tables sound, and the tables must hold exactly the rows the log says were committed (a change
// whose call had not returned may be there or not, but never half).

#include "tests/support/TestSupport.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <signal.h>

namespace {
using TRows = QMap<int, QByteArray>; // ID -> state line ("doc 7 3 <b64> ...")

QByteArray B64(const std::string& s) {
    return QByteArray::fromStdString(s).toBase64();
}

TRows ReadGroups(const std::string& file) {
    TRows rows;
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    SQLite::Statement st(db, "SELECT ID, Parent, Name FROM \"Group\" ORDER BY ID");
    while (st.executeStep()) {
        const int id = st.getColumn(0).getInt();
        rows.insert(id, "group " + QByteArray::number(id) + ' ' +
                            QByteArray::number(st.getColumn(1).getInt()) + ' ' +
                            B64(st.getColumn(2).getString()));
    }
    return rows;
}

TRows ReadDocs(const std::string& file) {
    TRows rows;
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    SQLite::Statement st(db, "SELECT ID, GroupID, Name, Path, Notes FROM Docs ORDER BY ID");
    while (st.executeStep()) {
        const int id = st.getColumn(0).getInt();
        rows.insert(id, "doc " + QByteArray::number(id) + ' ' +
                            QByteArray::number(st.getColumn(1).getInt()) + ' ' +
                            B64(st.getColumn(2).getString()) + ' ' +
                            B64(st.getColumn(3).getString()) + ' ' +
                            B64(st.getColumn(4).getString()));
    }
    return rows;
}

// The state line with its ID replaced by 0 (the form an add is announced in).
QByteArray WithoutId(const QByteArray& state) {
    QList<QByteArray> f = state.split(' ');
    f[1] = "0";
    return f.join(' ');
}
} // namespace

// True once the driver's log holds its "start" line after `offset`.
static bool Started(const QString& logName, qint64 offset) {
    QFile log(logName);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return false;
    return log.readAll().contains("start $\n");
}

class TKillRecoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committedRowsSurviveKills();
};

void TKillRecoveryTest::committedRowsSurviveKills() {
    const QString bin = qEnvironmentVariable("FERLAX_BIN_DIR");
    const QString driver = bin + QStringLiteral("/ferlax-killdriver");
    const QString tool = bin + QStringLiteral("/ferlax-db");
    QVERIFY2(QFileInfo::exists(driver), qPrintable(driver));
    TTestCatalogue cat(false);
    const QString logName = cat.Path() + QStringLiteral("/changes.log");

    QMap<QByteArray, TRows> model{{"group", {}}, {"doc", {}}};
    qint64 logOffset = 0;
    QRandomGenerator rng(20240601);
    int kills = 0, committed = 0, pendingSeen = 0, lost = 0, fragments = 0;
    QStringList faults;

    for (int round = 0; round < 200 && faults.isEmpty(); ++round) {
        QProcess p;
        p.setProgram(driver);
        p.setArguments({cat.DbDir(), logName, QString::number(round + 1)});
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        QVERIFY(p.waitForStarted());
        // The delay counts from the driver's "start" line, so that a start slowed by a loaded
        // machine does not use it up and the kill still lands among the changes.
        QElapsedTimer starting;
        starting.start();
        while (!Started(logName, logOffset) && starting.elapsed() < 10000 &&
               p.state() == QProcess::Running)
            QThread::usleep(500);
        QThread::usleep(rng.bounded(1000u, 90000u));
        if (p.state() != QProcess::Running) {
            faults << QStringLiteral("round %1: driver ended by itself (%2)")
                          .arg(round)
                          .arg(p.exitCode());
            break;
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        ++kills;

        // The catalogue tool is what a user would run after a crash.
        QProcess check;
        check.start(tool, {QStringLiteral("check"), cat.DbDir()});
        QVERIFY(check.waitForFinished());
        if (check.exitCode() != 0) {
            faults << QStringLiteral("round %1: ferlax-db check: %2")
                          .arg(round)
                          .arg(QString::fromLocal8Bit(check.readAllStandardError()));
            break;
        }

        // A driver killed before its first line (a slow start under the sanitizers) has no log
        // yet: nothing was announced, so the tables must still hold exactly the model.
        QFile log(logName);
        QByteArray tail;
        if (log.exists()) {
            QVERIFY(log.open(QIODevice::ReadOnly));
            log.seek(logOffset);
            tail = log.readAll();
        } else {
            QCOMPARE(logOffset, qint64(0));
        }
        tail.truncate(tail.lastIndexOf('\n') + 1); // a line not yet complete is not there
        logOffset += tail.size();
        QByteArray pending;
        for (QByteArray line : tail.split('\n')) {
            // A line without its end mark is a fragment a kill cut short: never written.
            if (!line.endsWith(" $")) {
                fragments += !line.isEmpty();
                continue;
            }
            line.chop(2);
            if (line == "start")
                continue;
            if (line.startsWith("I ")) {
                pending = line.mid(2);
                continue;
            }
            pending.clear();
            ++committed;
            const QList<QByteArray> f = line.mid(2).split(' ');
            const QByteArray op = f[0];
            if (op == "del")
                model[f[1]].remove(f[2].toInt());
            else
                model[f[1]].insert(f[2].toInt(), line.mid(2 + op.size() + 1));
        }

        const TRows groups = ReadGroups(cat.File("Group.db"));
        const TRows docs = ReadDocs(cat.File("Docs.db"));
        const QMap<QByteArray, TRows> stored{{"group", groups}, {"doc", docs}};

        // A change announced but not confirmed may have been committed whole or not at all.
        if (!pending.isEmpty()) {
            ++pendingSeen;
            const QList<QByteArray> f = pending.split(' ');
            const QByteArray op = f[0];
            if (op == "del") {
                if (!stored[f[1]].contains(f[2].toInt()))
                    model[f[1]].remove(f[2].toInt());
            } else {
                const QByteArray state = pending.mid(op.size() + 1);
                const QByteArray table = f[1];
                const TRows& rows = stored[table];
                for (auto it = rows.begin(); it != rows.end(); ++it) {
                    const bool known = model[table].contains(it.key());
                    if (op == "add" && !known && WithoutId(it.value()) == state)
                        model[table].insert(it.key(), it.value());
                    if (op == "edit" && known && it.value() == state && it.key() == f[2].toInt())
                        model[table].insert(it.key(), it.value());
                }
            }
        }

        for (const QByteArray& table : {QByteArray("group"), QByteArray("doc")}) {
            const TRows& want = model[table];
            const TRows& have = stored[table];
            for (auto it = want.begin(); it != want.end(); ++it) {
                if (!have.contains(it.key())) {
                    ++lost;
                    faults << QStringLiteral("round %1: committed %2 %3 is gone")
                                  .arg(round)
                                  .arg(QString::fromLatin1(table))
                                  .arg(it.key());
                } else if (have[it.key()] != it.value()) {
                    ++lost;
                    faults << QStringLiteral("round %1: %2 %3 holds other values")
                                  .arg(round)
                                  .arg(QString::fromLatin1(table))
                                  .arg(it.key());
                }
            }
            for (auto it = have.begin(); it != have.end(); ++it)
                if (!want.contains(it.key()))
                    faults << QStringLiteral("round %1: %2 %3 was never committed")
                                  .arg(round)
                                  .arg(QString::fromLatin1(table))
                                  .arg(it.key());
        }
    }
    qInfo("kills survived: %d, changes committed: %d, kills inside a change: %d, log lines cut "
          "short: %d, rows lost: %d",
          kills, committed, pendingSeen, fragments, lost);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join(QLatin1Char('\n'))));
    QCOMPARE(kills, 200);
    // The kills must have hit the driver at work, not only while it started.
    QVERIFY(committed > 200);
}

QTEST_GUILESS_MAIN(TKillRecoveryTest)
#include "tst_KillRecovery.moc"
