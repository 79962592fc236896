// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window on a catalogue on a real PostgreSQL server: opening through the alias
// (and the opening message when that fails), and the changes another program makes showing
// in the window by themselves, with the user's selection kept where it still exists.

#include "app/LiveCatalogue.h"
#include "catalog/Catalog.h"
#include "controls/DBControls.h"
#include "support/PgServer.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "tree/Group.h"
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
int Id(TTable& t) {
    return t.FieldByName(QStringLiteral("ID")).AsInteger();
}
} // namespace

class TServerWindowTest : public QObject {
    Q_OBJECT
    TPgServer Pg;
    int FSchemas = 0;

    // A fresh schema kept as the persistent alias "Ferlax", which the window opens.
    QString NewCatalogue(bool tables = true) {
        const QString schema = QStringLiteral("win%1").arg(++FSchemas);
        if (!Pg.Exec("ferlax_test", QStringLiteral("CREATE SCHEMA ") + schema))
            qFatal("%s", qPrintable(Pg.Error));
        const QString connInfo = Pg.ConnInfo() + QStringLiteral(" options=-csearch_path=") + schema;
        if (tables)
            Catalog::CreateServerTables(connInfo, QStringLiteral("Ferlax"));
        TSession::SavePersistentServerAlias(QStringLiteral("Ferlax"), connInfo);
        return connInfo;
    }
    // Another program's table on the same catalogue.
    static std::unique_ptr<TTable> Other(const char* table) {
        auto t = std::make_unique<TTable>();
        t->DatabaseName = QStringLiteral("Ferlax");
        t->TableName = QString::fromLatin1(table);
        t->Open();
        return t;
    }
    static int AddGroup(TTable& g, int parent, const QString& name) {
        g.Append();
        g.FieldByName("Parent").SetAsInteger(parent);
        g.FieldByName("Name").SetAsString(name);
        g.Post();
        return Id(g);
    }
    static int AddDoc(TTable& d, int group, const QString& name) {
        d.Append();
        d.FieldByName("GroupID").SetAsInteger(group);
        d.FieldByName("Name").SetAsString(name);
        d.FieldByName("Path").SetAsString("/srv/" + name);
        d.Post();
        return Id(d);
    }
    static QStringList Selected(TfmMain& w) {
        QStringList out;
        for (int i = 0; i < ChildOf<TShortcutListView>(w, "ListView")->Count(); ++i)
            if (ChildOf<TShortcutListView>(w, "ListView")->Item(i)->Selected())
                out << ChildOf<TShortcutListView>(w, "ListView")->Item(i)->Caption();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(Pg.Start(), qPrintable(Pg.Error)); }
    void cleanup() { TSession::RemovePersistentAlias(QStringLiteral("Ferlax")); }
    void cleanupTestCase() { Pg.Stop(); }

    // The window opens a sound catalogue on the server; every fault of the server or its
    // tables ends in the one opening message.
    void opensThroughAlias_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("sound") << "";
        QTest::newRow("server unreachable") << "socket";
        QTest::newRow("tables missing") << "tables";
        QTest::newRow("wrong layout") << "layout";
    }
    void opensThroughAlias() {
        QFETCH(QString, fault);
        const QString connInfo = NewCatalogue(fault != "tables" && fault != "layout");
        const QString schema = QStringLiteral("win%1").arg(FSchemas);
        if (fault == "socket")
            TSession::SavePersistentServerAlias("Ferlax", "host=/nonexistent dbname=x user=ferlax");
        if (fault == "layout") {
            QVERIFY(Pg.Exec("ferlax_test", "CREATE TABLE " + schema + ".\"Group\" " +
                                               "(\"ID\" INTEGER GENERATED ALWAYS AS IDENTITY "
                                               "PRIMARY KEY, \"Parent\" INTEGER, \"Name\" TEXT)"));
            QVERIFY(Pg.Exec("ferlax_test", "CREATE TABLE " + schema + ".\"Docs\" " +
                                               "(\"ID\" INTEGER GENERATED ALWAYS AS IDENTITY "
                                               "PRIMARY KEY, \"GroupID\" INTEGER, \"Name\" TEXT)"));
        }
        if (fault.isEmpty()) {
            TSession::Default().Reset();
            TSession::Default().Start(400);
            auto g = Other("Group.db");
            AddGroup(*g, 0, "Общая папка");
        }
        TTestWindow t;
        TfmMain& w = t.Open();
        if (fault.isEmpty()) {
            QVERIFY(!w.CatalogueFailed());
            QVERIFY2(t.Platform.Messages->Log.isEmpty(),
                     qPrintable(t.Platform.Messages->Texts().join('\n')));
            QCOMPARE(t.NodeTexts(), (QStringList{"Все документы", "Общая папка"}));
            QVERIFY(w.findChild<TLiveCatalogue*>());
            return;
        }
        QVERIFY(w.CatalogueFailed());
        QCOMPARE(t.Platform.Messages->Log.size(), 1);
        QVERIFY2(t.Platform.Messages->Log[0].Text.startsWith(
                     "Ошибка произошла при открытии Базы Данных."),
                 qPrintable(t.Platform.Messages->Log[0].Text));
    }

    // Another program's adds, edits and deletes show in the window by themselves; the selected
    // group and shortcuts stay selected while they are there.
    void changesOfAnotherProgramShow() {
        NewCatalogue();
        TTestWindow t;
        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        auto* live = w.findChild<TLiveCatalogue*>();
        QVERIFY(live && live->Listening());

        auto g = Other("Group.db");
        auto d = Other("Docs.db");
        const int office = AddGroup(*g, 0, "Отдел");
        const int contracts = AddGroup(*g, office, "Договоры");
        AddDoc(*d, contracts, "Смета");
        AddDoc(*d, contracts, "Акт");
        QTRY_COMPARE_WITH_TIMEOUT(t.NodeTexts(),
                                  (QStringList{"Все документы", "Отдел", "Договоры"}), TestWaitMs);
        t.SelectGroup(contracts);
        QTRY_COMPARE_WITH_TIMEOUT(t.Captions().size(), 2, TestWaitMs);
        t.SelectItems({"Смета"});

        QSignalSpy refreshed(live, &TLiveCatalogue::Refreshed);
        const int plan = AddDoc(*d, contracts, "План");
        QTRY_VERIFY_WITH_TIMEOUT(t.Captions().contains("План"), TestWaitMs);
        QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->Selected()->StateIndex, contracts);
        QCOMPARE(Selected(w), QStringList{"Смета"});

        // an edit and a delete by the other program
        QVERIFY(d->Locate("ID", plan));
        d->Edit();
        d->FieldByName("Name").SetAsString("План на год");
        d->Post();
        QTRY_VERIFY_WITH_TIMEOUT(t.Captions().contains("План на год"), TestWaitMs);
        QVERIFY(g->Locate("ID", contracts));
        g->Delete();
        // the group is gone: its parent is selected instead
        QTRY_COMPARE_WITH_TIMEOUT(t.NodeTexts(), (QStringList{"Все документы", "Отдел"}),
                                  TestWaitMs);
        QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->Selected()->StateIndex, office);
        QVERIFY(refreshed.count() >= 3);

        // the window's own writes do not make it reload
        refreshed.clear();
        {
            TModalAnswer answer([](TfmGroup* dialog) {
                TypeText(dialog->edName, QStringLiteral("Своя"));
                QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
            });
            w.sbFolderAddClick(ChildOf<QToolButton>(w, "sbFolderAdd"));
            QVERIFY(answer.Answered());
        }
        QVERIFY(t.NodeTexts().contains("Своя"));
        QTest::qWait(400);
        QCOMPARE(refreshed.count(), 0);
    }

    // The server stopping: the window keeps what it shows; once the server is back it listens
    // again and shows the changes made since.
    void serverComesBack() {
        NewCatalogue();
        TTestWindow t;
        TfmMain& w = t.Open();
        auto* live = w.findChild<TLiveCatalogue*>();
        QVERIFY(live);
        QVERIFY2(Pg.Halt(), qPrintable(Pg.Error));
        QTRY_VERIFY_WITH_TIMEOUT(!live->Listening(), TestWaitMs);
        QVERIFY2(Pg.Resume(), qPrintable(Pg.Error));
        QTRY_VERIFY_WITH_TIMEOUT(live->Listening(), TestWaitMs);
        auto g = Other("Group.db");
        AddGroup(*g, 0, "После перерыва");
        QTRY_COMPARE_WITH_TIMEOUT(t.NodeTexts(), (QStringList{"Все документы", "После перерыва"}),
                                  TestWaitMs);
    }
};

QTEST_MAIN(TServerWindowTest)
#include "tst_ServerWindow.moc"
