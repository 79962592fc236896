// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told of the shortcut list and the group tree, read through the
// toolkit's accessibility interfaces as the desktop's bridge reads them: one item per
// shortcut in the picture and list views (caption, notes and path), the table view's columns,
// the tree's shown nodes without a header, and items that follow their rows through sorts and
// removals, and the status bar's announced panel. Focus news and announcements need the
// desktop's bridge: tests/e2e/atspi_check.py and tests/e2e/orca.sh hear them.

#include "TreeFixture.h"
#include "controls/ListAccessible.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "support/Waits.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QTest>

namespace {

TListRows Rows(const QStringList& captions) {
    TListRows rows;
    for (int i = 0; i < captions.size(); ++i)
        rows.Append(i, -1, captions[i].toUtf8(), "notes " + QByteArray::number(i),
                    "/docs/" + QByteArray::number(i) + ".txt");
    return rows;
}

QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QStringList ChildNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

} // namespace

class ListAccessibleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // Picture and list views: one list item per shortcut; the table view keeps its columns.
    void listItems_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("large icons") << 0;
        QTest::newRow("small icons") << 1;
        QTest::newRow("list") << 2;
        QTest::newRow("table") << 3;
    }
    void listItems() {
        QFETCH(int, style);
        TShortcutListView list;
        list.resize(400, 300);
        list.SetRows(Rows({"Отчёт", "Акт", "Письмо"}));
        list.SetViewStyle(TViewStyle(style));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
        QAccessibleInterface* view = Of(list.ActiveView());
        QVERIFY(view);
        if (style == 3) {
            QCOMPARE(view->role(), QAccessible::Tree);
            QVERIFY(view->tableInterface());
            QCOMPARE(view->tableInterface()->columnCount(), 5); // and the two times of use
            QCOMPARE(view->tableInterface()->rowCount(), 3);
            QCOMPARE(view->tableInterface()->cellAt(0, 2)->text(QAccessible::Name),
                     QStringLiteral("/docs/1.txt"));
            // the notes and the path are told once, in their cells
            QCOMPARE(view->tableInterface()->cellAt(0, 0)->text(QAccessible::Description),
                     QString());
            return;
        }
        QCOMPARE(view->role(), QAccessible::List);
        QCOMPARE(ChildNames(view), (QStringList{"Акт", "Отчёт", "Письмо"}));
        QAccessibleInterface* act = view->child(0);
        QCOMPARE(act->role(), QAccessible::ListItem);
        QCOMPARE(act->text(QAccessible::Description), QStringLiteral("notes 1; /docs/1.txt"));
        QCOMPARE(act->parent(), view);
        QCOMPARE(view->indexOfChild(view->child(2)), 2);
        QVERIFY(view->child(3) == nullptr);
        // the item lies where the view draws it, and is found there
        const QRect r = act->rect();
        QVERIFY(r.isValid());
        QCOMPARE(view->childAt(r.center().x(), r.center().y()), act);
        // its one action selects the row, in every view
        act->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(list.SelectedStateIndexes(), QList<int>{1});
        QVERIFY(act->state().selected);
    }

    // An item keeps its shortcut when the rows sort anew or others come and go; it turns
    // invalid when its own row goes.
    void itemsFollowRows() {
        TShortcutListView list;
        list.SetRows(Rows({"Б", "В", "Г"}));
        QAccessibleInterface* view = Of(list.ActiveView());
        QAccessibleInterface* b = view->child(0);
        QAccessibleInterface* g = view->child(2);
        QCOMPARE(b->text(QAccessible::Name), QStringLiteral("Б"));

        list.SortBy(0, Qt::DescendingOrder);
        QCOMPARE(ChildNames(view), (QStringList{"Г", "В", "Б"}));
        QCOMPARE(view->indexOfChild(b), 2);
        QCOMPARE(view->child(2), b);
        QCOMPARE(view->child(0), g);

        TListRows more;
        more.Append(7, -1, "Д", "", "/docs/7.txt");
        list.InsertRows(std::move(more));
        QCOMPARE(ChildNames(view), (QStringList{"Д", "Г", "В", "Б"}));
        QCOMPARE(view->indexOfChild(b), 3);
        QCOMPARE(view->child(4), nullptr);

        const QAccessible::Id gone = QAccessible::uniqueId(g);
        QCOMPARE(list.RemoveRows({2}), 1); // "Г"
        QCOMPARE(ChildNames(view), (QStringList{"Д", "В", "Б"}));
        QCOMPARE(view->indexOfChild(b), 2);
        QCOMPARE(QAccessible::accessibleInterface(gone), nullptr);

        list.Clear();
        QCOMPARE(view->childCount(), 0);
    }

    // The tree: its shown nodes in drawing order, no header, expansion shows and hides rows.
    void treeRows() {
        TGroupTreeView tree;
        BuildTree(tree, QStringLiteral("A(B C(D)) E"));
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree, TestWaitMs));
        QAccessibleInterface* view = Of(&tree);
        QCOMPARE(view->role(), QAccessible::Tree);
        QCOMPARE(ChildNames(view), (QStringList{"A", "E"}));
        QAccessibleInterface* a = view->child(0);
        QCOMPARE(a->role(), QAccessible::TreeItem);
        QVERIFY(a->state().expandable);
        QVERIFY(!a->state().expanded);
        QVERIFY(!view->child(1)->state().expandable);

        tree.FullExpand();
        QCOMPARE(ChildNames(view), (QStringList{"A", "B", "C", "D", "E"}));
        QVERIFY(a->state().expanded);
        QCOMPARE(view->indexOfChild(a), 0);
        QAccessibleInterface* d = view->child(3);
        QAccessibleInterface* e = view->child(4);
        const QRect r = d->rect();
        QCOMPARE(view->childAt(r.center().x(), r.center().y()), d);

        tree.collapseItem(Find(tree, QStringLiteral("C")));
        QCOMPARE(ChildNames(view), (QStringList{"A", "B", "C", "E"}));
        QCOMPARE(view->indexOfChild(e), 3);
        QCOMPARE(QAccessible::uniqueId(view->child(3)), QAccessible::uniqueId(e));
    }

    // Moving into a pane tells the screen reader of its current item: the child that stands
    // for it, in every view.
    void currentItem_data() {
        QTest::addColumn<int>("style"); // of the list; -1 for the tree
        QTest::newRow("tree") << -1;
        QTest::newRow("large icons") << 0;
        QTest::newRow("list") << 2;
        QTest::newRow("table") << 3;
    }
    void currentItem() {
        QFETCH(int, style);
        TGroupTreeView tree;
        TShortcutListView list;
        QAbstractItemView* view = &tree;
        QString current;
        if (style < 0) {
            BuildTree(tree, QStringLiteral("A(B) C D"));
            tree.FullExpand();
            tree.Select(Find(tree, QStringLiteral("C")));
            current = QStringLiteral("C");
        } else {
            list.SetRows(Rows({"Отчёт", "Акт", "Письмо"}));
            list.SetViewStyle(TViewStyle(style));
            view = list.ActiveView();
            QCOMPARE(Accessible::CurrentChild(view), -1); // nothing current yet
            view->setCurrentIndex(view->model()->index(2, 0));
            current = QStringLiteral("Письмо");
        }
        const int child = Accessible::CurrentChild(view);
        QVERIFY(child >= 0);
        QAccessibleInterface* item = Of(view)->child(child);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), current);
    }

    // The status bar's message panel is a notification, shown to a screen reader while it has a
    // text: showing is what makes a screen reader speak it. The other panels are plain text.
    void announcedPanel() {
        TStatusBar bar;
        bar.AddPanel(100, Qt::AlignLeft, QString());
        bar.AddPanel(100, Qt::AlignLeft, QStringLiteral("Ресурсы"));
        bar.SetPanelAnnounced(0, true);
        bar.resize(300, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QAccessibleInterface* iface = Of(&bar);
        QCOMPARE(iface->childCount(), 2);
        QAccessibleInterface* message = iface->child(0);
        QCOMPARE(message->role(), QAccessible::Notification);
        QVERIFY(message->state().invisible);
        bar.SetPanelText(0, QStringLiteral("Найдено: 3"));
        QVERIFY(!message->state().invisible);
        QCOMPARE(message->text(QAccessible::Name), QStringLiteral("Найдено: 3"));
        bar.SetPanelText(0, QString());
        QVERIFY(message->state().invisible);
        QCOMPARE(iface->child(1)->role(), QAccessible::StaticText);
        QVERIFY(!iface->child(1)->state().invisible);
    }
};

QTEST_MAIN(ListAccessibleTest)
#include "tst_ListAccessible.moc"
