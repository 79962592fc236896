// SPDX-License-Identifier: GPL-3.0-or-later
// The table store against a file another connection holds: the wait keeps the program's
// events running, the failure names the file in the interface's language, and a batch is
// stored whole or not at all.
#include "catalog/store/BusyWait.h"
#include "support/StoreFixture.h"
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

class BusyTest : public QObject {
    Q_OBJECT

    static QString BusyText(const TStoreFixture& f) {
        return QStringLiteral("Каталог занят другой программой: ") +
               QString::fromStdString(f.File("Docs.db"));
    }

    // An application filter that waits for the store while it handles an event, as the
    // window's key preview does when a key's command makes the run's first write.
    class TWaitingFilter : public QObject {
    public:
        int Seen = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::User) {
                ++Seen;
                TKeepAlive::Process();
            }
            return false;
        }
    };

private Q_SLOTS:
    // A wait inside an application filter's handling of an event lets the event go on to the
    // remaining filters once: the filter that waited never meets the same event again (a key
    // whose command waited for the first write's backup ran its command twice).
    void waitInsideAFilterSeesTheEventOnce() {
        TKeepAlive::Prepare(); // as the program does before it handles any event
        TWaitingFilter filter;
        QCoreApplication::instance()->installEventFilter(&filter);
        QObject receiver;
        for (int i = 0; i < 3; ++i) {
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&receiver, &event);
        }
        QCoreApplication::instance()->removeEventFilter(&filter);
        QCOMPARE(filter.Seen, 3);
    }

    // While another connection holds the file, each kind of access waits the session's busy
    // timeout with the timers running, then fails with the busy message and changes nothing.
    void waitKeepsTimersAndFailsInRussian_data() {
        QTest::addColumn<QString>("access");
        QTest::newRow("read") << "read";
        QTest::newRow("post") << "post";
        QTest::newRow("delete") << "delete";
        QTest::newRow("batch") << "batch";
    }
    void waitKeepsTimersAndFailsInRussian() {
        QFETCH(QString, access);
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {1, "b"}});
        auto t = f.Open("Docs.db");
        QVERIFY(t->Locate("ID", 2));
        TSession::Default().SetBusyTimeout(700);
        SQLite::Database holder(f.File("Docs.db"), SQLite::OPEN_READWRITE);
        holder.exec("BEGIN EXCLUSIVE");

        int ticks = 0;
        QTimer clock;
        clock.setInterval(20);
        QObject::connect(&clock, &QTimer::timeout, [&] {
            ++ticks;
            QVERIFY(TKeepAlive::Running()); // timers run only from inside the wait
        });
        clock.start();
        QElapsedTimer waited;
        waited.start();
        QString message;
        try {
            if (access == "read") {
                t->First();
            } else if (access == "post") {
                t->Append();
                t->FieldByName("Name").SetAsString("refused");
                t->Post();
            } else if (access == "delete") {
                t->Delete();
            } else {
                t->StartTransaction();
            }
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        clock.stop();
        QCOMPARE(message, BusyText(f));
        QVERIFY2(waited.elapsed() >= 650, qPrintable(QString::number(waited.elapsed())));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(!t->InTransaction());
        holder.exec("ROLLBACK");
        t->CancelQuietly();
        QCOMPARE(f.StoredDocs(), (QStringList{"1:1:a", "2:1:b"}));
    }

    // Posts and deletes between StartTransaction and Commit reach the file together; Rollback
    // drops them all, and the rows as they were show at the next move.
    void batchIsStoredWholeOrNotAtAll_data() {
        QTest::addColumn<bool>("commit");
        QTest::newRow("commit") << true;
        QTest::newRow("rollback") << false;
    }
    void batchIsStoredWholeOrNotAtAll() {
        QFETCH(bool, commit);
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {1, "b"}});
        auto t = f.Open("Docs.db");
        t->StartTransaction();
        QVERIFY(t->InTransaction());
        QVERIFY(t->Locate("ID", 1));
        t->Delete();
        for (int i = 0; i < 500; ++i) {
            t->Append();
            t->FieldByName("GroupID").SetAsInteger(3);
            t->FieldByName("Name").SetAsString(QStringLiteral("n%1").arg(i));
            t->Post();
        }
        QVERIFY(t->Locate("ID", 2));
        t->Edit();
        t->FieldByName("Name").SetAsString("b2");
        t->Post();
        // Nothing of the batch is in the file yet.
        QCOMPARE(f.StoredDocs(), (QStringList{"1:1:a", "2:1:b"}));
        if (commit)
            t->Commit();
        else
            t->Rollback();
        QVERIFY(!t->InTransaction());
        const QStringList stored = f.StoredDocs();
        if (commit) {
            QCOMPARE(stored.size(), 501);
            QCOMPARE(stored.first(), QStringLiteral("2:1:b2"));
            QCOMPARE(stored.last(), QStringLiteral("502:3:n499"));
        } else {
            QCOMPARE(stored, (QStringList{"1:1:a", "2:1:b"}));
        }
        QCOMPARE(VisitIds(*t).size(), stored.size());
        // Each write after the batch is committed on its own again.
        t->Append();
        t->FieldByName("Name").SetAsString("after");
        t->Post();
        QCOMPARE(f.StoredDocs().size(), stored.size() + 1);
    }

    // A batch whose commit cannot reach the file (a reader holds it) is dropped whole, says
    // why, and leaves the file free.
    void refusedCommitDropsTheBatch() {
        TStoreFixture f;
        f.AddDocs({{1, "a"}});
        auto t = f.Open("Docs.db");
        t->StartTransaction();
        t->Append();
        t->FieldByName("Name").SetAsString("x");
        t->Post();
        SQLite::Database reader(f.File("Docs.db"), SQLite::OPEN_READONLY);
        reader.exec("BEGIN");
        QCOMPARE(reader.execAndGet("SELECT COUNT(*) FROM Docs").getInt(), 1);
        QString message;
        try {
            t->Commit();
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        QCOMPARE(message, BusyText(f));
        QVERIFY(!t->InTransaction());
        reader.exec("ROLLBACK");
        QCOMPARE(f.StoredDocs(), QStringList{"1:1:a"});
        SQLite::Database other(f.File("Docs.db"), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        other.exec("ROLLBACK");
    }
};

QTEST_GUILESS_MAIN(BusyTest)
#include "tst_Busy.moc"
