// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree built from real group tables, and the selection that filters the shortcut list.

#include "catalog/store/Table.h"
#include "controls/StatusBar.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "tree/Move.h"
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

namespace {

// The ID of the table's current row.
int CurrentId(const TTable* table) {
    return table->FieldByName("ID").AsInteger();
}

QSet<QString> CaptionSet(const TTestWindow& t) {
    const QStringList list = t.Captions();
    return QSet<QString>(list.begin(), list.end());
}

// "id:name" for each node, children in parentheses, siblings separated by commas.
QString Shape(TTreeNode* node) {
    QString out = QString::number(node->StateIndex) + QLatin1Char(':') + node->Text();
    if (node->HasChildren()) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << Shape(node->Child(i));
        out += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out;
}

// The groups below the root at the top level.
QString GroupShape(TGroupTreeView* tree) {
    QStringList top;
    for (int i = 1; i < tree->topLevelItemCount(); ++i)
        top << Shape(static_cast<TTreeNode*>(tree->topLevelItem(i)));
    return top.join(QLatin1Char(','));
}

} // namespace

class TTreeLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsShape_data();
    void loadsShape();
    void rootAloneListsAll();
    void selectionFilters_data();
    void selectionFilters();
    void hiddenTreeIgnoresSelection();
    void collapseFollowsTopLevelAncestor();
    void expandKeepsSelectionAndList_data();
    void expandKeepsSelectionAndList();
    void deepChain();
    void narrowPaneClipsButtons_data();
    void narrowPaneClipsButtons();
};

void TTreeLoadTest::loadsShape_data() {
    // Rows in ID order (IDs 1, 2, ...) as "Parent:Name"; the expected groups below the root.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("shape");
    QTest::newRow("in order") << "0:A,1:B,2:C"
                              << "1:A(2:B(3:C))";
    QTest::newRow("parent after child") << "2:A,0:B"
                                        << "2:B(1:A)";
    QTest::newRow("reversed chain") << "2:A,3:B,4:C,0:D"
                                    << "4:D(3:C(2:B(1:A)))";
    QTest::newRow("children in row order under a later parent") << "3:c,3:a,0:P"
                                                                << "3:P(1:c,2:a)";
    QTest::newRow("orphan at top level, its child under it") << "99:A,0:B,1:C"
                                                             << "1:A(3:C),2:B";
    QTest::newRow("self-parent") << "1:A,0:B,1:C"
                                 << "1:A(3:C),2:B";
    QTest::newRow("two-cycle") << "2:A,1:B,0:C"
                               << "1:A,2:B,3:C";
    QTest::newRow("three-cycle with a tail") << "3:A,1:B,2:C,3:D"
                                             << "1:A,2:B,3:C(4:D)";
    QTest::newRow("group hanging on a cycle member") << "0:Top,3:X,2:Y,2:Z"
                                                     << "1:Top,2:X(4:Z),3:Y";
    QTest::newRow("duplicate names") << "0:X,0:X,1:X"
                                     << "1:X(3:X),2:X";
}

void TTreeLoadTest::loadsShape() {
    QFETCH(QString, rows);
    QFETCH(QString, shape);
    TTestWindow t;
    QVector<int> parents;
    for (const QString& row : rows.split(QLatin1Char(','))) {
        const int colon = int(row.indexOf(QLatin1Char(':')));
        parents << row.left(colon).toInt();
        t.Catalogue.AddGroup(parents.last(), row.mid(colon + 1));
    }
    TfmMain& w = t.Open();
    TGroupTreeView* tree = ChildOf<TGroupTreeView>(w, "TreeView");

    QCOMPARE(GroupShape(tree), shape);
    TTreeNode* root = tree->FirstNode();
    QCOMPARE(root->StateIndex, -1);
    QCOMPARE(root->Text(), QStringLiteral("Все документы"));
    QVERIFY(root->Bold);
    QCOMPARE(tree->Selected(), root);
    QVERIFY(!tree->isHidden());
    for (int i = 1; i < tree->NodeCount(); ++i) {
        QCOMPARE(tree->NodeAt(i)->ImageIndex, 0);
        QCOMPARE(tree->NodeAt(i)->SelectedIndex, 1);
    }

    // Loading never rewrites a stored parent.
    const auto stored = t.Catalogue.Groups();
    QCOMPARE(int(stored.size()), int(parents.size()));
    for (size_t i = 0; i < stored.size(); ++i)
        QCOMPARE(stored[i].Parent, parents[int(i)]);

    // A second load builds the same tree, not a doubled one.
    w.LoadGroupTree();
    QCOMPARE(GroupShape(tree), shape);
    QCOMPARE(tree->Selected(), tree->FirstNode());
}

void TTreeLoadTest::rootAloneListsAll() {
    TTestWindow t;
    t.Catalogue.AddDoc(-1, "one");
    t.Catalogue.AddDoc(7, "two");
    TfmMain& w = t.Open();
    QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->NodeCount(), 1);
    QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->Selected(),
             ChildOf<TGroupTreeView>(w, "TreeView")->FirstNode());
    QVERIFY(!w.DocTable()->Filtered());
    QCOMPARE(CaptionSet(t), (QSet<QString>{"one", "two"}));
}

// Groups: 1 A, 2 B (under A), 3 C. Shortcuts in A, in B, in C, filed under the root alone (-1)
// and in a group that does not exist (99).
static void FillFilterCatalogue(TTestCatalogue& c) {
    c.AddGroup(0, "A");
    c.AddGroup(1, "B");
    c.AddGroup(0, "C");
    c.AddDoc(1, "inA");
    c.AddDoc(2, "inB");
    c.AddDoc(3, "inC");
    c.AddDoc(-1, "rootOnly");
    c.AddDoc(99, "dangling");
}

void TTreeLoadTest::selectionFilters_data() {
    QTest::addColumn<QList<int>>("path"); // node IDs selected one after another
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("groupRow"); // the group table's current row at the end
    const QStringList all{"inA", "inB", "inC", "rootOnly", "dangling"};
    QTest::newRow("group lists its own, not its subgroup's")
        << QList<int>{1} << QStringList{"inA"} << 1;
    QTest::newRow("subgroup") << QList<int>{2} << QStringList{"inB"} << 2;
    QTest::newRow("group to group") << QList<int>{3, 1} << QStringList{"inA"} << 1;
    QTest::newRow("back to root lists all, group row kept") << QList<int>{3, -1} << all << 3;
}

void TTreeLoadTest::selectionFilters() {
    QFETCH(QList<int>, path);
    QFETCH(QStringList, listed);
    QFETCH(int, groupRow);
    TTestWindow t;
    FillFilterCatalogue(t.Catalogue);
    TfmMain& w = t.Open();
    QVERIFY(TriggerAction(w, "actionExpandGroups"));
    for (int id : path)
        t.SelectGroup(id);

    QCOMPARE(CaptionSet(t), QSet<QString>(listed.begin(), listed.end()));
    QCOMPARE(CurrentId(w.GroupTable()), groupRow);
    const int last = path.last();
    QCOMPARE(w.DocTable()->Filtered(), last != -1);
    if (last != -1)
        QCOMPARE(w.DocTable()->Filter(), QStringLiteral("GroupID = ") + QString::number(last));
}

void TTreeLoadTest::hiddenTreeIgnoresSelection() {
    TTestWindow t;
    FillFilterCatalogue(t.Catalogue);
    TfmMain& w = t.Open();
    t.SelectGroup(3);
    QCOMPARE(t.Captions(), QStringList{"inC"});

    ChildOf<TGroupTreeView>(w, "TreeView")->hide();
    t.SelectGroup(1);
    QCOMPARE(t.Captions(), QStringList{"inC"});
    QCOMPARE(w.DocTable()->Filter(), QStringLiteral("GroupID = 3"));
    QCOMPARE(CurrentId(w.GroupTable()), 3);
}

void TTreeLoadTest::collapseFollowsTopLevelAncestor() {
    TTestWindow t;
    t.Catalogue.AddGroup(0, "A");
    t.Catalogue.AddGroup(1, "B");
    t.Catalogue.AddGroup(2, "E");
    t.Catalogue.AddDoc(1, "inA");
    t.Catalogue.AddDoc(3, "inE");
    TfmMain& w = t.Open();
    QVERIFY(TriggerAction(w, "actionExpandGroups"));
    t.SelectGroup(3);
    QCOMPARE(t.Captions(), QStringList{"inE"});

    QVERIFY(TriggerAction(w, "actionCollapseGroups"));
    QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->Selected(), t.NodeById(1));
    QVERIFY(!t.NodeById(1)->isExpanded());
    QVERIFY(!ChildOf<TGroupTreeView>(w, "TreeView")->isHidden());
    QCOMPARE(t.Captions(), QStringList{"inA"});
    QCOMPARE(w.DocTable()->Filter(), QStringLiteral("GroupID = 1"));
    QCOMPARE(CurrentId(w.GroupTable()), 1);
}

void TTreeLoadTest::expandKeepsSelectionAndList_data() {
    QTest::addColumn<bool>("collapse");
    QTest::addColumn<int>("group"); // 0: the root
    QTest::newRow("expand") << false << 3;
    QTest::newRow("collapse, root selected") << true << 0;
    QTest::newRow("collapse, top-level group selected") << true << 3;
}

void TTreeLoadTest::expandKeepsSelectionAndList() {
    QFETCH(bool, collapse);
    QFETCH(int, group);
    TTestWindow t;
    t.Catalogue.AddGroup(0, "A");
    t.Catalogue.AddGroup(1, "B");
    t.Catalogue.AddGroup(0, "C");
    t.Catalogue.AddDoc(3, "inC");
    TfmMain& w = t.Open();
    if (group != 0)
        t.SelectGroup(group);
    ChildOf<TShortcutListView>(w, "ListView")->Item(0)->SetSelected(true);
    TListItem* item = ChildOf<TShortcutListView>(w, "ListView")->Item(0);
    TTreeNode* selected = ChildOf<TGroupTreeView>(w, "TreeView")->Selected();

    if (collapse) {
        QVERIFY(TriggerAction(w, "actionExpandGroups"));
        QVERIFY(TriggerAction(w, "actionCollapseGroups"));
        QVERIFY(!t.NodeById(1)->isExpanded());
    } else {
        QVERIFY(TriggerAction(w, "actionExpandGroups"));
        QVERIFY(t.NodeById(1)->isExpanded());
    }
    QVERIFY(!ChildOf<TGroupTreeView>(w, "TreeView")->isHidden());
    QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->Selected(), selected);
    // Not refilled: the same item, still selected.
    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Item(0), item);
    QVERIFY(item->Selected());
}

// A chain of 100,000 groups, each the only child of the one before: it loads, expands (as far
// as the depth limit, told on the status bar), opens in the move dialog and is freed without
// running out of stack.
void TTreeLoadTest::deepChain() {
    constexpr int Depth = 100000;
    TTestWindow t;
    {
        SQLite::Database db(t.Catalogue.File("Group.db"), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement st(db, "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(?, ?, ?)");
        for (int id = 1; id <= Depth; ++id) {
            st.bind(1, id);
            st.bind(2, id - 1);
            st.bind(3, "g" + std::to_string(id));
            st.exec();
            st.reset();
        }
        tx.commit();
    }
    t.Catalogue.AddDoc(Depth, "deepest");
    TfmMain& w = t.Open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, TestWaitMs));
    TGroupTreeView* tree = ChildOf<TGroupTreeView>(w, "TreeView");
    QCOMPARE(tree->NodeCount(), Depth + 1);

    QVERIFY(TriggerAction(w, "actionExpandGroups"));
    QCoreApplication::processEvents();
    tree->viewport()->repaint();
    constexpr int Limit = TGroupTreeView::MaxExpandDepth;
    // Group N lies N - 1 levels below the top level.
    QVERIFY(t.NodeById(Limit)->isExpanded());
    QVERIFY(!t.NodeById(Limit + 1)->isExpanded());
    QCOMPARE(ChildOf<TStatusBar>(w, "StatusBar")->Panel(0).Text,
             QStringLiteral("Группы глубже %1 уровней не раскрываются").arg(Limit));
    // The user's own expansion of the node at the limit is refused the same way.
    t.NodeById(Limit + 1)->setExpanded(true);
    QVERIFY(!t.NodeById(Limit + 1)->isExpanded());

    // The deepest group can still be selected: its list is shown, its row stays folded away.
    t.SelectGroup(Depth);
    QCoreApplication::processEvents();
    tree->viewport()->repaint();
    QCOMPARE(t.Captions(), QStringList{"deepest"});
    QVERIFY(!t.NodeById(Depth - 1)->isExpanded());

    // The move dialog's copy of the tree is limited the same way.
    int nodes = -1;
    bool pastLimitExpanded = true;
    {
        TModalAnswer answer([&](TfmMove* d) {
            QCoreApplication::processEvents();
            d->FGroupTree->viewport()->repaint();
            nodes = d->FGroupTree->NodeCount();
            pastLimitExpanded = d->FGroupTree->NodeAt(Limit + 1)->isExpanded();
            d->reject();
        });
        QVERIFY(TriggerAction(w, "actionMoveGroup"));
        QVERIFY(answer.Answered());
    }
    QCOMPARE(nodes, Depth + 1);
    QVERIFY(!pastLimitExpanded);

    QVERIFY(TriggerAction(w, "actionCollapseGroups"));
    QCoreApplication::processEvents();
    QCOMPARE(tree->Selected(), t.NodeById(1));
    // A second load drops the old chain before it builds the new one.
    w.LoadGroupTree();
    QCOMPARE(tree->NodeCount(), Depth + 1);
    t.Window.reset();
}

// However narrow a pane gets, the buttons under its caption keep their size and their order;
// what does not fit is cut off at the pane's edge.
void TTreeLoadTest::narrowPaneClipsButtons_data() {
    QTest::addColumn<int>("treeWidth");
    QTest::newRow("tree pane narrower than its buttons") << 60;
    QTest::newRow("tree pane as wide as two buttons") << 52;
    QTest::newRow("window narrower than both rows") << 0;
}

void TTreeLoadTest::narrowPaneClipsButtons() {
    QFETCH(int, treeWidth);
    TTestWindow t;
    TfmMain& w = t.Open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, TestWaitMs));
    if (treeWidth > 0) {
        ChildOf<QSplitter>(w, "Splitter1")
            ->setSizes({treeWidth, ChildOf<QSplitter>(w, "Splitter1")->width() - treeWidth});
    } else {
        w.setMinimumWidth(0);
        w.resize(200, w.height());
    }
    QCoreApplication::processEvents();
    for (const QList<QToolButton*>& row :
         {QList<QToolButton*>{
              ChildOf<QToolButton>(w, "sbFolderZoomIn"), ChildOf<QToolButton>(w, "sbFolderZoomOut"),
              ChildOf<QToolButton>(w, "sbFolderAdd"), ChildOf<QToolButton>(w, "sbFolderDel"),
              ChildOf<QToolButton>(w, "sbFolderEdit"), ChildOf<QToolButton>(w, "sbFolderMove")},
          QList<QToolButton*>{
              ChildOf<QToolButton>(w, "sbDocAdd"), ChildOf<QToolButton>(w, "sbDocDel"),
              ChildOf<QToolButton>(w, "sbDocEdit"), ChildOf<QToolButton>(w, "sbDocMove"),
              ChildOf<QToolButton>(w, "sbCompShow1"), ChildOf<QToolButton>(w, "sbCompShow2"),
              ChildOf<QToolButton>(w, "sbCompShow3"), ChildOf<QToolButton>(w, "sbCompShow4")}}) {
        int right = INT_MIN;
        for (QToolButton* b : row) {
            QCOMPARE(b->size(), QSize(25, 25));
            const QRect at(b->mapTo(&w, QPoint(0, 0)), b->size());
            QVERIFY2(at.left() >= right, qPrintable(b->objectName() + " overlaps its neighbour"));
            right = at.right() + 1;
        }
    }
    // The tree row is wider than the pane: its end is cut off by the pane, not drawn beside it.
    const QRect pane(ChildOf<QWidget>(w, "pTree")->mapTo(&w, QPoint(0, 0)),
                     ChildOf<QWidget>(w, "pTree")->size());
    const QWidget* area = ChildOf<QToolButton>(w, "sbFolderMove")->parentWidget()->parentWidget();
    const QRect shown(area->mapTo(&w, QPoint(0, 0)), area->size());
    QVERIFY(pane.contains(shown));
}

QTEST_MAIN(TTreeLoadTest)
#include "tst_TreeLoad.moc"
