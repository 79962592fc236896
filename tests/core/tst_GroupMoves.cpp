// SPDX-License-Identifier: GPL-3.0-or-later
// The move rules of groups: what may move where, the Parent a moved group gets, the rows a
// move writes so that the next load shows what the tree shows, and the move over a real store.

#include "CoreFixture.h"
#include "core/GroupMoves.h"
#include "core/RowResult.h"
#include <QTest>

// Follows a group move through its stages: CheckGroupMove says whether it is allowed, a place
// function turns the target into a Parent, ParentWrites lists the rows to change, and
// StoreGroupMove carries the move out on a real table. Each stage is tested on its own input,
// mostly from a table of rows. The declarations here let the enums travel through those tables as
// QVariant values.
Q_DECLARE_METATYPE(TMoveCheck)
Q_DECLARE_METATYPE(TDropPlace)
Q_DECLARE_METATYPE(TAttach)
Q_DECLARE_METATYPE(TGroupMoveResult)

namespace {

// CheckGroupMove climbs the tree only through the callable it is given, so a bare link upwards is
// enough. A null Up ends the climb.
struct TNode {
    const TNode* Up;
};

// The parent of each group, written as GroupRowsOf takes them.
QHash<qint32, qint32> ParentsOf(const QString& items) {
    QHash<qint32, qint32> parents;
    // insert replaces an earlier entry, so an ID listed twice would keep its last parent.
    for (const TGroupRow& row : GroupRowsOf(items))
        parents.insert(row.ID, row.Parent);
    return parents;
}

// Gives writes in the form the tables use, such as "1:3 2:0". The order of the writes is part of
// the comparison.
QString WritesText(const QVector<TParentWrite>& writes) {
    QStringList items;
    for (const TParentWrite& w : writes)
        items << QStringLiteral("%1:%2").arg(w.ID).arg(w.Parent);
    return items.join(QLatin1Char(' '));
}

} // namespace

class GroupMovesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tree: root R beside A, A holds B, B holds C; D at the top level.
    void check_data() {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target"); // empty: not picked yet
        QTest::addColumn<TMoveCheck>("verdict");
        // The root is refused even with no target, so the answer is known before one is picked.
        QTest::newRow("root, before a target is picked") << "R"
                                                         << "" << TMoveCheck::RootFixed;
        QTest::newRow("root onto a group") << "R"
                                           << "D" << TMoveCheck::RootFixed;
        QTest::newRow("onto itself") << "A"
                                     << "A" << TMoveCheck::IntoOwnSubtree;
        QTest::newRow("onto its child") << "A"
                                        << "B" << TMoveCheck::IntoOwnSubtree;
        // Climbing from C passes B and then A, the moved group itself, so the move would cut the
        // branch off in a loop.
        QTest::newRow("onto a deeper descendant") << "A"
                                                  << "C" << TMoveCheck::IntoOwnSubtree;
        // Only the way up from the target counts: from A it never meets C, so a group may move to
        // a higher ancestor.
        QTest::newRow("onto its ancestor") << "C"
                                           << "A" << TMoveCheck::Allowed;
        QTest::newRow("onto a sibling tree") << "B"
                                             << "D" << TMoveCheck::Allowed;
        QTest::newRow("onto the root") << "C"
                                       << "R" << TMoveCheck::Allowed;
        QTest::newRow("group, before a target is picked") << "B"
                                                          << "" << TMoveCheck::Allowed;
    }
    void check() {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(TMoveCheck, verdict);
        // The root is no parent of the top-level groups: A and D have a null Up just as R has.
        const TNode r{nullptr}, a{nullptr}, b{&a}, c{&b}, d{nullptr};
        const QHash<QString, const TNode*> nodes{
            {"R", &r}, {"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}};
        const auto up = [](const TNode* n) { return n->Up; };
        // An empty name is not in the hash, so value() gives a null pointer, which stands for a
        // target not picked yet.
        QCOMPARE(CheckGroupMove(&r, nodes.value(moved), nodes.value(target), up), verdict);
    }

    void place_data() {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<TDropPlace>("place"); // for a drop
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("targetParent");
        QTest::addColumn<int>("parent");
        QTest::addColumn<TAttach>("attach");
        // For the dialog rows only target is passed on; place and targetParent merely fill their
        // columns.
        QTest::newRow("dialog: a group")
            << true << TDropPlace::OnNode << 7 << 3 << 7 << TAttach::LastChild;
        // The root stands beside the top-level groups, so choosing it means Parent 0 and a place
        // as last sibling, not as a child.
        QTest::newRow("dialog: the root")
            << true << TDropPlace::OnNode << RootGroupId << 0 << 0 << TAttach::LastSibling;
        QTest::newRow("on a group")
            << false << TDropPlace::OnNode << 7 << 3 << 7 << TAttach::LastChild;
        QTest::newRow("on the root")
            << false << TDropPlace::OnNode << RootGroupId << 0 << 0 << TAttach::LastSibling;
        // The indent stands for the level of the node, not the node: beside 7, whose parent is 3,
        // the moved group gets Parent 3.
        QTest::newRow("on the indent of a child")
            << false << TDropPlace::OnIndent << 7 << 3 << 3 << TAttach::LastSibling;
        QTest::newRow("on the indent of a top-level group")
            << false << TDropPlace::OnIndent << 7 << 0 << 0 << TAttach::LastSibling;
        // Target 7 and its parent 3 have no say here; the group goes to the top level.
        QTest::newRow("below the last node")
            << false << TDropPlace::Nowhere << 7 << 3 << 0 << TAttach::LastSibling;
    }
    void place() {
        QFETCH(bool, dialog);
        QFETCH(TDropPlace, place);
        QFETCH(int, target);
        QFETCH(int, targetParent);
        QFETCH(int, parent);
        QFETCH(TAttach, attach);
        const TGroupPlace got =
            dialog ? PlaceMovedGroup(target) : PlaceDroppedGroup(place, target, targetParent);
        QCOMPARE(got.Parent, parent);
        QCOMPARE(got.Attach, attach);
    }

    // What is written: the moved row, and each row the stored parents would show elsewhere.
    void parentWrites_data() {
        QTest::addColumn<QString>("stored"); // rows as stored before the move
        QTest::addColumn<QString>("shown");  // ID:parent the tree shows after the move
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("newParent");
        QTest::addColumn<QString>("writes");
        QTest::newRow("plain move") << "1:0 2:0 3:1"
                                    << "1:0 2:1 3:1" << 2 << 1 << "2:1";
        QTest::newRow("to the top level") << "1:0 2:1"
                                          << "1:0 2:0" << 2 << 0 << "2:0";
        // Stored 1:2 and 2:1 form a cycle, so both show at the top. Once 1 is under 3 the cycle is
        // broken, and the stored 2:1 would make 2 appear under 1 at the next load. Writing 2:0 as
        // well keeps it where the tree shows it.
        QTest::newRow("out of a cycle frees its partner") << "1:2 2:1 3:0"
                                                          << "1:3 2:0 3:0" << 1 << 3 << "1:3 2:0";
        // 2 and 3 still point at each other after the move and so still load at the top level;
        // their stored parents need no change.
        QTest::newRow("a cycle the move does not touch stays") << "1:0 2:3 3:2"
                                                               << "1:2 2:0 3:0" << 1 << 2 << "1:2";
        QTest::newRow("under a group of a cycle, the cycle stays")
            << "1:0 2:1 3:4 4:3"
            << "1:0 2:3 3:0 4:0" << 2 << 3 << "2:3";
        // Parent 9 names no group, so 1 loads at the top level as shown. Stored and shown parents
        // differ, but the result is the same, and 9 is kept.
        QTest::newRow("orphan keeps its stored parent") << "1:9 2:0"
                                                        << "1:0 2:1" << 2 << 1 << "2:1";
        // Row 5 has no entry among the shown parents, so there is no place to hold it to.
        QTest::newRow("a row the tree does not show is left") << "1:0 2:0 5:2"
                                                              << "1:0 2:1" << 2 << 1 << "2:1";
        // A write finds its row by ID, and this row has none that can name it.
        QTest::newRow("unaddressable rows are never written") << "1:0 2:0 U:2"
                                                              << "1:0 2:1" << 2 << 1 << "2:1";
    }
    void parentWrites() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, moved);
        QFETCH(int, newParent);
        QFETCH(QString, writes);
        const QVector<TParentWrite> got =
            ParentWrites(GroupRowsOf(stored), ParentsOf(shown), moved, newParent);
        QCOMPARE(WritesText(got), writes);
        // Once written, the rows show exactly what the tree shows.
        QVector<TGroupRow> after = GroupRowsOf(stored);
        // Applies the writes to a copy of the stored rows, as the table would hold them.
        for (TGroupRow& row : after)
            for (const TParentWrite& w : got)
                if (w.ID == row.ID)
                    row.Parent = w.Parent;
        const QHash<qint32, qint32> next = TGroupForest(after).ShownParents();
        const QHash<qint32, qint32> wanted = ParentsOf(shown);
        // Goes over the shown groups only, so a stored row the tree does not show, such as 5:2
        // above, is not compared.
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            QCOMPARE(next.value(it.key()), it.value());
    }

    // The move over a real group table: the rows stored afterwards.
    void store_data() {
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("newParent");
        QTest::addColumn<TGroupMoveResult>("result");
        QTest::addColumn<QStringList>("groups");
        const QStringList before{"1:0", "2:3", "3:2", "4:1"};
        // Only 4 changes. The cycle of 2 and 3 is stored as before, even though the tree shows
        // both at the top level.
        QTest::newRow("under a group")
            << 4 << 2 << TGroupMoveResult::Done << QStringList{"1:0", "2:3", "3:2", "4:2"};
        QTest::newRow("to the top level")
            << 4 << 0 << TGroupMoveResult::Done << QStringList{"1:0", "2:3", "3:2", "4:0"};
        // No row has ID 9, so the move is refused by its result, without an exception, and the
        // rows stay as they were.
        QTest::newRow("parent gone") << 4 << 9 << TGroupMoveResult::ParentGone << before;
        QTest::newRow("group gone") << 9 << 1 << TGroupMoveResult::GroupGone << before;
        QTest::newRow("unaddressable group")
            << UnaddressableId << 1 << TGroupMoveResult::Unaddressable << before;
        QTest::newRow("unaddressable parent")
            << 4 << UnaddressableId << TGroupMoveResult::Unaddressable << before;
    }
    void store() {
        QFETCH(int, moved);
        QFETCH(int, newParent);
        QFETCH(TGroupMoveResult, result);
        QFETCH(QStringList, groups);
        TCoreCatalogue c;
        c.Exec("Group", "INSERT INTO \"Group\"(ID, Parent, Name) VALUES"
                        "(1, 0, 'a'), (2, 3, 'b'), (3, 2, 'c'), (4, 1, 'd')");
        auto table = c.Open("Group");
        // The tree shows 2 and 3 (a cycle) at the top level, 4 under 1.
        const QHash<qint32, qint32> shown{{1, 0}, {2, 0}, {3, 0}, {4, newParent}};
        QCOMPARE(StoreGroupMove(*table, moved, newParent, shown), result);
        QCOMPARE(c.Groups(), groups);
        // Holds for refused moves as well as for done ones: the table is left neither in an edit
        // nor in a transaction.
        QCOMPARE(table->State(), TDataSetState::Browse);
        QVERIFY(!table->InTransaction());
    }

    // Another program holds the table: the move throws and nothing is stored.
    void storeFailureChangesNothing() {
        TCoreCatalogue c;
        c.Exec("Group", "INSERT INTO \"Group\"(ID, Parent, Name) VALUES"
                        "(1, 0, 'a'), (2, 3, 'b'), (3, 2, 'c')");
        auto table = c.Open("Group");
        QVERIFY(table->Locate(QStringLiteral("ID"), 1)); // the table reads no more rows
        // A second connection has locks of its own, so it can shut out the table opened above.
        SQLite::Database other(c.File("Group"), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        // Moving 2 under 1 breaks its cycle with 3, so it calls for two writes, 2:1 and 3:0. With
        // the lock held neither may reach the file.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 StoreGroupMove(*table, 2, 1, {{1, 0}, {2, 1}, {3, 0}}));
        // The lock has to go before the stored rows are read back.
        other.exec("ROLLBACK");
        QCOMPARE(c.Groups(), QStringList({"1:0", "2:3", "3:2"}));
        QCOMPARE(table->State(), TDataSetState::Browse);
        QVERIFY(!table->InTransaction());
    }
};

QTEST_GUILESS_MAIN(GroupMovesTest)
#include "tst_GroupMoves.moc"
