// SPDX-License-Identifier: GPL-3.0-or-later
// The real window over real table files of 100,000 shortcuts, and a real second program writing
// them (this test started again as an sqlite writer, and ferlax-db import): the window shows
// the change by itself, keeping the selected group, the opened branches, the selected shortcuts
// and where the list is scrolled to; it waits while a dialog is open; its own writes read
// nothing again.

#include "app/TableWatch.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QAbstractItemView>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {
constexpr int Listed = 100000; // in the listed group, «Б» below «А»

// Another process: runs one SQL text on a table file and commits it.
bool Foreign(const QString& file, const QString& sql) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sql"), file, sql});
    return child.waitForFinished(TestWaitMs) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

int RunSql(const char* file, const char* sql) {
    try {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        db.exec(sql);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
} // namespace

class TLiveTablesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestWindow> F;
    int FTop = 0, FListed = 0, FSmall = 0;
    QString Groups() const { return F->Catalogue.DbDir() + QStringLiteral("/Group.db"); }
    QString Docs() const { return F->Catalogue.DbDir() + QStringLiteral("/Docs.db"); }
    TTableWatch* Watch() const { return F->W().findChild<TTableWatch*>(); }
    QScrollBar* ListBar() const { return F->List()->ActiveView()->verticalScrollBar(); }

    // A fresh window on «А» (opened) › «Б» with 100,000 shortcuts, «В» beside «А»; «Б» listed,
    // scrolled down, two shortcuts selected.
    void Open() {
        F.reset(); // the last window's folder stops being the current one first
        F = std::make_unique<TTestWindow>();
        FTop = F->Catalogue.AddGroup(0, QStringLiteral("А"));
        FListed = F->Catalogue.AddGroup(FTop, QStringLiteral("Б"));
        FSmall = F->Catalogue.AddGroup(0, QStringLiteral("В"));
        {
            SQLite::Database db(F->Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
            SQLite::Transaction batch(db);
            SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path) VALUES(?, ?, ?)");
            for (int i = 0; i < Listed; ++i) {
                st.bind(1, FListed);
                st.bind(2, "Ярлык " + std::to_string(100000 + i));
                st.bind(3, "/nowhere/" + std::to_string(i));
                st.exec();
                st.reset();
            }
            batch.commit();
        }
        QVERIFY(F->OpenShown());
        QVERIFY(F->NodeById(FTop));
        F->Tree()->setFocus();
        F->NodeById(FTop)->setExpanded(true);
        F->SelectGroup(FListed);
        QCOMPARE(F->List()->Count(), Listed);
        QVERIFY(TriggerAction(F->W(), "actionViewTable"));
        QTRY_VERIFY_WITH_TIMEOUT(ListBar()->maximum() > 1000, TestWaitMs);
        ListBar()->setValue(ListBar()->maximum() / 2);
        F->List()->SelectStateIndexes({500, 700});
        QVERIFY(Watch());
    }
    QVector<int> SelectedIds() const { return F->W().SelectedShortcutIds(); }

private Q_SLOTS:
    void showsForeignChange_data();
    void showsForeignChange();
    void waitsForDialog();
    void ownWritesReadNothing();
    void findingReadsForeignRows();
};

void TLiveTablesTest::showsForeignChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a shortcut added to the listed group") << "docs";
    QTest::newRow("a group renamed") << "groups";
    QTest::newRow("ferlax-db import") << "import";
}

void TLiveTablesTest::showsForeignChange() {
    QFETCH(QString, change);
    Open();
    const int scrolled = ListBar()->value();
    QVERIFY(scrolled > 0);
    const QVector<int> selected = SelectedIds();
    QCOMPARE(selected.size(), 2);
    QSignalSpy refreshed(Watch(), &TTableWatch::Refreshed);

    if (change == "docs") {
        QVERIFY(Foreign(Docs(), QStringLiteral("INSERT INTO Docs(GroupID, Name, Path) "
                                               "VALUES(%1, 'Чужой', '/x')")
                                    .arg(FListed)));
        QTRY_COMPARE_WITH_TIMEOUT(F->List()->Count(), Listed + 1, TestWaitMs);
        QVERIFY(F->Captions().contains(QStringLiteral("Чужой")));
    } else if (change == "groups") {
        QVERIFY(Foreign(
            Groups(),
            QStringLiteral("UPDATE \"Group\" SET Name = 'Вторая' WHERE ID = %1").arg(FSmall)));
        QTRY_VERIFY_WITH_TIMEOUT(F->NodeTexts().contains(QStringLiteral("Вторая")), TestWaitMs);
    } else {
        const QString file = F->Catalogue.Path() + QStringLiteral("/Закладки.xbel");
        QFile xbel(file);
        QVERIFY(xbel.open(QIODevice::WriteOnly));
        xbel.write("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark "
                   "href=\"file:///tmp/a.txt\"><title>Из закладок</title></bookmark></xbel>\n");
        xbel.close();
        QProcess tool;
        tool.start(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"),
                   {QStringLiteral("import"), F->Catalogue.DbDir(), file});
        QVERIFY(tool.waitForFinished(TestWaitMs));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(F->NodeTexts().contains(QStringLiteral("Закладки")), TestWaitMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, TestWaitMs);
    // what the window showed is kept
    QCOMPARE(F->Tree()->Selected(), F->NodeById(FListed));
    QVERIFY(F->NodeById(FTop)->isExpanded());
    QCOMPARE(SelectedIds(), selected);
    QTRY_COMPARE_WITH_TIMEOUT(ListBar()->value(), scrolled, TestWaitMs);
    QCOMPARE(F->List()->Count(), change == "docs" ? Listed + 1 : Listed);
}

// Finding, which keeps what it read of the catalogue, reads it again after another program's
// change.
void TLiveTablesTest::findingReadsForeignRows() {
    // a small catalogue: this is about what finding reads, not about the list's size
    F.reset();
    F = std::make_unique<TTestWindow>();
    FListed = F->Catalogue.AddGroup(0, QStringLiteral("Б"));
    F->Catalogue.AddDoc(FListed, QStringLiteral("Свой"), QStringLiteral("/nowhere/1"));
    QVERIFY(F->OpenShown());
    F->SelectGroup(FListed);
    QVERIFY(TriggerAction(F->W(), "actionFind"));
    QVERIFY(TriggerAction(F->W(), "actionEndFind"));
    QVERIFY(Foreign(Docs(), QStringLiteral("INSERT INTO Docs(GroupID, Name, Path) "
                                           "VALUES(%1, 'Чужой', '/x')")
                                .arg(FListed)));
    QTRY_COMPARE_WITH_TIMEOUT(F->List()->Count(), 2, TestWaitMs);
    QVERIFY(TriggerAction(F->W(), "actionFind"));
    F->W().findChild<QLineEdit*>(QStringLiteral("edFind"))->setText(QStringLiteral("чужой"));
    QTRY_COMPARE_WITH_TIMEOUT(F->Captions(), QStringList{QStringLiteral("Чужой")}, TestWaitMs);
}

// A change while a dialog is open shows once it is closed.
void TLiveTablesTest::waitsForDialog() {
    Open();
    QSignalSpy checked(Watch(), &TTableWatch::Checked);
    QSignalSpy refreshed(Watch(), &TTableWatch::Refreshed);
    bool seenWhileOpen = false, keptWhileOpen = false;
    F->List()->ActiveView()->clearSelection();
    F->List()->SelectStateIndexes({500});
    QTimer::singleShot(0, &F->W(), [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), TestWaitMs);
        QVERIFY(Foreign(Docs(), QStringLiteral("INSERT INTO Docs(GroupID, Name, Path) "
                                               "VALUES(%1, 'Чужой', '/x')")
                                    .arg(FListed)));
        const auto foreignSeen = [&] {
            for (const QList<QVariant>& call : checked)
                if (call.value(0).toBool())
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(foreignSeen(), TestWaitMs);
        seenWhileOpen = true;
        keptWhileOpen = refreshed.isEmpty() && F->List()->Count() == Listed;
        QApplication::activeModalWidget()->close();
    });
    QVERIFY(TriggerAction(F->W(), "actionEditShortcut"));
    QVERIFY(seenWhileOpen);
    QVERIFY(keptWhileOpen);
    QTRY_COMPARE_WITH_TIMEOUT(F->List()->Count(), Listed + 1, TestWaitMs);
    QCOMPARE(refreshed.count(), 1);
}

// A command of the window writes a table: the watch asks and finds no other program's change.
void TLiveTablesTest::ownWritesReadNothing() {
    Open();
    QSignalSpy checked(Watch(), &TTableWatch::Checked);
    QSignalSpy refreshed(Watch(), &TTableWatch::Refreshed);
    F->List()->ActiveView()->clearSelection();
    F->List()->SelectStateIndexes({500});
    QVERIFY(TriggerAction(F->W(), "actionDuplicateShortcut"));
    QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), TestWaitMs);
    for (const QList<QVariant>& call : checked)
        QVERIFY(!call.value(0).toBool());
    QVERIFY(refreshed.isEmpty());
}

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--sql") == 0)
        return RunSql(argv[2], argv[3]);
    QApplication app(argc, argv);
    TLiveTablesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LiveTables.moc"
