// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window on a catalogue on a real PostgreSQL server: opening through the alias
// (and the opening message when that fails), and the changes another program makes showing
// in the window by themselves, with the user's selection kept where it still exists.

#include "app/LiveCatalogue.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/ServerConnection.h"
#include "controls/DBControls.h"
#include "controls/StatusBar.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "testbed/PgServer.h"
#include "tree/Group.h"
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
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
    void initTestCase() {
        QVERIFY2(Pg.Start(), qPrintable(Pg.Error));
        // a login that may not log in, and one without grants on the catalogues' tables
        QVERIFY2(Pg.Exec("postgres", "CREATE ROLE shut NOLOGIN; CREATE ROLE stranger LOGIN"),
                 qPrintable(Pg.Error));
    }
    void cleanup() { TSession::RemovePersistentAlias(QStringLiteral("Ferlax")); }
    void cleanupTestCase() { Pg.Stop(); }

    // The window opens a sound catalogue on the server; every fault of the server or its
    // tables ends in the one opening message, its second line the reason (also on stderr).
    void opensThroughAlias_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sound") << ""
                               << "";
        QTest::newRow("server unreachable") << "socket"
                                            << "нет связи с сервером каталога";
        QTest::newRow("tables missing") << "tables"
                                        << "на сервере нет таблиц каталога";
        QTest::newRow("wrong layout") << "layout"
                                      << "Field 'Path' not found";
        QTest::newRow("wrong password") << "password"
                                        << "неверный пароль";
        QTest::newRow("no password") << "no password"
                                     << "сервер требует пароль, а его нет в ~/.pgpass";
        QTest::newRow("login refused") << "nologin"
                                       << "учётной записи запрещён вход на сервер (NOLOGIN)";
        QTest::newRow("no grants") << "grants"
                                   << "у учётной записи нет прав на это действие";
    }
    void opensThroughAlias() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString connInfo = NewCatalogue(fault != "tables" && fault != "layout");
        const QString schema = QStringLiteral("win%1").arg(FSchemas);
        if (fault == "socket")
            TSession::SavePersistentServerAlias("Ferlax", "host=/nonexistent dbname=x user=ferlax");
        QTemporaryDir home;
        const QString passFile = home.path() + "/pgpass";
        QFile pass(passFile);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write(fault == "password" ? "*:*:*:keeper:wrong-secret\n" : "");
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        auto unset = qScopeGuard([] { qunsetenv("PGPASSFILE"); });
        const QMap<QString, QString> users{{"password", "keeper"},
                                           {"no password", "keeper"},
                                           {"nologin", "shut"},
                                           {"grants", "stranger"}};
        if (users.contains(fault))
            TSession::SavePersistentServerAlias(
                "Ferlax", QString(connInfo).replace("user=ferlax", "user=" + users[fault]));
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
        const QString text = t.Platform.Messages->Log[0].Text;
        QVERIFY2(text.startsWith("Ошибка произошла при открытии Базы Данных.\n\nВозможно "
                                 "неправильно настроен алиас. Откройте BDE Администратор и "
                                 "откорректируйте информацию.\n\nПричина: "),
                 qPrintable(text));
        QVERIFY2(text.section("\n\nПричина: ", 1).contains(reason), qPrintable(text));
    }

    // Another program's adds, edits and deletes show in the window by themselves; the selected
    // group and shortcuts stay selected while they are there.
    void changesOfAnotherProgramShow() {
        NewCatalogue();
        TTestWindow t;
        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        auto* live = w.findChild<TLiveCatalogue*>();
        QVERIFY(live);
        QTRY_VERIFY(live->Listening());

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
                TypeText(dialog->FNameEdit, QStringLiteral("Своя"));
                QTest::mouseClick(dialog->FOkButton, Qt::LeftButton);
            });
            QVERIFY(TriggerAction(w, "actionAddGroup"));
            QVERIFY(answer.Answered());
        }
        QVERIFY(t.NodeTexts().contains("Своя"));
        QTest::qWait(400);
        QCOMPARE(refreshed.count(), 0);
    }

    // A server that stops answering (SIGSTOP): at the start the opening message comes at the
    // connect's deadline; while the window is idle it stays responsive and the listener sees
    // the server gone; a command then fails at its deadline with the lost-connection message;
    // once the server answers again the window listens and works again.
    void hungServer() {
        const QString connInfo = NewCatalogue();
        TSession::SavePersistentServerAlias("Ferlax", connInfo + " connect_timeout=2");
        {
            QVERIFY2(Pg.Freeze(), qPrintable(Pg.Error));
            auto thaw = qScopeGuard([&] { Pg.Thaw(); });
            TTestWindow t;
            QElapsedTimer clock;
            clock.start();
            TfmMain& w = t.Open();
            qInfo("start: the opening message after %lld ms", clock.elapsed());
            QVERIFY(w.CatalogueFailed());
            QCOMPARE(t.Platform.Messages->Log.size(), 1);
            QVERIFY(t.Platform.Messages->Log[0].Text.startsWith(
                "Ошибка произошла при открытии Базы Данных."));
        }
        TTestWindow t;
        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        auto* live = w.findChild<TLiveCatalogue*>();
        QSignalSpy refreshed(live, &TLiveCatalogue::Refreshed);
        QTRY_VERIFY(live->Listening() && refreshed.count() == 1);
        QVERIFY2(Pg.Freeze(), qPrintable(Pg.Error));
        auto thaw = qScopeGuard([&] { Pg.Thaw(); });
        // the interface thread runs this wait: it is never held by the listener
        QTRY_VERIFY_WITH_TIMEOUT(!live->Listening(), 60000);
        QCOMPARE(t.NodeTexts(), QStringList{"Все документы"});
        QElapsedTimer clock;
        clock.start();
        QString message; // what the application's handler shows
        try {
            TModalAnswer answer([](TfmGroup* dialog) {
                TypeText(dialog->FNameEdit, QStringLiteral("Во время зависания"));
                QTest::mouseClick(dialog->FOkButton, Qt::LeftButton);
            });
            QVERIFY(TriggerAction(w, "actionAddGroup"));
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        const qint64 waited = clock.elapsed();
        qInfo("command: the message after %lld ms", waited);
        QVERIFY2(waited < Server::TConnection::StatementTimeoutMs() + 10000,
                 qPrintable(QString::number(waited)));
        QVERIFY2(message.contains("связь с сервером каталога прервалась"), qPrintable(message));
        thaw.dismiss();
        QVERIFY2(Pg.Thaw(), qPrintable(Pg.Error));
        QTRY_VERIFY_WITH_TIMEOUT(live->Listening(), 30000);
        auto g = Other("Group.db");
        AddGroup(*g, 0, "После зависания");
        QTRY_VERIFY(t.NodeTexts().contains("После зависания"));
    }

    // The server stopping under two windows: each keeps its tree, list and selection, marked
    // offline in the status bar; once the server is back they listen again and show the
    // changes made since, keeping the selected group, the opened branches and the shortcuts.
    void serverComesBack() {
        NewCatalogue();
        TSession::Default().Reset();
        TSession::Default().Start(400);
        int office = 0, contracts = 0;
        {
            auto g = Other("Group.db");
            auto d = Other("Docs.db");
            office = AddGroup(*g, 0, "Отдел");
            contracts = AddGroup(*g, office, "Договоры");
            AddDoc(*d, contracts, "Смета");
            AddDoc(*d, contracts, "Акт");
        }
        TTestWindow a, b;
        std::vector<TTestWindow*> windows{&a, &b};
        std::vector<TLiveCatalogue*> lives;
        for (TTestWindow* t : windows) {
            TfmMain& w = t->Open();
            QVERIFY(!w.CatalogueFailed());
            lives.push_back(w.findChild<TLiveCatalogue*>());
            QTRY_VERIFY(lives.back()->Listening());
            t->SelectGroup(contracts);
            QTRY_COMPARE(t->Captions().size(), 2);
            t->SelectItems({"Акт"});
        }
        const QStringList tree{"Все документы", "Отдел", "Договоры"};
        QVERIFY2(Pg.Halt(), qPrintable(Pg.Error));
        for (size_t i = 0; i < windows.size(); ++i) {
            QTRY_VERIFY(!lives[i]->Listening());
            QCOMPARE(ChildOf<TStatusBar>(windows[i]->W(), "StatusBar")->Panel(0).Text,
                     TLiveCatalogue::OfflineText());
        }
        QTest::qWait(2500); // what the windows show after a while without the server
        // FERLAX_SHOTS=DIR keeps a picture of the offline window there, to be looked at
        if (const QString shots = qEnvironmentVariable("FERLAX_SHOTS"); !shots.isEmpty())
            QVERIFY(a.W().grab().save(shots + "/server-offline.png"));
        for (TTestWindow* t : windows) {
            QCOMPARE(t->NodeTexts(), tree);
            QCOMPARE(t->Captions().size(), 2);
            QCOMPARE(Selected(t->W()), QStringList{"Акт"});
        }
        QVERIFY2(Pg.Resume(), qPrintable(Pg.Error));
        {
            auto g = Other("Group.db");
            auto d = Other("Docs.db");
            AddGroup(*g, 0, "После перерыва");
            AddDoc(*d, contracts, "План");
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(lives[i]->Listening(), 20000);
            QTRY_COMPARE(windows[i]->NodeTexts(),
                         (QStringList{"Все документы", "Отдел", "Договоры", "После перерыва"}));
            QTRY_VERIFY(windows[i]->Captions().contains("План"));
            QCOMPARE(ChildOf<TGroupTreeView>(windows[i]->W(), "TreeView")->Selected()->StateIndex,
                     contracts);
            QCOMPARE(Selected(windows[i]->W()), QStringList{"Акт"});
            QVERIFY(ChildOf<TStatusBar>(windows[i]->W(), "StatusBar")->Panel(0).Text.isEmpty());
        }
    }
};

QTEST_MAIN(TServerWindowTest)
#include "tst_ServerWindow.moc"
