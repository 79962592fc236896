// SPDX-License-Identifier: GPL-3.0-or-later
// The commands over the group and shortcut tables of a real catalogue: each finds its row by
// ID and says when the row is gone or cannot be named; a batch stores all its rows or none.

#include "CoreFixture.h"
#include "core/GroupRows.h"
#include "core/ShortcutRows.h"
#include <QTest>

// Runs the functions that locate, edit, store, delete and move group and shortcut rows against a
// real database, built anew for each test row so that no case sees another's changes. A typical
// test fills the tables, opens one, places its cursor, calls the command, then compares the answer
// with the rows read back by SQL through the catalogue. The cursor is shared state: an edit works
// on the row the table stands on, so a change has to locate its row first. Another program is
// played by SQL sent through the catalogue or by a second SQLite connection, and its place in the
// sequence decides what a case proves.
Q_DECLARE_METATYPE(TRowResult)
Q_DECLARE_METATYPE(TRowEdit)

namespace {

// Selects the call a data row makes. batches() treats whatever is not Delete as a move, so Add is
// used by lockedBatchStoresNothing() only; a new value needs a branch in both.
enum class TBatch { Delete, Move, Add };

// Groups 1 and 2 (2 under 1); shortcuts 1..3 in group 1.
void Fill(const TCoreCatalogue& c) {
    // The IDs are written out because the data rows name them, and the expected IDs of added rows
    // follow from them: the next group is 3, the next shortcut 4. ID 7 is used as a missing row in
    // both tables, so adding rows up to it here would break the "gone" cases.
    c.Exec("Group", "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(1, 0, 'a'), (2, 1, 'b')");
    c.Exec("Docs", "INSERT INTO Docs(ID, GroupID, Name, Path) VALUES"
                   "(1, 1, 'x', '/x'), (2, 1, 'y', '/y'), (3, 1, 'z', '/z')");
}

} // namespace

// Qt Test calls each slot once for every row its _data slot adds. The values streamed into a row
// must follow the order and the types of the addColumn calls, and QFETCH finds them by column
// name, so a renamed column has to be renamed in both slots.
class CommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void locate_data() {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("id");
        QTest::addColumn<TRowResult>("result");
        // The rows to be found are not the first of their table: group 2 and shortcut 3. As the
        // test starts from First(), a lookup that answered Done without moving the cursor would
        // still stand on ID 1 and fail.
        QTest::newRow("group") << true << 2 << TRowResult::Done;
        QTest::newRow("group gone") << true << 7 << TRowResult::Gone;
        QTest::newRow("group unaddressable")
            << true << UnaddressableId << TRowResult::Unaddressable;
        QTest::newRow("shortcut") << false << 3 << TRowResult::Done;
        QTest::newRow("shortcut gone") << false << 7 << TRowResult::Gone;
        QTest::newRow("shortcut unaddressable")
            << false << UnaddressableId << TRowResult::Unaddressable;
    }
    void locate() {
        QFETCH(bool, groups);
        QFETCH(int, id);
        QFETCH(TRowResult, result);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open(groups ? "Group" : "Docs");
        table->First();
        // Done promises more than that the row exists: the table now stands on it, which the edits
        // in groupRow() and shortcutRow() rely on. For the other answers the cursor's place is
        // left unchecked.
        QCOMPARE(groups ? LocateGroup(*table, id) : LocateShortcut(*table, id), result);
        if (result == TRowResult::Done)
            QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), id);
    }

    // A command that puts something into the group a node shows: the root has no row and
    // always is there, and the table's row stays where it was.
    void locateShownGroup_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("there");
        QTest::addColumn<int>("current");
        // The expected current row is 1, where First() put the cursor: the root answers true
        // without a lookup that would move it. Group 2 in the next row does move it, to 2.
        QTest::newRow("root") << int(RootGroupId) << true << 1;
        QTest::newRow("group") << 2 << true << 2;
        // The 0 is a filler: the current row is compared only when the group is there.
        QTest::newRow("group gone") << 7 << false << 0;
        QTest::newRow("group unaddressable") << UnaddressableId << false << 0;
    }
    void locateShownGroup() {
        QFETCH(int, id);
        QFETCH(bool, there);
        QFETCH(int, current);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Group");
        table->First();
        QCOMPARE(LocateShownGroup(*table, id), there);
        if (there)
            QCOMPARE(table->FieldByName(QStringLiteral("ID")).AsInteger(), current);
    }

    // The group dialog's row: a new group under its parent, a renamed one, and one another
    // program deleted while the dialog was open.
    void groupRow_data() {
        QTest::addColumn<TRowEdit>("edit");
        // The meaning depends on the edit: for Add it is the parent of the new group, for Change
        // the ID of the group itself. So Add with 2 expects 3:2:new, while Change with 2 expects
        // 2:1:new, its parent untouched.
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::addColumn<TRowResult>("result");
        QTest::addColumn<QStringList>("groups"); // ID:Parent:Name
        QTest::newRow("add at the top level") << TRowEdit::Add << 0 << false << TRowResult::Done
                                              << QStringList{"1:0:a", "2:1:b", "3:0:new"};
        QTest::newRow("add under a group") << TRowEdit::Add << 2 << false << TRowResult::Done
                                           << QStringList{"1:0:a", "2:1:b", "3:2:new"};
        QTest::newRow("rename") << TRowEdit::Change << 2 << false << TRowResult::Done
                                << QStringList{"1:0:a", "2:1:new"};
        QTest::newRow("renamed group deleted meanwhile")
            << TRowEdit::Change << 2 << true << TRowResult::Gone << QStringList{"1:0:a"};
    }
    void groupRow() {
        QFETCH(TRowEdit, edit);
        QFETCH(int, id);
        QFETCH(bool, deletedMeanwhile);
        QFETCH(TRowResult, result);
        QFETCH(QStringList, groups);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Group");
        // A change edits the current row, so the table must stand on the group before
        // StartRowEdit. An added row needs no such step.
        if (edit == TRowEdit::Change)
            QCOMPARE(LocateGroup(*table, id), TRowResult::Done);
        StartRowEdit(*table, edit);
        table->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("new"));
        // The delete has to fall between the start of the edit and the store. Earlier, LocateGroup
        // would already answer Gone; later, the store would have succeeded.
        if (deletedMeanwhile)
            c.Exec("Group", "DELETE FROM \"Group\" WHERE ID = " + std::to_string(id));
        QCOMPARE(StoreGroupRow(*table, edit, id), result);
        // Checked for Gone as well as Done: a store that finds no row must also end the edit, or
        // the table would keep a half-written row.
        QCOMPARE(table->State(), TDataSetState::Browse);
        QCOMPARE(c.Rows("Group", "SELECT ID, Parent, Name FROM \"Group\" ORDER BY ID"), groups);
        // After a successful store the table stands on the stored row, so its name and ID can be
        // read at once. For Add that is how the new ID becomes known: 3, after the filled groups 1
        // and 2.
        if (result == TRowResult::Done) {
            QCOMPARE(CurrentGroupName(*table), QStringLiteral("new"));
            QCOMPARE(CurrentGroupId(*table), edit == TRowEdit::Add ? 3 : id);
        }
    }

    // The shortcut dialog's row, stored with the path the dialog's file-name edit gives.
    void shortcutRow_data() {
        QTest::addColumn<TRowEdit>("edit");
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::addColumn<TRowResult>("result");
        QTest::addColumn<QStringList>("docs"); // ID:GroupID:Path
        // The new shortcut lands in group 2, as passed to the store. The changed one below keeps
        // group 1 although the same call passes a 2 for the group, so a change writes the path and
        // leaves GroupID alone.
        QTest::newRow("add") << TRowEdit::Add << false << TRowResult::Done
                             << QStringList{"1:1:/x", "2:1:/y", "3:1:/z", "4:2:/new"};
        QTest::newRow("change") << TRowEdit::Change << false << TRowResult::Done
                                << QStringList{"1:1:/x", "2:1:/new", "3:1:/z"};
        QTest::newRow("changed shortcut deleted meanwhile")
            << TRowEdit::Change << true << TRowResult::Gone << QStringList{"1:1:/x", "3:1:/z"};
    }
    void shortcutRow() {
        QFETCH(TRowEdit, edit);
        QFETCH(bool, deletedMeanwhile);
        QFETCH(TRowResult, result);
        QFETCH(QStringList, docs);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Docs");
        if (edit == TRowEdit::Change)
            QCOMPARE(LocateShortcut(*table, 2), TRowResult::Done);
        StartRowEdit(*table, edit);
        if (deletedMeanwhile)
            c.Exec("Docs", "DELETE FROM Docs WHERE ID = 2");
        // The same arguments serve both edits: row 2 is the one changed, and group 2 is the one a
        // new shortcut goes into.
        QCOMPARE(StoreShortcutRow(*table, edit, 2, 2, QStringLiteral("/new")), result);
        QCOMPARE(table->State(), TDataSetState::Browse);
        QCOMPARE(c.Rows("Docs", "SELECT ID, GroupID, Path FROM Docs ORDER BY ID"), docs);
    }

    void deleteGroup_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<TRowResult>("result");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("there") << 2 << TRowResult::Done << QStringList{"1:0"};
        // A refused delete must leave both groups in place, which is why the full list is expected
        // here and in the next row.
        QTest::newRow("gone") << 7 << TRowResult::Gone << QStringList{"1:0", "2:1"};
        QTest::newRow("unaddressable")
            << UnaddressableId << TRowResult::Unaddressable << QStringList{"1:0", "2:1"};
    }
    void deleteGroup() {
        QFETCH(int, id);
        QFETCH(TRowResult, result);
        QFETCH(QStringList, groups);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Group");
        QCOMPARE(DeleteGroup(*table, id), result);
        QCOMPARE(c.Groups(), groups);
    }

    // Batches of shortcuts: rows another program deleted are told by their place in the batch,
    // every other row is stored, and the progress steps once a row.
    void batches_data() {
        QTest::addColumn<TBatch>("batch");
        QTest::addColumn<QVector<qint32>>("ids");
        QTest::addColumn<int>("group");
        QTest::addColumn<TRowResult>("result");
        // Places in the ids vector, counted from 0, not IDs: for {8, 2, 9} the missing 8 and 9 are
        // told as 0 and 2.
        QTest::addColumn<QVector<int>>("gone");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("docs"); // ID:GroupID
        QTest::newRow("delete") << TBatch::Delete << QVector<qint32>{3, 1} << 0 << TRowResult::Done
                                << QVector<int>{} << 2 << QStringList{"2:1"};
        // A delete steps for missing rows too: three IDs give three steps though only row 2 is
        // removed. A move differs: {1, 8} below gives one step, for the row it stored.
        QTest::newRow("delete with gone rows")
            << TBatch::Delete << QVector<qint32>{8, 2, 9} << 0 << TRowResult::Done
            << QVector<int>{0, 2} << 3 << QStringList{"1:1", "3:1"};
        QTest::newRow("move") << TBatch::Move << QVector<qint32>{1, 3} << 2 << TRowResult::Done
                              << QVector<int>{} << 2 << QStringList{"1:2", "2:1", "3:2"};
        // The root has no row of its own in the group table, yet it is a valid target: the
        // shortcut is stored with GroupID -1.
        QTest::newRow("move to the root")
            << TBatch::Move << QVector<qint32>{2} << RootGroupId << TRowResult::Done
            << QVector<int>{} << 1 << QStringList{"1:1", "2:-1", "3:1"};
        QTest::newRow("move with a gone row")
            << TBatch::Move << QVector<qint32>{1, 8} << 2 << TRowResult::Done << QVector<int>{1}
            << 1 << QStringList{"1:2", "2:1", "3:1"};
        QTest::newRow("move into an unaddressable group")
            << TBatch::Move << QVector<qint32>{1} << UnaddressableId << TRowResult::Unaddressable
            << QVector<int>{} << 0 << QStringList{"1:1", "2:1", "3:1"};
        // The bad ID comes second, yet shortcut 1 stays in group 1 and no step is counted. An ID
        // that cannot be addressed refuses the whole batch, unlike a missing row, which is
        // skipped.
        QTest::newRow("move of an unaddressable shortcut")
            << TBatch::Move << QVector<qint32>{1, UnaddressableId} << 2 << TRowResult::Unaddressable
            << QVector<int>{} << 0 << QStringList{"1:1", "2:1", "3:1"};
        QTest::newRow("delete of an unaddressable shortcut")
            << TBatch::Delete << QVector<qint32>{UnaddressableId, 1} << 0
            << TRowResult::Unaddressable << QVector<int>{} << 0 << QStringList{"1:1", "2:1", "3:1"};
    }
    void batches() {
        QFETCH(TBatch, batch);
        QFETCH(QVector<qint32>, ids);
        QFETCH(int, group);
        QFETCH(TRowResult, result);
        QFETCH(QVector<int>, gone);
        QFETCH(int, steps);
        QFETCH(QStringList, docs);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Docs");
        int stepped = 0;
        const auto step = [&] { ++stepped; };
        const TBatchResult got = batch == TBatch::Delete ? DeleteShortcuts(*table, ids, step)
                                                         : MoveShortcuts(*table, ids, group, step);
        QCOMPARE(got.Result, result);
        QCOMPARE(got.Gone, gone);
        QCOMPARE(stepped, steps);
        QCOMPARE(c.Docs(), docs);
        // Holds for refused batches as well as for stored ones; a transaction left open could keep
        // other connections from writing.
        QVERIFY(!table->InTransaction());
    }

    // A row compared with what was shown before a command writes it: a change of the name, the
    // path or (when shown) the group, as when another program gave the ID to a row of its own,
    // answers Changed; a batch leaves such rows alone and does the rest.
    void shownRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("group"); // 0: not shown
        QTest::addColumn<TRowResult>("result");
        QTest::newRow("as shown") << "y"
                                  << "/y" << 1 << TRowResult::Done;
        QTest::newRow("group not shown") << "y"
                                         << "/y" << 0 << TRowResult::Done;
        QTest::newRow("another name") << "Y"
                                      << "/y" << 1 << TRowResult::Changed;
        QTest::newRow("another path") << "y"
                                      << "/y2" << 1 << TRowResult::Changed;
        QTest::newRow("another group") << "y"
                                       << "/y" << 2 << TRowResult::Changed;
    }
    void shownRows() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(int, group);
        QFETCH(TRowResult, result);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Docs");
        // The column uses 0 for "not shown" and turns it into an empty optional, for which the
        // group is not compared. A real 0 would be compared with the stored 1 and answer Changed.
        const std::optional<qint32> shownGroup =
            group ? std::optional<qint32>(group) : std::nullopt;
        const TShownShortcut y{2, name, path, shownGroup};
        // x matches its stored row in every case, so it shows that a batch goes on with the good
        // rows when y is refused.
        const TShownShortcut x{1, QStringLiteral("x"), QStringLiteral("/x"),
                               group ? std::optional<qint32>(1) : std::nullopt};
        QCOMPARE(LocateShownShortcut(*table, y), result);
        QCOMPARE(LocateShownShortcut(*table, {7, name, path, shownGroup}), TRowResult::Gone);
        const bool changed = result == TRowResult::Changed;
        const TBatchResult moved = MoveShortcuts(*table, {x, y}, 2, {});
        QCOMPARE(moved.Changed, changed ? QVector<int>{1} : QVector<int>{});
        QCOMPARE(c.Docs(),
                 changed ? (QStringList{"1:2", "2:1", "3:1"}) : (QStringList{"1:2", "2:2", "3:1"}));
        // The move put x into group 2. Without this reset, x, shown in group 1, would itself count
        // as changed in the delete below.
        c.Exec("Docs", "UPDATE Docs SET GroupID = 1");
        // The order is reversed from the move, so a changed y is now told as place 0 instead of 1.
        // That separates its place in the batch from its ID, which is 2 both times.
        const TBatchResult deleted = DeleteShortcuts(*table, {y, x}, {});
        QCOMPARE(deleted.Changed, changed ? QVector<int>{0} : QVector<int>{});
        QCOMPARE(c.Docs(), changed ? (QStringList{"2:1", "3:1"}) : (QStringList{"3:1"}));

        auto groups = c.Open("Group");
        QCOMPARE(LocateGroupAsShown(*groups, 2, QStringLiteral("b")), TRowResult::Done);
        // Names are compared with regard to case, so "B" is not the stored "b". The delete that
        // follows makes the same comparison and must leave the group there.
        QCOMPARE(LocateGroupAsShown(*groups, 2, QStringLiteral("B")), TRowResult::Changed);
        QCOMPARE(DeleteGroup(*groups, 2, QStringLiteral("B")), TRowResult::Changed);
        QCOMPARE(c.Groups(), (QStringList{"1:0", "2:1"}));
    }

    // Dropped files become shortcuts named after their file-name part; a name that cannot be
    // stored as text is handed back instead.
    void addDropped() {
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Docs");
        int stepped = 0;
        // The flag beside each path says whether the name can be stored as text. The one marked
        // false is returned, gets no row and no step: the two others take IDs 4 and 5 without a
        // gap.
        const QStringList refused =
            AddDroppedShortcuts(*table,
                                {{QStringLiteral("/home/u/Отчёт.odt"), true},
                                 {QStringLiteral("/home/u/a\uFFFD"), false},
                                 {QStringLiteral("/home/u/Docs/"), true}},
                                2, [&] { ++stepped; });
        QCOMPARE(refused, QStringList{QStringLiteral("/home/u/a\uFFFD")});
        QCOMPARE(stepped, 2);
        // The folder's trailing slash is ignored when its name is taken, giving "Docs", but kept
        // in the stored path. ID > 3 leaves out the filled rows.
        QCOMPARE(c.Rows("Docs", "SELECT ID, GroupID, Name, Path FROM Docs WHERE ID > 3"),
                 QStringList({"4:2:Отчёт.odt:/home/u/Отчёт.odt", "5:2:Docs:/home/u/Docs/"}));
        QCOMPARE(table->State(), TDataSetState::Browse);
    }

    // Another program holds the shortcut table: every batch throws and stores nothing, and no
    // row stays in editing.
    void lockedBatchStoresNothing_data() {
        QTest::addColumn<TBatch>("batch");
        QTest::newRow("delete") << TBatch::Delete;
        QTest::newRow("move") << TBatch::Move;
        QTest::newRow("add") << TBatch::Add;
    }
    void lockedBatchStoresNothing() {
        QFETCH(TBatch, batch);
        TCoreCatalogue c;
        Fill(c);
        auto table = c.Open("Docs");
        const QStringList before = c.Docs();
        QVERIFY(table->Locate(QStringLiteral("ID"), 1)); // the table reads no more rows
        // A second connection to the same file. Its exclusive transaction keeps the table's
        // connection from writing, so the batch fails on the database and not on its arguments,
        // which name existing rows.
        SQLite::Database other(c.File("Docs"), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        const QVector<qint32> ids{1, 2};
        // The macro takes an expression, so the switch is wrapped in a lambda that is called on
        // the spot.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, [&] {
            switch (batch) {
            case TBatch::Delete:
                DeleteShortcuts(*table, ids, {});
                break;
            case TBatch::Move:
                MoveShortcuts(*table, ids, 2, {});
                break;
            case TBatch::Add:
                AddDroppedShortcuts(*table, {{QStringLiteral("/a"), true}}, 2, {});
                break;
            }
        }());
        // Released before the rows are read back, since an exclusive transaction can shut out
        // readers as well as writers.
        other.exec("ROLLBACK");
        QCOMPARE(c.Docs(), before);
        // The exception must not leave the table half-way: both the row edit and the transaction
        // have to be ended on the way out, or the next command would start inside them.
        QCOMPARE(table->State(), TDataSetState::Browse);
        QVERIFY(!table->InTransaction());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CommandsTest)
#include "tst_Commands.moc"
