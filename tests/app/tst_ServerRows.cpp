// SPDX-License-Identifier: GPL-3.0-or-later
// A window on a catalogue on a real PostgreSQL server follows another program's changes row by
// row: the notification names the rows, the window reads only those again (no refill of the
// list, no rebuilt tree) and keeps its group, selection and scroll; notifications that are no
// change of the catalogue's rows are dropped, and a flood of them is shown in spaced rounds.

#include "app/LiveCatalogue.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/ServerChanges.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "testbed/PgServer.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <libpq-fe.h>
#include <thread>

namespace {
// Plays the other program through separate TTable objects on the same alias, or through raw
// pg_notify calls, and watches the main window react through signal spies. The tests that follow
// changes first wait until the listener is up and its first round has been shown, and only then
// make or clear the spies whose counts they check, so that setup does not count. Payload parsing
// and composing are tested with no window at all. Whatever opens a table or a window needs
// NewCatalogue to have run in the same test, since cleanup removes the alias after each one.
int Id(TTable& t) {
    return t.FieldByName(QStringLiteral("ID")).AsInteger();
}
// A dark desktop palette, for the pictures kept with FERLAX_SHOTS.
QPalette DarkPalette() {
    QPalette p;
    for (const auto& [role, colour] :
         std::initializer_list<std::pair<QPalette::ColorRole, const char*>>{
             {QPalette::Window, "#353535"},
             {QPalette::WindowText, "#eeeeec"},
             {QPalette::Base, "#2d2d2d"},
             {QPalette::AlternateBase, "#353535"},
             {QPalette::Text, "#eeeeec"},
             {QPalette::Button, "#353535"},
             {QPalette::ButtonText, "#eeeeec"},
             {QPalette::Light, "#4a4a4a"},
             {QPalette::Midlight, "#404040"},
             {QPalette::Mid, "#2a2a2a"},
             {QPalette::Dark, "#1e1e1e"},
             {QPalette::Highlight, "#15539e"},
             {QPalette::HighlightedText, "#ffffff"}})
        p.setColor(role, QColor(QLatin1String(colour)));
    // Setting a colour without a group writes it to all groups, so the disabled shades must come
    // after the loop or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(QLatin1String("#7a7a7a")));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(QLatin1String("#7a7a7a")));
    return p;
}
// Opens a table as the other program would have it. The name is looked up through the "Ferlax"
// alias, so NewCatalogue must have run before; the caller owns the table.
std::unique_ptr<TTable> Other(const char* table) {
    auto t = std::make_unique<TTable>();
    t->DatabaseName = QStringLiteral("Ferlax");
    t->TableName = QString::fromLatin1(table);
    t->Open();
    return t;
}
} // namespace

class TServerRowsTest : public QObject {
    Q_OBJECT
    TPgServer Pg;
    // Numbers the schemas, one for each call of NewCatalogue, data rows included. Its current
    // value also names the newest schema: readerCannotEdit rebuilds "rows%1" from it.
    int FSchemas = 0;

    // Gives the running test an empty catalogue of its own. The order matters: the schema must
    // exist before tables are created in it, and the alias must be saved before the session is
    // reset and started again.
    void NewCatalogue() {
        const QString schema = QStringLiteral("rows%1").arg(++FSchemas);
        // A failing QVERIFY would only return from this helper and let the test run on without a
        // catalogue, so a failure here ends the program.
        if (!Pg.Exec("ferlax_test", QStringLiteral("CREATE SCHEMA ") + schema))
            qFatal("%s", qPrintable(Pg.Error));
        // The connection sets search_path to the new schema, so table names without a schema
        // resolve there and the tests share one database without seeing each other's rows.
        const QString connInfo = Pg.ConnInfo() + QStringLiteral(" options=-csearch_path=") + schema;
        Catalog::CreateServerTables(connInfo, QStringLiteral("Ferlax"));
        TSession::SavePersistentServerAlias(QStringLiteral("Ferlax"), connInfo);
        TSession::Default().Reset();
        TSession::Default().Start(400);
    }

private Q_SLOTS:
    // If this check fails, Qt Test runs none of the test functions, so they need not check for the
    // server themselves.
    void initTestCase() { QVERIFY2(Pg.Start(), qPrintable(Pg.Error)); }
    // Runs after every test function and every data row, also after a failed one, so no alias is
    // left for the next.
    void cleanup() { TSession::RemovePersistentAlias(QStringLiteral("Ferlax")); }
    void cleanupTestCase() { Pg.Stop(); }

    // The payloads a write sends and what a program reads of them; junk is no change.
    void payloads_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("many");
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<QString>("table");
        QTest::newRow("one row") << QByteArray("ferlax1 u 7 Docs") << true << false << "7-7"
                                 << "Docs";
        // A list may mix single IDs and ranges; a single ID comes back as a range with equal ends,
        // here 3-3.
        QTest::newRow("ranges") << QByteArray("ferlax1 d 3,9-12 Group") << true << false
                                << "3-3,9-12"
                                << "Group";
        QTest::newRow("many") << QByteArray("ferlax1 i many Docs") << true << true << ""
                              << "Docs";
        QTest::newRow("table with a space")
            << QByteArray("ferlax1 u 1 Мои ярлыки") << true << false << "1-1"
            << "Мои ярлыки";
        // A bare table name carries no IDs, so it is read as a change of many rows with no ranges.
        QTest::newRow("older program") << QByteArray("Docs") << true << true << ""
                                       << "Docs";
        // Nearly every entry breaks one rule of the form: an unknown operation letter, an absent
        // list or table, a reversed range, an ID below 1, a leading zero or sign, an empty list
        // item, a second dash. 2147483648 is one more than a 32-bit signed integer holds.
        for (const char* junk :
             {"", "ferlax1 ", "ferlax1 x 1 Docs", "ferlax1 u  Docs", "ferlax1 u 1", "ferlax1 u 1 ",
              "ferlax1 u 5-3 Docs", "ferlax1 u 0 Docs", "ferlax1 u -1 Docs", "ferlax1 u 01 Docs",
              "ferlax1 u 2147483648 Docs", "ferlax1 u 1,,2 Docs", "ferlax1 u 1, Docs",
              "ferlax1 u 1-2-3 Docs", "ferlax1 u +1 Docs", "ferlax1 u 1x Docs"})
            QTest::newRow(junk[0] ? junk : "empty") << QByteArray(junk) << false << false << ""
                                                    << "";
    }
    void payloads() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, read);
        QFETCH(bool, many);
        QFETCH(QString, ranges);
        QFETCH(QString, table);
        const std::optional<Server::TChange> change =
            Server::ParseChange(std::string_view(payload.constData(), size_t(payload.size())));
        QCOMPARE(change.has_value(), read);
        // For junk the optional is empty and must not be dereferenced below.
        if (!read)
            return;
        QCOMPARE(change->Many, many);
        QStringList got;
        // Both ends belong to the range.
        for (const auto& [first, last] : change->Ranges)
            got << QStringLiteral("%1-%2").arg(first).arg(last);
        QCOMPARE(got.join(','), ranges);
        QCOMPARE(change->Table, table);
    }
    // A batch's payload: its IDs as ranges, "many" when they would not fit, always read back.
    void batchPayloads() {
        // Unsorted and with 12 twice on purpose: the payload must come out sorted, without the
        // duplicate, and with 3, 4, 5 folded into 3-5.
        std::vector<qint64> ids{12, 3, 4, 5, 12, 40};
        QCOMPARE(Server::ChangePayload('d', ids, "Docs"), std::string("ferlax1 d 3-5,12,40 Docs"));
        std::vector<qint64> scattered;
        // Even numbers only, so no two are adjacent and nothing folds into a range. Written out,
        // the 5000 IDs take 19449 digits and 4999 commas, far above the 8000 bytes to which
        // PostgreSQL limits a payload by default.
        for (qint64 i = 1; i <= 5000; ++i)
            scattered.push_back(i * 2);
        const std::string many = Server::ChangePayload('u', scattered, "Docs");
        QCOMPARE(many, std::string("ferlax1 u many Docs"));
        QVERIFY(Server::ParseChange(many)->Many);
        // a set gathers at most its bound of IDs, then stands for the whole table
        Server::TChangeSet set("Group", "Docs");
        // Add tells whether the change concerns one of the set's two tables; "Other" is neither,
        // so it is refused and leaves the set as it was.
        QVERIFY(!set.Add(*Server::ParseChange("ferlax1 u 1 Other")));
        QVERIFY(set.Add(*Server::ParseChange("ferlax1 u 1-400 Docs")));
        // The range is spread into single IDs, and 400 of them are still within the bound.
        QCOMPARE(set.Shortcuts().Ids.size(), 400);
        // 400 and 200 more make 600, which is past the bound: the set switches to the whole table
        // and drops the IDs it had.
        QVERIFY(set.Add(*Server::ParseChange("ferlax1 u 401-600 Docs")));
        QVERIFY(set.Shortcuts().Whole && set.Shortcuts().Ids.isEmpty());
        // A short payload can name two billion rows. It must turn into the whole table and not be
        // spread into IDs; groups and shortcuts are tracked apart.
        QVERIFY(set.Add(*Server::ParseChange("ferlax1 d 1-2000000000 Group")));
        QVERIFY(set.Groups().Whole);
        // Take hands over what was gathered and leaves the set empty. The left side of && runs
        // first, so Empty is asked after the taking.
        QVERIFY(set.Take().Groups().Whole && set.Empty());
    }

    // Another program adds, edits, deletes and moves shortcuts, alone or in a batch: the
    // window shows each change by reading those rows, with no refill of its list and no
    // rebuilt tree, and its group, selection and scroll stay.
    void foreignRowsFollowed_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("appear");
        QTest::addColumn<QStringList>("leave");
        QTest::addColumn<int>("count");
        // The last column is the number of rows listed in the first group, which starts with 300.
        // The batch deletes three and renames one, so 297 remain.
        QTest::newRow("add") << "add" << QStringList{"Новый"} << QStringList{} << 301;
        QTest::newRow("edit") << "edit" << QStringList{"Ярлык 050 изменён"}
                              << QStringList{"Ярлык 050"} << 300;
        QTest::newRow("delete") << "delete" << QStringList{} << QStringList{"Ярлык 050"} << 299;
        QTest::newRow("move out") << "move out" << QStringList{} << QStringList{"Ярлык 050"} << 299;
        QTest::newRow("move in") << "move in" << QStringList{"Чужой"} << QStringList{} << 301;
        QTest::newRow("batch") << "batch" << QStringList{"Ярлык 051 изменён"}
                               << QStringList{"Ярлык 050", "Ярлык 051", "Ярлык 052", "Ярлык 060"}
                               << 297;
    }
    void foreignRowsFollowed() {
        QFETCH(QString, change);
        QFETCH(QStringList, appear);
        QFETCH(QStringList, leave);
        QFETCH(int, count);
        NewCatalogue();
        auto g = Other("Group.db");
        auto d = Other("Docs.db");
        auto addGroup = [&](const QString& name) {
            g->Append();
            g->FieldByName("Parent").SetAsInteger(0);
            g->FieldByName("Name").SetAsString(name);
            g->Post();
            // Relies on the table still standing on the row just posted, whose ID is known only
            // after Post.
            return Id(*g);
        };
        auto addDoc = [&](int group, const QString& name) {
            d->Append();
            d->FieldByName("GroupID").SetAsInteger(group);
            d->FieldByName("Name").SetAsString(name);
            d->FieldByName("Path").SetAsString("/srv/" + name);
            d->Post();
            return Id(*d);
        };
        const int office = addGroup("Отдел");
        const int other = addGroup("Склад");
        QHash<QString, int> ids;
        // The number is padded to three digits, so 50 gives "Ярлык 050", the form the data rows
        // name.
        for (int i = 1; i <= 300; ++i) {
            const QString name = QStringLiteral("Ярлык %1").arg(i, 3, 10, QLatin1Char('0'));
            ids[name] = addDoc(office, name);
        }
        // Lies outside the listed group, so that "move in" has a row the window is not showing
        // yet.
        const int stranger = addDoc(other, "Чужой");

        TTestWindow t;
        TfmMain& w = t.Open();
        // Small enough that 300 rows do not fit; the scroll check below needs a list that can
        // scroll.
        w.resize(700, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* live = w.findChild<TLiveCatalogue*>();
        QVERIFY(live);
        QSignalSpy rounds(live, &TLiveCatalogue::RoundShown);
        // Changes made before the window listens would come in with its first reload and prove
        // nothing about following single rows.
        QTRY_VERIFY(live->Listening() && rounds.count() >= 1); // the reload on listening
        t.SelectGroup(office);
        QTRY_COMPARE(t.Captions().size(), 300);
        t.SelectItems({"Ярлык 200"});
        QAbstractItemView* view = t.List()->ActiveView();
        // The middle, so that a jump to either end would be noticed.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        const int scroll = view->verticalScrollBar()->value();
        QVERIFY(scroll > 0);
        // Kept as a pointer: a rebuilt tree would have other node objects, so finding the same one
        // later shows that the tree was left standing.
        TTreeNode* officeNode = t.NodeById(office);
        QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
        QSignalSpy refreshed(live, &TLiveCatalogue::Refreshed);
        // Drops the rounds of the setup, the reload on listening among them, because the loop at
        // the end demands that the first argument of every remaining round is false.
        rounds.clear();

        // A failing QVERIFY leaves only this lambda; the failure is recorded, but the test body
        // goes on.
        auto edit = [&](int id, const char* field, const QVariant& value) {
            QVERIFY(d->Locate("ID", id));
            d->Edit();
            // The variant's type picks the setter: group IDs are passed as int, names as text.
            if (value.typeId() == QMetaType::Int)
                d->FieldByName(QString::fromLatin1(field)).SetAsInteger(value.toInt());
            else
                d->FieldByName(QString::fromLatin1(field)).SetAsString(value.toString());
            d->Post();
        };
        if (change == "add")
            addDoc(office, "Новый");
        else if (change == "edit")
            edit(ids["Ярлык 050"], "Name", "Ярлык 050 изменён");
        else if (change == "delete") {
            QVERIFY(d->Locate("ID", ids["Ярлык 050"]));
            d->Delete();
        } else if (change == "move out")
            edit(ids["Ярлык 050"], "GroupID", other);
        else if (change == "move in")
            edit(stranger, "GroupID", office);
        else {
            // Three deletes and an update are committed together, and a rename follows as a write
            // of its own, so the window has to combine changes that arrive separately.
            d->StartTransaction();
            for (const char* name : {"Ярлык 050", "Ярлык 052", "Ярлык 060"})
                QVERIFY(d->DeleteById(ids[QString::fromUtf8(name)]));
            // Writes the group the row is already in: an update that must not take the row out of
            // the list.
            QVERIFY(d->SetIntegerById(ids["Ярлык 051"], "GroupID", office));
            d->Commit();
            edit(ids["Ярлык 051"], "Name", "Ярлык 051 изменён");
        }
        // The lambda is evaluated again on each try while events are processed. Both lists are
        // tested in one go, as the changes may be shown in more than one round.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The comparison is of whole captions, so "Ярлык 050 изменён" does not count as
                // "Ярлык 050".
                const QStringList shown = t.Captions();
                for (const QString& c : appear)
                    if (!shown.contains(c))
                        return false;
                for (const QString& c : leave)
                    if (shown.contains(c))
                        return false;
                return true;
            }(),
            TestWaitMs);
        // Catches what the names above would miss, such as a row shown twice or an unrelated row
        // lost.
        QCOMPARE(t.Captions().size(), count);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(refreshed.count(), 0);
        QVERIFY(rounds.count() >= 1);
        for (const QList<QVariant>& round : rounds)
            QVERIFY(!round[0].toBool());
        QCOMPARE(t.NodeById(office), officeNode);
        QCOMPARE(t.Tree()->Selected(), officeNode);
        QCOMPARE(t.List()->Selected() ? t.List()->Selected()->Caption() : QString(), "Ярлык 200");
        // The state indexes hold row IDs. Checking them beside the caption shows that the
        // selection still refers to the same row.
        QCOMPARE(t.List()->SelectedStateIndexes(), QList<int>{ids["Ярлык 200"]});
        QCOMPARE(view->verticalScrollBar()->value(), scroll);
    }

    // A group another program renames or adds shows in the tree, which is read again; the
    // list keeps its rows, selection and scroll, and is refilled only when its group is gone.
    void foreignGroupKeepsList() {
        NewCatalogue();
        auto g = Other("Group.db");
        auto d = Other("Docs.db");
        g->Append();
        g->FieldByName("Parent").SetAsInteger(0);
        g->FieldByName("Name").SetAsString("Отдел");
        g->Post();
        const int office = Id(*g);
        for (const char* name : {"Акт", "Смета"}) {
            d->Append();
            d->FieldByName("GroupID").SetAsInteger(office);
            d->FieldByName("Name").SetAsString(QString::fromUtf8(name));
            d->Post();
        }
        TTestWindow t;
        TfmMain& w = t.Open();
        auto* live = w.findChild<TLiveCatalogue*>();
        QSignalSpy rounds(live, &TLiveCatalogue::RoundShown);
        QTRY_VERIFY(live->Listening() && rounds.count() >= 1);
        t.SelectGroup(office);
        QTRY_COMPARE(t.Captions().size(), 2);
        t.SelectItems({"Смета"});
        // Made after the group is listed, so filling the list does not count as a reset.
        QSignalSpy resets(t.List()->ActiveView()->model(), &QAbstractItemModel::modelReset);
        QVERIFY(g->Locate("ID", office));
        g->Edit();
        g->FieldByName("Name").SetAsString("Отдел продаж");
        g->Post();
        g->Append();
        g->FieldByName("Parent").SetAsInteger(office);
        g->FieldByName("Name").SetAsString("Архив");
        g->Post();
        // The expected list stands in parentheses because the macro would otherwise split it at
        // its commas. Waiting for the final texts allows the rename and the new group to show in
        // separate rounds.
        QTRY_COMPARE_WITH_TIMEOUT(
            t.NodeTexts(), (QStringList{"Все документы", "Отдел продаж", "Архив"}), TestWaitMs);
        // Compared by ID and not by pointer, since reading the tree again may replace its nodes.
        QCOMPARE(t.Tree()->Selected()->StateIndex, office);
        QVERIFY(t.Tree()->Selected()->isExpanded() || t.Tree()->Selected()->childCount() == 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(t.List()->SelectedStateIndexes().size(), 1);
        QCOMPARE(t.List()->Selected()->Caption(), "Смета");
        // the listed group deleted: its parent (the root) is listed
        d->SetFiltered(false);
        QVERIFY(g->Locate("ID", office));
        g->Delete();
        QTRY_COMPARE_WITH_TIMEOUT(t.Tree()->Selected(), t.Tree()->FirstNode(), TestWaitMs);
        // Only the group's row was deleted; its two shortcuts remain and are listed under the
        // root.
        QTRY_COMPARE(t.Captions().size(), 2);
    }

    // Any login may send anything on the channel: junk and other tables' payloads show
    // nothing; a flood of valid ones is shown in rounds, each waiting three times as long as
    // the last one took (and 100 ms), and the window then still follows a real change.
    void flood() {
        NewCatalogue();
        auto d = Other("Docs.db");
        for (int i = 1; i <= 200; ++i) {
            d->Append();
            d->FieldByName("GroupID").SetAsInteger(-1);
            d->FieldByName("Name").SetAsString(QStringLiteral("Ярлык %1").arg(i));
            d->Post();
        }
        TTestWindow t;
        TfmMain& w = t.Open();
        auto* live = w.findChild<TLiveCatalogue*>();
        QSignalSpy rounds(live, &TLiveCatalogue::RoundShown);
        QTRY_VERIFY(live->Listening() && rounds.count() >= 1);
        // No group was selected: the window opens on the root, which lists all 200.
        QTRY_COMPARE(t.Captions().size(), 200);
        QSignalSpy resets(t.List()->ActiveView()->model(), &QAbstractItemModel::modelReset);
        // Cleared once for both bursts below, so a round caused by the junk would count towards
        // the same limit of two. PostgreSQL folds equal payloads within a transaction: three of
        // the five junk kinds are constant, so the 20000 calls deliver 8003 different payloads.
        rounds.clear();

        // junk, all at once and one by one: nothing is read
        QVERIFY2(Pg.Exec("ferlax_test",
                         "SELECT pg_notify('ferlax_catalogue', CASE i % 5 WHEN 0 THEN 'junk ' "
                         "|| i WHEN 1 THEN 'ferlax1 x 1 Docs' WHEN 2 THEN 'ferlax1 u 9-1 Docs' "
                         "WHEN 3 THEN 'ferlax1 u ' || i || ' Other' ELSE 'ferlax1 u 1' END) "
                         "FROM generate_series(1, 20000) AS i"),
                 qPrintable(Pg.Error));
        // many valid names of rows that are not there, past the bound: one reload at most
        QVERIFY2(Pg.Exec("ferlax_test", "SELECT pg_notify('ferlax_catalogue', 'ferlax1 u ' || "
                                        "(100000 + i) || ' Docs') FROM generate_series(1, 5000) "
                                        "AS i"),
                 qPrintable(Pg.Error));
        // The 5000 IDs, 100001 to 105000, are far more than a change set gathers, so they become
        // one reading of the whole table. A second round is allowed because the payloads may not
        // all arrive before the first begins.
        QTRY_VERIFY_WITH_TIMEOUT(rounds.count() >= 1, TestWaitMs);
        QVERIFY2(rounds.count() <= 2, qPrintable(QString::number(rounds.count())));

        // a flood over time from another connection, valid and junk payloads mixed
        rounds.clear();
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> ends; // when each round ended
        // No events run between clearing the spy and this connection, so ends[i] and rounds[i]
        // describe the same round. The signal's second argument is the round's length in
        // milliseconds.
        connect(live, &TLiveCatalogue::RoundShown, this,
                [&](bool, qint64) { ends.push_back(clock.elapsed()); });
        // Written by the sender thread and read by the test's thread, hence atomic.
        std::atomic<bool> done{false};
        std::atomic<int> sent{0};
        // Needs no search_path: a notification channel belongs to the database, not to a schema.
        const QByteArray connInfo = Pg.ConnInfo().toUtf8();
        // The sender has a thread and a connection of its own, which leaves this thread free to
        // run the window's events during the flood.
        std::thread sender([&] {
            PGconn* c = PQconnectdb(connInfo.constData());
            // Each statement is a transaction of its own, so equal payloads are not folded as in
            // the bursts above. A lost connection ends the loop early, which the check of the sent
            // count then reports.
            for (int i = 0; i < 15000 && PQstatus(c) == CONNECTION_OK; ++i) {
                const char* payloads[] = {"ferlax1 u many Docs", "ferlax1 u 3 Docs", "garbage",
                                          "Docs", "ferlax1 d 1-2 Group"};
                const std::string sql =
                    std::string("SELECT pg_notify('ferlax_catalogue', '") + payloads[i % 5] + "')";
                PQclear(PQexec(c, sql.c_str()));
                ++sent;
            }
            PQfinish(c);
            done = true;
        });
        // Waits by running events, so rounds are shown while the flood lasts; joining the thread
        // at once would block the window until it was over.
        QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        sender.join();
        const qint64 floodMs = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!rounds.isEmpty(), TestWaitMs);
        QCOMPARE(sent.load(), 15000);
        qInfo("flood: %d notifications in %lld ms, %lld rounds", sent.load(), floodMs,
              qint64(rounds.size()));
        // Rounds are at least 100 ms apart, so a flood of 3000 ms allows 30, and two more for the
        // first round and one after the end.
        QVERIFY(rounds.size() <= floodMs / 100 + 2);
        // Starts at the second round, as the first has none before it. A round's start is its end
        // less its length. After a round of 50 ms the next must wait 150 ms, after one of 20 ms
        // the minimum of 100; the 2 ms taken off allow for rounding to whole milliseconds.
        for (qsizetype i = 1; i < rounds.size(); ++i) {
            const qint64 took = rounds[i - 1][1].toLongLong();
            const qint64 start = ends[size_t(i)] - rounds[i][1].toLongLong();
            QVERIFY2(start - ends[size_t(i - 1)] >= std::max<qint64>(100, 3 * took) - 2,
                     qPrintable(QStringLiteral("round %1 began %2 ms after one of %3 ms")
                                    .arg(i)
                                    .arg(start - ends[size_t(i - 1)])
                                    .arg(took)));
        }
        // still following: a real change shows, read as its row alone
        resets.clear();
        QVERIFY(d->Locate("Name", QStringLiteral("Ярлык 7")));
        d->Edit();
        d->FieldByName("Name").SetAsString("После потока");
        d->Post();
        QTRY_VERIFY_WITH_TIMEOUT(t.Captions().contains("После потока"), TestWaitMs);
    }

    // A reader's login: every command that would change the catalogue is disabled (its status
    // tip says why), so are the buttons, drops are refused, and the status bar says the
    // catalogue is read-only; the window still follows the changes of others.
    void readerCannotEdit() {
        NewCatalogue();
        const QString schema = QStringLiteral("rows%1").arg(FSchemas);
        // Roles belong to the whole server and not to a schema, so one that already exists is
        // accepted. The grant on all tables covers only those existing at that moment, hence after
        // NewCatalogue.
        QVERIFY2(Pg.Exec("ferlax_test",
                         QStringLiteral("DO $$BEGIN CREATE ROLE reader LOGIN; EXCEPTION WHEN "
                                        "duplicate_object THEN NULL; END$$; GRANT USAGE ON "
                                        "SCHEMA %1 TO reader; GRANT SELECT ON ALL TABLES IN "
                                        "SCHEMA %1 TO reader")
                             .arg(schema)),
                 qPrintable(Pg.Error));
        // Written while the alias still holds the login that may write.
        auto d = Other("Docs.db");
        d->Append();
        d->FieldByName("GroupID").SetAsInteger(-1);
        d->FieldByName("Name").SetAsString("Смета");
        d->Post();
        // Overwrites the alias under the same name before the window opens, so the window connects
        // as the reader.
        TSession::SavePersistentServerAlias("Ferlax", Pg.ConnInfo("ferlax_test", "reader") +
                                                          " options=-csearch_path=" + schema);
        TSession::Default().Reset();
        TTestWindow t;
        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        QVERIFY(w.CatalogueReadOnly());
        QCOMPARE(ChildOf<TStatusBar>(w, "StatusBar")->Panel(0).Text, TfmMain::ReadOnlyText());
        for (const char* name :
             {"actionAddShortcut", "actionEditShortcut", "actionDeleteShortcut",
              "actionMoveShortcut", "actionDuplicateShortcut", "actionAddGroup", "actionEditGroup",
              "actionDeleteGroup", "actionMoveGroup", "actionUndo", "actionRedo"}) {
            auto* action = w.findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY2(action, name);
            QVERIFY2(!action->isEnabled(), name);
            QVERIFY2(action->statusTip().contains("только для чтения"), name);
            // Triggering a disabled action must report false, so the command cannot be run by that
            // way either.
            QVERIFY(!TriggerAction(w, name));
        }
        for (const char* button : {"sbDocAdd", "sbDocEdit", "sbDocDel", "sbDocMove", "sbFolderAdd",
                                   "sbFolderEdit", "sbFolderDel", "sbFolderMove"})
            QVERIFY2(!ChildOf<QToolButton>(w, button)->isEnabled(), button);
        // the group menu's own enabling leaves them disabled
        t.SelectItems({"Смета"});
        // A selected shortcut would normally enable editing, so this is checked again after the
        // selection.
        QVERIFY(!w.findChild<QAction*>("actionEditShortcut")->isEnabled());
        QVERIFY(!w.acceptDrops() && !t.Tree()->viewport()->acceptDrops());
        // Opening a shortcut does not change the catalogue, so it stays available to a reader.
        QVERIFY(w.findChild<QAction*>("actionOpenShortcut")->isEnabled());
        // FERLAX_SHOTS=DIR keeps a picture of the reader's window there, to be looked at
        if (const QString shots = qEnvironmentVariable("FERLAX_SHOTS"); !shots.isEmpty()) {
            w.resize(760, 420);
            QVERIFY(w.grab().save(shots + "/server-readonly.png"));
            const QPalette light = w.palette();
            w.setPalette(DarkPalette());
            // Lets the window take up the new palette before the picture is taken.
            QApplication::processEvents();
            QVERIFY(w.grab().save(shots + "/server-readonly-dark.png"));
            w.setPalette(light);
        }
        // a writer's window is not read-only
        TSession::SavePersistentServerAlias("Ferlax",
                                            Pg.ConnInfo() + " options=-csearch_path=" + schema);
        // The same schema with the first login again: read-only must come from the login's rights,
        // not from the catalogue.
        TSession::Default().Reset();
        TTestWindow writer;
        QVERIFY(!writer.Open().CatalogueReadOnly());
        QVERIFY(writer.W().findChild<QAction*>("actionAddShortcut")->isEnabled());
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TServerRowsTest)
#include "tst_ServerRows.moc"
