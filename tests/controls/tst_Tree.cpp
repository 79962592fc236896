// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree control: tree order, building, copying, deleting, moving, selection and its
// change event, collapsing, bold nodes and sorting.

#include "TreeFixture.h"
#include "support/Waits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

// Runs TGroupTreeView through its operations and compares the result with what each test row
// expects. Trees are written as text: BuildTree turns a shape such as "A(B C)" into nodes, and
// ShapeOf turns the nodes back into text, so one string comparison checks order and nesting
// together. A TChangeLog attached to the tree records the text of the node in each change event,
// with "-" when nothing is selected; it is attached after the selection that sets the scene, so
// that it holds only what the tested call reports. The data slots supply the rows and the slot of
// the same name without "_data" runs once per row.
class TreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. compareNodeTexts leaves the
    // C locale as the default, so without this the rows and tests after it would start under
    // another locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void treeOrder_data();
    void treeOrder();
    void invalidIndex_data();
    void invalidIndex();
    void newNodes();
    void assignItems();
    void deleteNode_data();
    void deleteNode();
    void moveNode_data();
    void moveNode();
    void moveKeepsSelectionAndExpansion();
    void selectAndChange();
    void fullCollapse_data();
    void fullCollapse();
    void boldNode();
    void sortType_data();
    void sortType();
    void sortTreeWithRoutine();
    void compareNodeTexts_data();
    void compareNodeTexts();
    void bigTree();
};

// In a shape, spaces separate siblings and brackets hold the children of the node before them.
// Tree order is depth first with a parent ahead of its children: in "A(B(C) D) E(F)" C has index
// 2, D index 3 and E index 4.
void TreeTest::treeOrder_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("order");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("flat") << "A B C"
                          << "A B C";
    QTest::newRow("nested") << "A(B(C) D) E(F)"
                            << "A B C D E F";
    QTest::newRow("deep last") << "A B(C(D(E)))"
                               << "A B C D E";
}

void TreeTest::treeOrder() {
    QFETCH(QString, shape);
    QFETCH(QString, order);
    TGroupTreeView tree;
    BuildTree(tree, shape);
    const QStringList expected = order.split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(tree.NodeCount(), expected.size());
    QStringList seen;
    for (int i = 0; i < tree.NodeCount(); ++i) {
        // NodeAt and AbsoluteIndexOf must be inverse to each other at each position, and the
        // node's own AbsoluteIndex must agree with the tree's answer.
        TTreeNode* node = tree.NodeAt(i);
        seen << node->Text();
        QCOMPARE(tree.AbsoluteIndexOf(node), i);
        QCOMPARE(node->AbsoluteIndex(), i);
    }
    QCOMPARE(seen, expected);
    // An empty tree has no first node, which TextOf writes as "-".
    QCOMPARE(TextOf(tree.FirstNode()), expected.isEmpty() ? QStringLiteral("-") : expected[0]);
    QCOMPARE(tree.AbsoluteIndexOf(nullptr), -1);
}

// Valid indexes run from 0 to the node count less one, so an empty tree has none, not even 0.
// "A(B)" has two nodes, at 0 and 1, which makes 2 the first index past the end.
void TreeTest::invalidIndex_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("index");
    QTest::newRow("empty tree") << "" << 0;
    QTest::newRow("negative") << "A(B)" << -1;
    QTest::newRow("count") << "A(B)" << 2;
    QTest::newRow("far") << "A(B)" << 1000;
}

void TreeTest::invalidIndex() {
    QFETCH(QString, shape);
    QFETCH(int, index);
    TGroupTreeView tree;
    BuildTree(tree, shape);
    try {
        tree.NodeAt(index);
        // Reached only when NodeAt returns normally. The handler below takes std::out_of_range
        // alone, so the type of the error is checked as well as its text.
        QFAIL("no error");
    } catch (const std::out_of_range& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid index"));
    }
}

// Add and AddChild with a null parent both append at the top level. AddChild with a parent appends
// behind that parent's children, so D lands next to B although C was added in between.
void TreeTest::newNodes() {
    TGroupTreeView tree;
    TTreeNode* a = tree.Add(QStringLiteral("A"));
    TTreeNode* b = tree.AddChild(a, QStringLiteral("B"));
    tree.AddChild(nullptr, QStringLiteral("C"));
    tree.AddChild(a, QStringLiteral("D"));
    tree.Add(QStringLiteral("E"));
    QCOMPARE(ShapeOf(tree), QStringLiteral("A(B D) C E"));
    QCOMPARE(b->ImageIndex, 0);
    QCOMPARE(b->SelectedIndex, 0);
    QCOMPARE(b->StateIndex, -1);
    QVERIFY(!b->Bold);
    QCOMPARE(b->Parent(), a);
    QCOMPARE(a->Parent(), nullptr);
    QVERIFY(a->HasChildren());
    QVERIFY(!b->HasChildren());
    b->SetText(QStringLiteral("B2"));
    QCOMPARE(b->Text(), QStringLiteral("B2"));
    // A new text changes neither the node's identity nor its place in the tree order.
    QCOMPARE(tree.NodeAt(1), b);
}

void TreeTest::assignItems() {
    TGroupTreeView source;
    BuildTree(source, QStringLiteral("A(B(C)) D"));
    // 254 characters and a character outside the basic plane across the 255 boundary.
    const QString longText = QString(254, u'ж') + QString::fromUtf8("😀") + QStringLiteral("x");
    TTreeNode* c = Find(source, QStringLiteral("C"));
    c->SetText(longText);
    c->ImageIndex = 3;
    c->SelectedIndex = 4;
    c->StateIndex = 77;
    source.SetNodeBold(source.FirstNode(), true);
    source.FirstNode()->setExpanded(true);
    source.Select(c);

    TGroupTreeView copy;
    // The target begins with nodes and a selection of its own, so the test also shows that
    // AssignItems drops both, and does so without a change event.
    BuildTree(copy, QStringLiteral("Old(Older)"));
    copy.Select(copy.FirstNode());
    TChangeLog changes(copy);
    copy.AssignItems(source);
    QCOMPARE(changes.Nodes, QStringList());
    QCOMPARE(copy.NodeCount(), 4);
    QCOMPARE(copy.Selected(), nullptr);
    TTreeNode* copied = copy.NodeAt(2);
    // The long text has 254 + 2 + 1 = 257 UTF-16 units, as the emoji takes a surrogate pair. A cut
    // at 255 would keep the first half of the pair and lose the second, so the copy ends before
    // the emoji, at 254.
    QCOMPARE(copied->Text(), QString(254, u'ж')); // never half a character
    QCOMPARE(copied->ImageIndex, 3);
    QCOMPARE(copied->SelectedIndex, 4);
    QCOMPARE(copied->StateIndex, 77);
    QCOMPARE(copied->Parent(), copy.NodeAt(1));
    // Images and the state index are copied, but the bold mark, its font and the expanded state
    // are not, although the source's first node has them all.
    QVERIFY(!copy.FirstNode()->Bold);
    QVERIFY(!copy.FirstNode()->data(0, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!copy.FirstNode()->isExpanded());
    QCOMPARE(copy.NodeAt(3)->Text(), QStringLiteral("D"));
    // The source is left as it was.
    QCOMPARE(source.NodeCount(), 4);
    // Only the copy is shortened; the source node keeps its full text.
    QCOMPARE(c->Text(), longText);
    QCOMPARE(source.Selected(), c);
    // Selecting in the copy reports a change again.
    copy.Select(copy.NodeAt(3));
    // The log holds D alone, so AssignItems kept its own changes silent and events work again
    // after it.
    QCOMPARE(changes.Nodes, QStringList{QStringLiteral("D")});
}

// When the deletion takes the selected node away, the selection goes to the next sibling of the
// deleted node, else to the previous one, else to the parent. An empty "selected" leaves the tree
// without a selection, and an empty "changes" means that no event may come.
void TreeTest::deleteNode_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("changes"); // nodes reported by OnChange, space separated
    QTest::newRow("other node") << "R(A B C)"
                                << "A"
                                << "C"
                                << "R(A B)"
                                << "";
    QTest::newRow("selected: next sibling") << "R(A B C)"
                                            << "B"
                                            << "B"
                                            << "R(A C)"
                                            << "C";
    QTest::newRow("selected last: previous") << "R(A B C)"
                                             << "C"
                                             << "C"
                                             << "R(A B)"
                                             << "B";
    QTest::newRow("only child: parent") << "R(A(X) B)"
                                        << "X"
                                        << "X"
                                        << "R(A B)"
                                        << "A";
    // The neighbour is looked for around the deleted node, not the selected one: Y disappears
    // together with A, so the selection goes to B, the next sibling of A.
    QTest::newRow("subtree of selected") << "R(A(X(Y)) B)"
                                         << "Y"
                                         << "A"
                                         << "R(B)"
                                         << "B";
    QTest::newRow("top level") << "R(A) S T"
                               << "S"
                               << "S"
                               << "R(A) T"
                               << "T";
    // No node is left to take the selection, and that is reported too, as one event without a
    // node.
    QTest::newRow("last node") << "R"
                               << "R"
                               << "R"
                               << ""
                               << "-";
    QTest::newRow("nothing selected") << "R(A B)"
                                      << ""
                                      << "A"
                                      << "R(B)"
                                      << "";
}

void TreeTest::deleteNode() {
    QFETCH(QString, shape);
    QFETCH(QString, selected);
    QFETCH(QString, deleted);
    QFETCH(QString, after);
    QFETCH(QString, changes);
    TGroupTreeView tree;
    BuildTree(tree, shape);
    if (!selected.isEmpty())
        tree.Select(Find(tree, selected));
    TChangeLog log(tree);
    tree.DeleteNode(Find(tree, deleted));
    QCOMPARE(ShapeOf(tree), after);
    // The whole log is compared, so a passing selection of some other node on the way to the final
    // one would fail the row.
    QCOMPARE(log.Nodes, changes.split(u' ', Qt::SkipEmptyParts));
    if (!changes.isEmpty())
        QCOMPARE(TextOf(tree.Selected()), changes.split(u' ').last());
    // The expected count comes from the shape itself: "R(A C)" split at brackets and spaces gives
    // R, A and C, so 3.
    QCOMPARE(tree.NodeCount(),
             after.split(QRegularExpression(QStringLiteral("[ ()]+")), Qt::SkipEmptyParts).size());
    tree.DeleteNode(nullptr); // nothing happens
}

// With asChild the node becomes the last child of the destination; without it, the last child of
// the destination's parent. An empty destination stands for none and puts the node at the end of
// the top level, whatever asChild says.
void TreeTest::moveNode_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("asChild");
    QTest::addColumn<QString>("after");
    QTest::newRow("child: last child") << "R(A B(C))"
                                       << "A"
                                       << "B" << true << "R(B(C A))";
    QTest::newRow("child of leaf") << "R(A B)"
                                   << "A"
                                   << "B" << true << "R(B(A))";
    // C is the destination and B its parent, so A goes under B, behind C and its subtree.
    QTest::newRow("sibling: under parent") << "R(A B(C(D)))"
                                           << "A"
                                           << "C" << false << "R(B(C(D) A))";
    // R has no parent, so A becomes a top-level node. It goes to the end, behind S, not directly
    // behind R.
    QTest::newRow("sibling of top level") << "R(A(B)) S"
                                          << "A"
                                          << "R" << false << "R S A(B)";
    QTest::newRow("nil: top level") << "R(A(B) C)"
                                    << "A"
                                    << "" << true << "R(C) A(B)";
    QTest::newRow("nil as sibling") << "R(A C)"
                                    << "A"
                                    << "" << false << "R(C) A";
    // The destination lies inside the subtree being moved. Attaching A there would make it its own
    // ancestor, so the tree has to stay as it was.
    QTest::newRow("into own child") << "R(A(B(C)))"
                                    << "A"
                                    << "B" << true << "R(A(B(C)))";
    // The same holds for a sibling move: the new parent would be B, which is itself inside A.
    QTest::newRow("into own grandchild") << "R(A(B(C)))"
                                         << "A"
                                         << "C" << false << "R(A(B(C)))";
    QTest::newRow("subtree keeps order") << "R(A(B C(D)) E)"
                                         << "A"
                                         << "E" << true << "R(E(A(B C(D))))";
    QTest::newRow("top level down") << "R(X) S T"
                                    << "R"
                                    << "T" << true << "S T(R(X))";
}

void TreeTest::moveNode() {
    QFETCH(QString, shape);
    QFETCH(QString, node);
    QFETCH(QString, destination);
    QFETCH(bool, asChild);
    QFETCH(QString, after);
    TGroupTreeView tree;
    BuildTree(tree, shape);
    TChangeLog log(tree);
    tree.MoveNode(Find(tree, node), Find(tree, destination),
                  asChild ? TNodeAttachMode::naAddChild : TNodeAttachMode::naAdd);
    QCOMPARE(ShapeOf(tree), after);
    // Nothing is selected here, so a move has no change to report.
    QCOMPARE(log.Nodes, QStringList());
    // Tree order follows the move.
    for (int i = 0; i < tree.NodeCount(); ++i)
        QCOMPARE(tree.NodeAt(i)->AbsoluteIndex(), i);
    // Rows whose shape stays the same are the refused moves, which need not expand anything. After
    // a real move the new parent must be open so that the moved node can be seen; a node at the
    // top level has no parent to check.
    if (after != shape)
        if (TTreeNode* parent = Find(tree, node)->Parent())
            QVERIFY(parent->isExpanded());
}

// Checks that a move carries along what the user sees: the selected node and the expanded state of
// the whole moved subtree, not just of its top node.
void TreeTest::moveKeepsSelectionAndExpansion() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A(B(C)) D)"));
    TTreeNode* a = Find(tree, QStringLiteral("A"));
    TTreeNode* b = Find(tree, QStringLiteral("B"));
    TTreeNode* d = Find(tree, QStringLiteral("D"));
    tree.Select(Find(tree, QStringLiteral("C"))); // expands R, A and B
    // Puts the selection on the node about to be moved; the nodes that selecting C opened stay
    // open.
    tree.Select(a);
    TChangeLog log(tree);
    tree.MoveNode(a, d, TNodeAttachMode::naAddChild);
    QCOMPARE(tree.Selected(), a);
    QVERIFY(a->isSelected());
    QVERIFY(d->isExpanded());
    QVERIFY(a->isExpanded());
    QVERIFY(b->isExpanded());
    // A node elsewhere keeps its selection too, and the next real change is reported once.
    tree.Select(b);
    // B is inside D by now, through A, so this time the selected node lies deep in the moved
    // subtree instead of being its top.
    tree.MoveNode(d, nullptr, TNodeAttachMode::naAdd);
    QCOMPARE(tree.Selected(), b);
    tree.Select(d);
    // Only the two Select calls made after the log was attached show up; neither move adds an
    // entry.
    QCOMPARE(log.Nodes, (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
}

// Follows one log through a series of selections, so each count below includes the events before
// it.
void TreeTest::selectAndChange() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A(B)) S"));
    TChangeLog log(tree);
    TTreeNode* b = Find(tree, QStringLiteral("B"));
    tree.Select(b);
    QCOMPARE(log.Nodes, QStringList{QStringLiteral("B")}); // before Select returned
    QCOMPARE(tree.Selected(), b);
    // Selecting B opens its ancestors R and A, as B would otherwise stay out of sight.
    QVERIFY(tree.FirstNode()->isExpanded());
    QVERIFY(b->Parent()->isExpanded());
    tree.Select(b); // already selected: no event
    QCOMPARE(log.Nodes.size(), 1);
    tree.hide();
    tree.Select(Find(tree, QStringLiteral("S")));
    // A hidden tree reports the change just as well.
    QCOMPARE(log.Nodes.last(), QStringLiteral("S"));
    tree.show();
    tree.Select(nullptr);
    QCOMPARE(tree.Selected(), nullptr);
    QCOMPARE(log.Nodes.last(), QStringLiteral("-"));
    // The three entries are B, S and "-"; selecting B a second time added none.
    QCOMPARE(log.Nodes.size(), 3);
    // A selected node destroyed without DeleteNode: whatever is selected after it is
    // reported once, and a new node at its place is a new selection.
    tree.Select(b);
    // Deletes the node behind the tree's back. The log then has five entries: the three from
    // before, B selected again, and whichever node, or none, is selected after the deletion.
    delete b;
    QCOMPARE(log.Nodes.mid(3), (QStringList{"B", TextOf(tree.Selected())}));
    // The new node goes under A, where the old B was. It may even be given the address of the
    // deleted node, so a remembered pointer to that one must not make this selection look
    // unchanged.
    tree.Select(tree.AddChild(tree.FirstNode()->Child(0), QStringLiteral("B")));
    QCOMPARE(log.Nodes.size(), 6);
    QCOMPARE(log.Nodes.last(), QStringLiteral("B"));
}

// Collapsing hides all but the top level. A selected node that would be hidden hands the selection
// to its top-level ancestor, so T leads to S and not to R, and a node that is already at the top
// keeps it without an event.
void TreeTest::fullCollapse_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("changes");
    QTest::newRow("deep node") << "C"
                               << "R"
                               << "R";
    QTest::newRow("child of top level") << "A"
                                        << "R"
                                        << "R";
    QTest::newRow("other tree") << "T"
                                << "S"
                                << "S";
    QTest::newRow("top level stays") << "R"
                                     << "R"
                                     << "";
}

void TreeTest::fullCollapse() {
    QFETCH(QString, selected);
    QFETCH(QString, after);
    QFETCH(QString, changes);
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A(B(C))) S(T)"));
    // Opens everything first so that the collapse has work to do at each depth; nodes without
    // children are left out of the check.
    tree.FullExpand();
    for (int i = 0; i < tree.NodeCount(); ++i)
        if (tree.NodeAt(i)->HasChildren())
            QVERIFY(tree.NodeAt(i)->isExpanded());
    tree.Select(Find(tree, selected));
    TChangeLog log(tree);
    tree.FullCollapse();
    for (int i = 0; i < tree.NodeCount(); ++i)
        QVERIFY(!tree.NodeAt(i)->isExpanded());
    QCOMPARE(TextOf(tree.Selected()), after);
    // C is three levels down, yet the jump to R gives a single event, with no stops at B or A.
    QCOMPARE(log.Nodes, changes.split(u' ', Qt::SkipEmptyParts));
}

void TreeTest::boldNode() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A) S"));
    TTreeNode* r = tree.FirstNode();
    // The selection and the expanded state are set only so that the end of the test can show them
    // untouched by the two changes of the bold mark.
    tree.Select(r);
    r->setExpanded(true);
    tree.SetNodeBold(nullptr, true); // nothing happens
    tree.SetNodeBold(r, true);
    QVERIFY(r->Bold);
    // The mark is held twice, as the Bold flag and as the font the node is drawn with, and both
    // must change together.
    QVERIFY(r->data(0, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!Find(tree, QStringLiteral("S"))->data(0, Qt::FontRole).value<QFont>().bold());
    tree.SetNodeBold(r, false);
    QVERIFY(!r->Bold);
    QVERIFY(!r->data(0, Qt::FontRole).value<QFont>().bold());
    // Only the flag changes.
    QCOMPARE(tree.Selected(), r);
    QVERIFY(r->isExpanded());
    QCOMPARE(r->Text(), QStringLiteral("R"));
}

// Sorting reaches each level and ignores case when letters differ: "a B d", where plain character
// codes would put B first. stData without a handler has nothing to compare by and leaves the order
// alone.
void TreeTest::sortType_data() {
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("withOnCompare");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("after");
    // This must be the same shape that sortType builds, since the rows that expect no sorting
    // compare against it.
    const QString shape = QStringLiteral("d(b a c) B(z y) a");
    QTest::newRow("text") << true << false << int(stText) << "a B(y z) d(a b c)";
    QTest::newRow("both") << true << false << int(stBoth) << "a B(y z) d(a b c)";
    QTest::newRow("data without handler") << true << false << int(stData) << shape;
    // With a handler the children follow it (here: reverse text), the top level the texts.
    QTest::newRow("data with handler") << true << true << int(stData) << "a B(z y) d(c b a)";
    // Without a window the value is only stored: the order stays as built, while SortType still
    // returns the new value.
    QTest::newRow("window not created") << false << false << int(stText) << shape;
    QTest::newRow("none") << true << false << int(stNone) << shape;
}

void TreeTest::sortType() {
    QFETCH(bool, created);
    QFETCH(bool, withOnCompare);
    QFETCH(int, value);
    QFETCH(QString, after);
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("d(b a c) B(z y) a"));
    // Negating the text comparison gives an order that cannot be mistaken for the normal one: the
    // children of d come out as "c b a".
    if (withOnCompare)
        tree.OnCompare = [](TTreeNode* a, TTreeNode* b) {
            return -TGroupTreeView::CompareNodeTexts(a, b, 0);
        };
    // Asking for winId makes Qt create the native window without showing the tree.
    if (created)
        tree.winId();
    QCOMPARE(tree.SortType(), stNone);
    tree.Select(Find(tree, QStringLiteral("y")));
    TChangeLog log(tree);
    tree.SetSortType(TSortType(value));
    QCOMPARE(tree.SortType(), TSortType(value));
    QCOMPARE(ShapeOf(tree), after);
    // Sorting moves nodes around but keeps y selected, and nobody is told of a change.
    QCOMPARE(log.Nodes, QStringList());
    QCOMPARE(TextOf(tree.Selected()), QStringLiteral("y"));
    // Nodes added later stay where they are put, also when the same value is set again and
    // when the window appears later.
    tree.Add(QStringLiteral("A"));
    tree.SetSortType(TSortType(value));
    // In the row without a window this is where the window comes into being, and the stored sort
    // type must not be applied late. Waiting for exposure makes sure that showing has finished
    // before the shape is read.
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree, TestWaitMs));
    QCOMPARE(ShapeOf(tree), after + QStringLiteral(" A"));
}

// SortTree and SortTreeByText return false and leave the order alone until the tree has a window,
// then sort each level and return true.
void TreeTest::sortTreeWithRoutine() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("b(y x) a(q p)"));
    int calls = 0;
    TGroupTreeView::TCompare none = nullptr;
    QVERIFY(!tree.SortTree(none, 0)); // no window yet
    QVERIFY(!tree.SortTreeByText());
    QCOMPARE(ShapeOf(tree), QStringLiteral("b(y x) a(q p)"));
    tree.winId();
    // The routine below captures nothing, so that it can be passed as a plain function pointer. It
    // reaches the local count through this static pointer, which needs no capture.
    static int* counter = nullptr;
    counter = &calls;
    // A routine that orders by the reverse of the text and counts its calls with the data.
    auto reverse = [](TTreeNode* a, TTreeNode* b, qintptr data) {
        *counter += int(data);
        return -QString::compare(a->Text(), b->Text());
    };
    QVERIFY(tree.SortTree(reverse, 1));
    // Reverse order is the order the tree was built in, so the shape alone would not show that
    // anything was sorted. The count shows it: each call adds the data value, 1.
    QCOMPARE(ShapeOf(tree), QStringLiteral("b(y x) a(q p)"));
    QVERIFY(calls > 0);
    QVERIFY(tree.SortTreeByText());
    QCOMPARE(ShapeOf(tree), QStringLiteral("a(p q) b(x y)"));
    QCOMPARE(tree.NodeAt(1)->Text(), QStringLiteral("p")); // tree order follows the sort
}

// The sign is -1 when the first text sorts before the second. Letters decide first and case only
// breaks a tie, with lower case ahead.
void TreeTest::compareNodeTexts_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("sign");
    QTest::newRow("equal") << "Дом"
                           << "Дом" << 0;
    // Character codes would give the opposite answer, as capital Cyrillic letters have the lower
    // codes.
    QTest::newRow("lower case first") << "дом"
                                      << "Дом" << -1;
    // Without regard to case the first text is the beginning of the second, so the shorter one
    // leads despite its capital letter.
    QTest::newRow("case after letter") << "Дом"
                                       << "дома" << -1;
    QTest::newRow("russian alphabet") << "Ёж"
                                      << "Жук" << -1;
    QTest::newRow("ё after е") << "ель"
                               << "ёль" << -1;
    QTest::newRow("latin lower first") << "apple"
                                       << "Apple" << -1;
    // By character code Z comes before a; here the alphabet decides and Zeta goes last.
    QTest::newRow("latin") << "Zeta"
                           << "alpha" << 1;
    QTest::newRow("digits first") << "10"
                                  << "a" << -1;
}

void TreeTest::compareNodeTexts() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, sign);
    TTreeNode a, b;
    a.SetText(first);
    b.SetText(second);
    // The result is compared exactly, so it must be -1, 0 or 1 and not just any number of the
    // right sign. The nodes belong to no tree, so the comparison has only the nodes themselves to
    // work from.
    QCOMPARE(TGroupTreeView::CompareNodeTexts(&a, &b, 0), sign);
    // Swapping the arguments must flip the sign, or a sort would depend on the order in which it
    // happens to ask.
    QCOMPARE(TGroupTreeView::CompareNodeTexts(&b, &a, 0), -sign);
    // Without a locale of its own the program still sorts as a Russian desktop does.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(TGroupTreeView::CompareNodeTexts(&a, &b, 0), sign);
}

void TreeTest::bigTree() {
    // 20,000 groups in a mix of long sibling lists and deep chains.
    TGroupTreeView tree;
    tree.hide();
    TTreeNode* root = tree.Add(QStringLiteral("Все документы"));
    QList<TTreeNode*> nodes{root};
    for (int i = 1; i < 20000; ++i) {
        // Every third node goes under the one made just before it. For the others (i * 37 + 11) %
        // i equals 11 % i, so from i = 13 on they all go under nodes[11], which gives the long
        // sibling list. The index is below i in either case, so the parent already exists.
        TTreeNode* parent = i % 3 == 0 ? nodes[i - 1] : nodes[(i * 37 + 11) % i];
        nodes << tree.AddChild(parent, QString::number(i));
    }
    QCOMPARE(tree.NodeCount(), 20000);
    // A step of 997 samples 21 positions from 0 to 19940, spread over the whole tree.
    for (int i = 0; i < tree.NodeCount(); i += 997)
        QCOMPARE(tree.AbsoluteIndexOf(tree.NodeAt(i)), i);
    // The order is right again after a change of structure.
    TTreeNode* last = tree.NodeAt(19999);
    // Moves the node that is last in tree order to the end of the root's children. This changes
    // its parent but not its place, so index 19999 must still lead to it once the order is worked
    // out anew.
    tree.MoveNode(last, root, TNodeAttachMode::naAddChild);
    QCOMPARE(tree.NodeAt(19999), last);
    tree.MoveNode(last, nullptr, TNodeAttachMode::naAddChild);
    QCOMPARE(tree.AbsoluteIndexOf(last), 19999);
    // The subtree of nodes[1] consists of nodes 1 to 10: for example 2, 5 and 10 hang under it
    // directly and 3 under 2. The indexes behind it move down by ten, and the last node must be
    // found at the new end.
    tree.DeleteNode(nodes[1]);
    QVERIFY(tree.NodeCount() < 20000);
    QCOMPARE(tree.NodeAt(tree.NodeCount() - 1), last);
}

// Supplies main with the application object that widgets need and runs the private slots of the
// class.
QTEST_MAIN(TreeTest)
#include "tst_Tree.moc"
