// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree control at points of a laid-out tree: hit tests, drops from this program and
// from outside it, and the drag a press and a move start.

#include "TreeFixture.h"
#include "controls/DragSource.h"
#include "controls/ImageList.h"
#include "controls/ListView.h"
#include "support/Waits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// Puts a shown TGroupTreeView through synthetic pointer and drag input and compares what it
// reports. The tests build a small tree from a text such as "R(A B)", show it and wait until it is
// exposed, because the points they use come from the geometry of laid-out rows. Drag events are
// made by hand and sent straight to the viewport; lambdas connected to the tree's signals steer
// its answers through captured locals and record the calls for later comparison. The hit test
// takes its cases from a data table.
QIcon Swatch(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

// Qt Test runs the private slots in order of declaration, except that hitTest_data is called to
// fill the table for hitTest and is no test itself.
class TreeDragTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hitTest_data();
    void hitTest();
    void dragFromProgram();
    void dropFromOutside();
    void dragStartSelects();
};

// "node" is the text of the row a point is measured from, empty where the point depends on the
// viewport alone. "where" must be a key that hitTest knows, since an unknown one leaves the point
// at (0, 0). "nodeAt" is "-" where no node is expected.
void TreeDragTest::hitTest_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("where");
    // The values below are cast to uint because Qt Test requires each value to have exactly the
    // type of its column.
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QString>("nodeAt");
    QTest::newRow("indent of a child") << "A"
                                       << "indent" << uint(htOnIndent) << "A";
    QTest::newRow("button") << "R"
                            << "button" << uint(htOnButton) << "R";
    // Same place as the button of R, but A has no children and so no button: the flag must be the
    // indent.
    QTest::newRow("branch area of a leaf") << "A"
                                           << "button" << uint(htOnIndent) << "A";
    QTest::newRow("icon") << "A"
                          << "icon" << uint(htOnIcon | htOnItem) << "A";
    QTest::newRow("label") << "A"
                           << "label" << uint(htOnLabel | htOnItem) << "A";
    // The point lies at the full width of the bold text, so a label measured with the regular font
    // could end before it.
    QTest::newRow("bold label") << "R"
                                << "label end" << uint(htOnLabel | htOnItem) << "R";
    // Beside the text the flags no longer include htOnItem, yet GetNodeAt still finds the node, as
    // it goes by the whole row.
    QTest::newRow("right of text") << "A"
                                   << "right" << uint(htOnRight) << "A";
    QTest::newRow("below last row") << ""
                                    << "nowhere" << uint(htNowhere) << "-";
    QTest::newRow("above") << ""
                           << "above" << uint(htAbove) << "-";
    QTest::newRow("below") << ""
                           << "below" << uint(htBelow) << "-";
    QTest::newRow("left") << ""
                          << "left" << uint(htToLeft) << "-";
    QTest::newRow("right") << ""
                           << "toright" << uint(htToRight) << "-";
    // Outside a corner both directions are reported together.
    QTest::newRow("above left") << ""
                                << "above left" << uint(htAbove | htToLeft) << "-";
}

void TreeDragTest::hitTest() {
    QFETCH(QString, node);
    QFETCH(QString, where);
    QFETCH(uint, flags);
    QFETCH(QString, nodeAt);
    TImageList images;
    images.Add(Swatch(Qt::red));
    TGroupTreeView tree;
    // The tree is given a pointer to the list, which is declared first and therefore destroyed
    // after the tree.
    tree.SetImages(&images);
    BuildTree(tree, QStringLiteral("Root(Alpha Beta)"));
    // Find looks nodes up by their text, so from here on the rows answer to R and A, the names in
    // the data table.
    tree.FirstNode()->SetText(QStringLiteral("R"));
    tree.SetNodeBold(tree.FirstNode(), true);
    Find(tree, QStringLiteral("Alpha"))->SetText(QStringLiteral("A"));
    tree.resize(300, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree, TestWaitMs));
    tree.FullExpand();
    // Lets pending layout work finish after expanding, before any row rectangle is read.
    QApplication::processEvents();

    TTreeNode* target = Find(tree, node);
    // The rectangle starts right of the node's branch column. With an indentation of 20 and a left
    // edge of 40, the button point is at x = 30, inside the column from 20 to 39, and the indent
    // point at x = 17, in the column of the parent.
    const QRect rect = target ? tree.visualItemRect(target) : QRect();
    const QSize area = tree.viewport()->size();
    const int cy = rect.center().y();
    QPoint p;
    if (where == "indent")
        p = QPoint(rect.left() - tree.indentation() - 3, cy);
    else if (where == "button")
        p = QPoint(rect.left() - tree.indentation() / 2, cy);
    else if (where == "icon")
        p = QPoint(rect.left() + 2 + images.Size().width() / 2, cy);
    else if (where == "label" || where == "label end") {
        // Label cases need a node, because target is dereferenced here.
        QFont f = tree.font();
        f.setBold(target->Bold);
        // The end of the text, found by the width of the text at its font.
        const int textWidth = QFontMetrics(f).horizontalAdvance(target->Text());
        // With images 16 pixels wide, the text is taken to start 20 pixels from the left edge of
        // the row and the icon's middle to be at 10.
        const int x0 = rect.left() + images.Size().width() + 4;
        p = QPoint(where == "label" ? x0 + textWidth / 2 : x0 + textWidth, cy);
    } else if (where == "right")
        p = QPoint(rect.left() + 150, cy);
    else if (where == "nowhere")
        p = QPoint(20, area.height() - 5);
    else if (where == "above")
        p = QPoint(20, -3);
    else if (where == "below")
        p = QPoint(20, area.height() + 3);
    else if (where == "left")
        p = QPoint(-3, 10);
    else if (where == "toright")
        p = QPoint(area.width() + 3, 10);
    else if (where == "above left")
        p = QPoint(-3, -3);
    // Points are in viewport coordinates, so negative values and values past its size are valid
    // input.
    QCOMPARE(uint(tree.GetHitTestInfoAt(p.x(), p.y())), flags);
    QCOMPARE(TextOf(tree.GetNodeAt(p.x(), p.y())), nodeAt);
}

// Plays three rounds with one marked payload: a refused drag, an accepted one with a drop, and one
// that leaves. The handlers stay connected throughout, so the recorded states add up across
// rounds.
void TreeDragTest::dragFromProgram() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A B)"));
    tree.resize(300, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree, TestWaitMs));
    tree.FullExpand();
    QApplication::processEvents();
    TShortcutListView list;
    QObject* inner = list.ActiveView()->viewport(); // a drag starts in the shown view

    QList<int> states;
    QList<QObject*> sources;
    // The handler's answer to every drag-over; switching it turns the refused round into the
    // accepted one.
    bool acceptAll = false;
    connect(&tree, &TGroupTreeView::OnDragOver, this,
            [&](QObject* sender, QObject* source, int, int, TDragState state, bool& accept) {
                // A failed QCOMPARE in a lambda returns from the lambda only; the test is marked
                // as failed but runs on.
                QCOMPARE(sender, &tree);
                states << int(state);
                sources << source;
                accept = acceptAll;
            });
    QList<QPoint> drops;
    connect(&tree, &TGroupTreeView::OnDragDrop, this,
            [&](QObject* sender, QObject* source, int x, int y) {
                QCOMPARE(sender, &tree);
                QCOMPARE(source, &list);
                drops << QPoint(x, y);
            });
    int external = 0;
    connect(&tree, &TGroupTreeView::OnExternalDrop, this, [&] { ++external; });

    QMimeData data;
    data.setData(QString::fromLatin1(TShortcutListView::ItemsMimeType), "5");
    // The mark names the inner viewport, while the handlers expect the list itself: the tree has
    // to get from the marked widget to the control that owns it.
    DragSource::Mark(&data, inner);
    const QPoint onB = tree.visualItemRect(Find(tree, QStringLiteral("B"))).center();
    const QPoint onA = tree.visualItemRect(Find(tree, QStringLiteral("A"))).center();
    QWidget* port = tree.viewport();

    // Refused: the drag goes on, nothing is marked, a release drops nothing.
    QDragEnterEvent enter(onB, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    // The enter is accepted although the handler said no, because Qt sends moves only to a widget
    // that accepted the enter.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent refused(onB, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(port, &refused);
    QVERIFY(!refused.isAccepted());
    QCOMPARE(tree.DropTarget(), nullptr);
    QDropEvent lost(onB, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &lost);
    QVERIFY(drops.isEmpty());

    // Accepted: the node under the pointer is the drop target, the drop reports the list.
    acceptAll = true;
    QDragEnterEvent enter2(onA, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter2);
    // The enter alone already sets the target; no move is needed.
    QCOMPARE(TextOf(tree.DropTarget()), QStringLiteral("A"));
    QDragMoveEvent move(onB, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(port, &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(TextOf(tree.DropTarget()), QStringLiteral("B"));
    // The drop target is drawn like a selected node.
    const QImage shot = tree.viewport()->grab().toImage();
    const QColor highlight = tree.palette().color(QPalette::Active, QPalette::Highlight);
    // Sampled two pixels inside the right edge of the row, at half its height, to meet the
    // background rather than the text.
    QCOMPARE(
        shot.pixelColor(tree.visualItemRect(Find(tree, QStringLiteral("B"))).right() - 2, onB.y()),
        highlight);
    // A was the target after the enter, so this shows that its marking was removed when the
    // pointer moved to B.
    QVERIFY(shot.pixelColor(tree.visualItemRect(Find(tree, QStringLiteral("A"))).right() - 2,
                            onA.y()) != highlight);
    QDropEvent drop(onB, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    QVERIFY(drop.isAccepted());
    // The drop reports the event's own position, unchanged, and only the second drop is in the
    // list.
    QCOMPARE(drops, QList<QPoint>{onB});
    QCOMPARE(tree.DropTarget(), nullptr);
    QCOMPARE(external, 0);
    // One enter and move from the refused round, one from the accepted round. Neither drop asks
    // OnDragOver again.
    QCOMPARE(states, (QList<int>{int(TDragState::dsDragEnter), int(TDragState::dsDragMove),
                                 int(TDragState::dsDragEnter), int(TDragState::dsDragMove)}));
    for (QObject* source : sources)
        QCOMPARE(source, &list);

    // Leaving reports the source of the drag once more.
    QDragEnterEvent enter3(onA, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter3);
    // A leave event carries neither position nor data, so the source reported below must be
    // remembered from the enter.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(port, &leave);
    QCOMPARE(states.last(), int(TDragState::dsDragLeave));
    QCOMPARE(sources.last(), &list);
    QCOMPARE(tree.DropTarget(), nullptr);
}

// Files from elsewhere must reach OnExternalDrop only, even though the OnDragOver handler here
// would accept anything.
void TreeDragTest::dropFromOutside() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A)"));
    tree.resize(200, 100);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree, TestWaitMs));
    int dragOvers = 0, dragDrops = 0;
    connect(&tree, &TGroupTreeView::OnDragOver, this,
            [&](QObject*, QObject*, int, int, TDragState, bool& accept) {
                ++dragOvers;
                accept = true;
            });
    connect(&tree, &TGroupTreeView::OnDragDrop, this, [&] { ++dragDrops; });
    bool answer = false;
    QList<QList<QUrl>> received;
    connect(&tree, &TGroupTreeView::OnExternalDrop, this,
            [&](const QMimeData* data, bool& accepted) {
                received << data->urls();
                accepted = answer;
            });
    // The mark has the form "process id:address". The address is that of a real object in this
    // process, so the foreign process id alone tells the drag apart.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    // A drag marked by another process is not one of ours either.
    files.setData(QString::fromLatin1(DragSource::MimeType),
                  QByteArray::number(QCoreApplication::applicationPid() + 1) + ":" +
                      QByteArray::number(quintptr(&tree)));
    const QPoint p(10, 5);
    // Both answers are tried. The enter is accepted either way, as the handler decides only at the
    // drop, and its answer becomes the accepted state of the drop event.
    for (bool accept : {false, true}) {
        answer = accept;
        QDragEnterEvent enter(p, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(p, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &drop);
        QCOMPARE(drop.isAccepted(), accept);
    }
    // One call for each round: the enters did not ask the handler.
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0], files.urls());
    QCOMPARE(dragOvers, 0);
    QCOMPARE(dragDrops, 0);
    QCOMPARE(tree.DropTarget(), nullptr);
    // Text from another program is not taken at all.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(p, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
}

// Pressing on an unselected node and dragging it must select that node once, and the release must
// not change the selection again.
void TreeDragTest::dragStartSelects() {
    TGroupTreeView tree;
    BuildTree(tree, QStringLiteral("R(A B)"));
    tree.resize(200, 150);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree, TestWaitMs));
    tree.FullExpand();
    tree.Select(tree.FirstNode());
    QApplication::processEvents();
    // Created after the root is selected and events are processed, so that selection is not among
    // the logged changes.
    TChangeLog log(tree);
    const QPoint onB = tree.visualItemRect(Find(tree, QStringLiteral("B"))).center();
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    QTest::mouseMove(tree.viewport(), onB + QPoint(5, 0));
    // Goes past the start distance whatever the platform sets: a distance of 10 gives 20 pixels
    // across and 8 down from the press.
    QTest::mouseMove(tree.viewport(), onB + QPoint(QApplication::startDragDistance() + 10, 8));
    // The drag ran (it ends at once offscreen) and carried the node.
    const QList<QDrag*> drags = tree.findChildren<QDrag*>();
    // The drag object is a child of the tree, and the two moves together made just one.
    QCOMPARE(drags.size(), 1);
    QVERIFY(drags[0]->mimeData()->hasFormat(QString::fromLatin1(TGroupTreeView::NodeMimeType)));
    QVERIFY(!drags[0]->pixmap().isNull());
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                        onB + QPoint(QApplication::startDragDistance() + 10, 8));
    QCOMPARE(log.Nodes, QStringList{QStringLiteral("B")});
    QCOMPARE(TextOf(tree.Selected()), QStringLiteral("B"));
    // Clicking beside the nodes or Ctrl+clicking the selected node keeps the selection.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, tree.viewport()->height() - 3));
    // Qt's item views can deselect a selected item on Ctrl+click; the tree must not, and the log
    // must not grow either.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, onB);
    QCOMPARE(TextOf(tree.Selected()), QStringLiteral("B"));
    QCOMPARE(log.Nodes.size(), 1);
}

QTEST_MAIN(TreeDragTest)
#include "tst_TreeDrag.moc"
