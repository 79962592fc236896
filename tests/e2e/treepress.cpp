// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree under the X server's own pointer (xdotool), run inside harness.sh: a press on
// the partly shown last row keeps that row under the held button, so the drag that would
// follow carries the node the pointer shows; once the click is over the row comes into view.
#include "controls/Tree.h"
#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TTreePressTest : public QObject {
    Q_OBJECT

    static bool Xdotool(const QStringList& args) {
        return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
    }

private Q_SLOTS:
    void heldPressKeepsTheRow() {
        TGroupTreeView tree;
        for (int i = 1; i <= 40; ++i)
            tree.AddChild(nullptr, QStringLiteral("Узел %1").arg(i));
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // ten rows and half of the eleventh shown
        const int row = tree.visualItemRect(tree.topLevelItem(0)).height();
        QVERIFY(row > 4);
        tree.resize(240, tree.height() - tree.viewport()->height() + 10 * row + row / 2);
        QTRY_COMPARE(tree.viewport()->height(), 10 * row + row / 2);
        QTreeWidgetItem* pressed = tree.itemAt(QPoint(40, tree.viewport()->height() - 2));
        QVERIFY(pressed);
        const QRect rect = tree.visualItemRect(pressed);
        QVERIFY(rect.bottom() >= tree.viewport()->height()); // partly shown
        const QPoint local(40, (rect.top() + tree.viewport()->height()) / 2);
        const QPoint global = tree.viewport()->mapToGlobal(local);
        const int scrolled = tree.verticalScrollBar()->value();

        QVERIFY(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                         QString::number(global.x()), QString::number(global.y())}));
        QVERIFY(Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTRY_COMPARE(tree.currentItem(), pressed);
        // The item view brings a pressed row into view a double click's time (and 100 ms)
        // after the press; a timer started after the press with a longer time runs out after
        // that moment, however loaded the machine.
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy over(&later, &QTimer::timeout);
        later.start(QApplication::doubleClickInterval() + 300);
        QVERIFY(over.wait(60000));
        QCOMPARE(tree.verticalScrollBar()->value(), scrolled);
        QCOMPARE(tree.itemAt(tree.viewport()->mapFromGlobal(global)), pressed);
        QCOMPARE(tree.currentItem(), pressed); // the node a drag from here carries

        // the click over, the row is brought into view
        QVERIFY(Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_VERIFY(tree.viewport()->rect().contains(tree.visualItemRect(pressed)));
        QCOMPARE(tree.currentItem(), pressed);
    }
};

QTEST_MAIN(TTreePressTest)
#include "treepress.moc"
