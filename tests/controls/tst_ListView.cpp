// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list control: caption order, re-sorting, selection, mouse use, drags and drops,
// row edits, the missing-file marks, the model's contract and lists of 100,000 shortcuts. How
// the views show the rows is tested in tst_ListItemViews.

#include "ListFixture.h"
#include "controls/DragSource.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "core/Collation.h"
#include "support/Waits.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <stdexcept>

// Drives a real TShortcutListView through its own calls and through mouse, key and drop events
// sent to its active view, then compares the list's answers with what Qt's item model and
// selection model hold. Each slot ending in _data supplies the table that the slot of the same
// name runs through, once per row. Every test builds its own lists, so the only state they share
// is the default locale. An item's display index changes with each sort, so the tests follow an
// item by its StateIndex or by its pointer.
class ListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and data row, so code that reads the default
    // locale sorts the same way whatever the machine is set to.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void sortOrder_data();
    void sortOrder();
    void resortOnCaption();
    void itemsAndCounts();
    void selectionOrder();
    void selectByStateIndex();
    void mouse();
    void drops();
    void dragData();
    void hundredThousand();
    void longListSelection_data();
    void longListSelection();
    void naturalOrder_data();
    void naturalOrder();
    void headerSorts();
    void rowEdits();
    void targetMarks_data();
    void targetMarks();
    void modelContract();
};

void ListViewTest::sortOrder_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("shown");
    // By code point ё would come after я and Ё before А. Here both count as е, so "ёж" precedes
    // "ель" because ж comes before л. Case only breaks ties, lower case first.
    QTest::newRow("russian, case-sensitive")
        << QStringList{"Яблоко", "арбуз", "Арбуз", "ёж", "Ель", "ель", "Ёж"}
        << QStringList{"арбуз", "Арбуз", "ёж", "Ёж", "ель", "Ель", "Яблоко"};
    QTest::newRow("latin, case-sensitive") << QStringList{"beta", "Alpha", "alpha", "Beta", "a"}
                                           << QStringList{"a", "alpha", "Alpha", "beta", "Beta"};
    // An empty caption comes first, then digits, then letters. Digit runs compare as numbers, so
    // "2" stands before "10".
    QTest::newRow("digits and empty")
        << QStringList{"b", "", "10", "2", "a"} << QStringList{"", "2", "10", "a", "b"};
    // With the Russian locale Cyrillic captions come before Latin ones, and lower case still leads
    // within each pair.
    QTest::newRow("mixed scripts keep case order")
        << QStringList{"Дом", "dom", "дом", "Dom"} << QStringList{"дом", "Дом", "dom", "Dom"};
}

void ListViewTest::sortOrder() {
    QFETCH(QStringList, added);
    QFETCH(QStringList, shown);
    TShortcutListView list;
    Fill(list, added);
    QCOMPARE(Captions(list), shown);
    for (int i = 0; i < list.Count(); ++i) {
        QCOMPARE(list.Item(i)->Index(), i);
        // Each item keeps its own data through the sort.
        const int added_at = list.Item(i)->StateIndex;
        // The fixture numbers items in the order they were added. "арбуз" was added at 1 and is
        // shown at 0, so it must still carry StateIndex 1 and "/path/1".
        QCOMPARE(added.at(added_at), list.Item(i)->Caption());
        QCOMPARE(list.Item(i)->SubItems.value(1), QStringLiteral("/path/%1").arg(added_at));
    }
}

void ListViewTest::resortOnCaption() {
    TShortcutListView list;
    Fill(list, {"b", "d", "f", "h"});
    int changes = 0;
    connect(&list, &TShortcutListView::OnChange, this, [&] { ++changes; });
    TListItem* h = ByCaption(list, "h");
    h->SetSelected(true);
    // Counted after the selection, which signals too, so that the check below sees only what the
    // rename caused.
    const int before = changes;
    h->SetCaption(QStringLiteral("a"));
    QVERIFY(changes > before);
    QCOMPARE(Captions(list), (QStringList{"a", "b", "d", "f"}));
    QCOMPARE(h->Index(), 0);
    // This compares pointers: a re-sort moves the same item object, so a caller may keep its
    // TListItem* across a rename.
    QCOMPARE(list.Item(0), h);
    QVERIFY(h->Selected()); // the selection moves with the item
    QCOMPARE(list.Selected(), h);
    QCOMPARE(list.SelCount(), 1);
    // Equal captions keep the order they had.
    ByCaption(list, "f")->SetCaption(QStringLiteral("b"));
    // The rows are now a(3), b(0), b(2), d(1), with the StateIndex in brackets. The old "f" stood
    // after "b" and stays after it now that their captions are equal.
    QCOMPARE(list.Item(1)->StateIndex, 0);
    QCOMPARE(list.Item(2)->StateIndex, 2);
    // Also once the views have rows: after the event loop ran.
    list.show();
    QApplication::processEvents();
    ByCaption(list, "d")->SetCaption(QStringLiteral("A"));
    // "A" lands at 1, after the lower-case "a" and before both "b" rows. The list must answer with
    // the new order at once, while the view's model is read only after the event loop has run.
    QCOMPARE(list.Item(1)->Caption(), QStringLiteral("A"));
    QApplication::processEvents();
    QCOMPARE(list.ActiveView()->model()->index(1, 0).data().toString(), QStringLiteral("A"));
}

void ListViewTest::itemsAndCounts() {
    TShortcutListView list;
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.Selected(), nullptr);
    QCOMPARE(list.SelCount(), 0);
    TListItem* item = list.AddItem();
    QCOMPARE(item->Caption(), QString());
    QVERIFY(item->SubItems.isEmpty());
    QCOMPARE(item->StateIndex, -1);
    QCOMPARE(list.Count(), 1);
    Fill(list, {"x", "y"});
    QCOMPARE(list.Count(), 3);
    // The first item still has its empty caption, which sorts ahead of "x" and "y", so "y" is at
    // 2.
    QCOMPARE(list.Item(2)->Caption(), QStringLiteral("y"));
    // These are the two indexes just outside the valid range 0 to 2. Item() must throw for them,
    // not return null.
    for (int bad : {-1, 3}) {
        try {
            list.Item(bad);
            QFAIL("no error");
        } catch (const std::out_of_range&) {
        }
    }
    // Selects "x" first, so that Clear() has a selection to drop and a change to signal.
    list.Item(1)->SetSelected(true);
    int changes = 0;
    connect(&list, &TShortcutListView::OnChange, this, [&] { ++changes; });
    list.Clear();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.SelCount(), 0);
    QCOMPARE(list.Selected(), nullptr);
    QVERIFY(changes > 0);
    // A list that was cleared must fill again as a new one does, with no selection left over for
    // the new row.
    Fill(list, {"z"});
    QCOMPARE(Captions(list), QStringList{"z"});
    QVERIFY(!list.Item(0)->Selected());
}

void ListViewTest::selectionOrder() {
    TShortcutListView list;
    Fill(list, {"e", "c", "a", "d", "b"});
    int changes = 0;
    connect(&list, &TShortcutListView::OnChange, this, [&] { ++changes; });
    ByCaption(list, "d")->SetSelected(true);
    ByCaption(list, "b")->SetSelected(true);
    // Only a lower bound is checked, since one call to SetSelected may signal more than once.
    QVERIFY(changes >= 2);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("b")); // first in display order
    QCOMPARE(list.SelCount(), 2);
    QVERIFY(ByCaption(list, "d")->Selected());
    QVERIFY(!ByCaption(list, "c")->Selected());
    ByCaption(list, "b")->SetSelected(false);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("d"));
    // Renaming moves the first selected item in display order.
    ByCaption(list, "e")->SetSelected(true);
    // Digits sort before letters, so the renamed item jumps from behind "d" to the front.
    // Selected() changes although the same two items are selected.
    ByCaption(list, "e")->SetCaption(QStringLiteral("0"));
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("0"));
    QCOMPARE(list.SelCount(), 2);
    list.ClearSelection();
    QCOMPARE(list.SelCount(), 0);
    QCOMPARE(list.Selected(), nullptr);
}

void ListViewTest::mouse() {
    TShortcutListView list;
    list.resize(500, 300);
    Fill(list, {"a", "b", "c"});
    list.SetViewStyle(TViewStyle::vsReport);
    list.show();
    // Row rectangles and mouse positions mean something only once the window is on screen and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    QApplication::processEvents();
    auto* view = list.ActiveView();
    int changes = 0, doubles = 0;
    connect(&list, &TShortcutListView::OnChange, this, [&](QObject* sender) {
        QCOMPARE(sender, &list);
        ++changes;
    });
    connect(&list, &TShortcutListView::OnDblClick, this, [&](QObject* sender) {
        QCOMPARE(sender, &list);
        ++doubles;
    });
    // visualRect() gives viewport coordinates, which is why the clicks go to the viewport and not
    // to the view itself.
    const QPoint onB = view->visualRect(view->model()->index(1, 0)).center();
    const QPoint onC = view->visualRect(view->model()->index(2, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onC);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("c"));
    QVERIFY(changes > 0);
    // Ctrl adds "b" to the selected "c". Selected() then gives "b", the first in display order,
    // not the item clicked first.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onB);
    QCOMPARE(list.SelCount(), 2);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("b"));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    QCOMPARE(doubles, 1);
    // Five pixels above the bottom edge is well below the three rows, so this double click hits
    // empty space.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(20, view->viewport()->height() - 5));
    QCOMPARE(doubles, 1); // not on an item
    // The same click works in the icon view, where the items sit on a grid.
    list.SetViewStyle(TViewStyle::vsIcon);
    QApplication::processEvents();
    // Fetched again because another style may be shown by another view widget; the old pointer and
    // its rectangles must not be used after the switch.
    view = list.ActiveView();
    const QPoint onA = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    // A click without modifiers replaces the selection, so "b" from the table view is gone and
    // only "a" is left.
    QCOMPARE(list.SelCount(), 1);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("a"));
}

void ListViewTest::drops() {
    TShortcutListView list;
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    bool answer = true;
    QList<QList<QUrl>> received;
    // The handler answers through the reference parameter, so it has to run directly, before the
    // drop event is finished. It records the files even when it refuses them.
    connect(&list, &TShortcutListView::OnExternalDrop, this,
            [&](const QMimeData* data, bool& accepted) {
                received << data->urls();
                accepted = answer;
            });
    QWidget* port = list.ActiveView()->viewport();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    // Entering is accepted in both rounds, because the handler is asked only at the drop. Its
    // answer then decides whether the drop event counts as accepted.
    for (bool accept : {true, false}) {
        answer = accept;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(port, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &drop);
        QCOMPARE(drop.isAccepted(), accept);
    }
    // Both drops reached the handler, the refused one included.
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0], files.urls());
    // A drag of this program's own shortcuts is not dropped on the list.
    QMimeData own;
    own.setData(QString::fromLatin1(TShortcutListView::ItemsMimeType), "1");
    // The same file as above, which the list took then. The refusal below must therefore come from
    // the marks of an own drag, not from the URLs.
    own.setUrls(files.urls());
    DragSource::Mark(&own, port);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &own, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPoint(10, 10), Qt::MoveAction, &own, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    // The drop is sent although the enter was refused, and even so no third signal may come.
    QCOMPARE(received.size(), 2);
}

void ListViewTest::dragData() {
    TShortcutListView list;
    Fill(list, {"c", "a", "b"});
    // "c" is selected before "a", against the display order. The items were added as c(0), a(1),
    // b(2), so the data must read "1,0".
    ByCaption(list, "c")->SetSelected(true);
    ByCaption(list, "a")->SetSelected(true);
    list.show();
    QApplication::processEvents();
    QAbstractItemView* view = list.ActiveView();
    const QModelIndexList dragged = view->selectionModel()->selectedIndexes();
    // mimeData() returns a new object that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(view->model()->mimeData(dragged));
    QVERIFY(data->hasFormat(QString::fromLatin1(TShortcutListView::ItemsMimeType)));
    // The shortcuts' state indexes, in display order.
    QCOMPARE(data->data(QString::fromLatin1(TShortcutListView::ItemsMimeType)), QByteArray("1,0"));
    QDropEvent drop(QPoint(1, 1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The source found in the data is the list control itself, not the inner view whose model made
    // the data.
    QCOMPARE(DragSource::Of(&drop), &list);
    // Pressing on a selected item and moving drags every selected shortcut.
    list.resize(400, 300);
    list.SetViewStyle(TViewStyle::vsReport);
    QApplication::processEvents();
    view = list.ActiveView();
    const QPoint onC = view->visualRect(view->model()->index(2, 0)).center();
    // The press lands on a row that is already selected and must not reduce the selection to that
    // row, or the drag would carry "c" alone.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, onC);
    QTest::mouseMove(view->viewport(), onC + QPoint(3, 0));
    // A drag starts only when the pointer has gone farther than startDragDistance() from the
    // press, so this second move goes 10 pixels beyond it.
    QTest::mouseMove(view->viewport(), onC + QPoint(QApplication::startDragDistance() + 10, 10));
    const QList<QDrag*> drags = view->findChildren<QDrag*>();
    QCOMPARE(drags.size(), 1);
    QCOMPARE(drags[0]->mimeData()->data(QString::fromLatin1(TShortcutListView::ItemsMimeType)),
             QByteArray("1,0"));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onC);
    // Since the press became a drag, the release does not count as a plain click, which would have
    // left only "c" selected.
    QCOMPARE(list.SelCount(), 2);
}

// Rows found by state index join the selection as one range a run of neighbours; the selected
// items come in display order, and IDs that no row has are passed over.
void ListViewTest::selectByStateIndex() {
    TShortcutListView list;
    list.SetRows(Rows({"e", "c", "a", "d", "b", "f"})); // a(2) b(4) c(1) d(3) e(0) f(5)
    int changes = 0;
    connect(&list, &TShortcutListView::OnChange, this, [&] { ++changes; });
    list.Item(5)->SetSelected(true); // "f" stays selected
    // 3, 2, 0 and 4 are d, a, e and b; no row has 99 or -1. The call adds to the selection, so "f"
    // must still be in it afterwards.
    list.SelectStateIndexes({3, 2, 0, 4, 99, -1});
    QVERIFY(changes > 0);
    QCOMPARE(list.SelectedStateIndexes(), (QList<int>{2, 4, 3, 0, 5}));
    QStringList selected;
    for (const TListItem* item : list.SelectedItems())
        selected << item->Caption();
    QCOMPARE(selected, (QStringList{"a", "b", "d", "e", "f"}));
    QVERIFY(!list.Item(2)->Selected()); // "c"
    // a, b and d, e, f: two runs, whatever the order of the IDs asked for
    list.ClearSelection();
    list.SelectStateIndexes({0, 4, 5, 3, 2});
    // This counts ranges, not rows. Only "c" is left out, so the five rows make the ranges a to b
    // and d to f; selecting row by row could leave five.
    QCOMPARE(list.ActiveView()->selectionModel()->selection().size(), 2);
    QCOMPARE(list.SelCount(), 5);
    list.ClearSelection();
    list.SelectStateIndexes({99});
    QCOMPARE(list.SelCount(), 0);
    QVERIFY(list.SelectedItems().isEmpty());
}

void ListViewTest::longListSelection_data() {
    QTest::addColumn<int>("style");
    QTest::newRow("icons") << int(TViewStyle::vsIcon);
    QTest::newRow("small icons") << int(TViewStyle::vsSmallIcon);
    QTest::newRow("list") << int(TViewStyle::vsList);
    QTest::newRow("table") << int(TViewStyle::vsReport);
}

// A list longer than one layout batch, right after a switch of style: Shift+End reaches the last
// row, select-all takes every row, and the drag data names every selected row in display order.
void ListViewTest::longListSelection() {
    QFETCH(int, style);
    constexpr int Rows_ = 70000;
    QStringList captions;
    // 7919 and 70000 share no factor, so each number from 0 to 69999 comes up once, in shuffled
    // order: i = 1 gives 7919, i = 9 gives 1271.
    for (int i = 0; i < Rows_; ++i)
        captions << QStringLiteral("Ярлык %1").arg((i * 7919) % Rows_);
    TShortcutListView list;
    list.resize(400, 300);
    list.SetRows(Rows(captions));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    // Goes by way of a different style, so that the call to the tested style is a real switch even
    // when that style is the icon view.
    list.SetViewStyle(style == int(TViewStyle::vsIcon) ? TViewStyle::vsReport : TViewStyle::vsIcon);
    QApplication::processEvents();
    list.SetViewStyle(TViewStyle(style));
    // No events are processed between the switch and the key press, so the view must reach the
    // last row even if its layout is not finished yet.
    QAbstractItemView* view = list.ActiveView();
    // Row 1 is where the Shift selection starts, which leaves row 0 to show that the selection
    // does not begin too early.
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(list.Item(1)->Selected());
    QVERIFY(list.Item(Rows_ - 1)->Selected());
    // In the table the rows form one column, so Shift+End takes exactly rows 1 to 69999, as a
    // single range. For the other styles only the two end rows are certain.
    if (style == int(TViewStyle::vsReport)) {
        QCOMPARE(list.SelCount(), Rows_ - 1);
        QVERIFY(!list.Item(0)->Selected());
        QCOMPARE(view->selectionModel()->selection().size(), 1);
    } else {
        QVERIFY(list.SelCount() >= 2);
    }
    view->selectAll();
    QCOMPARE(list.SelCount(), Rows_);
    QCOMPARE(view->selectionModel()->selection().size(), 1);
    std::unique_ptr<QMimeData> data(list.SelectionMimeData());
    QByteArrayList ids;
    // Every row is selected here, so the state indexes of the whole list, in display order, are
    // exactly what the drag data must hold.
    for (int id : list.StateIndexes())
        ids << QByteArray::number(id);
    QCOMPARE(data->data(QString::fromLatin1(TShortcutListView::ItemsMimeType)), ids.join(','));
    QDropEvent drop(QPoint(1, 1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(DragSource::Of(&drop), &list);
}

void ListViewTest::hundredThousand() {
    TShortcutListView list;
    list.resize(600, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    QElapsedTimer timer;
    timer.start();
    // The list is filled while hidden, so the first time logged covers adding and sorting without
    // painting.
    list.hide();
    for (int i = 0; i < 100000; ++i) {
        TListItem* item = list.AddItem();
        // A shuffled mix of Russian and Latin captions of both cases.
        const int k = int((quint64(i) * 7919) % 100000);
        // For i = 1, k is 7919: odd, 919 after the division by 1000, and not a multiple of 3,
        // which gives "Ярлык 919a". Captions repeat, because only k % 1000 goes into them.
        item->SetCaption((k % 2 ? QStringLiteral("Ярлык ") : QStringLiteral("shortcut ")) +
                         QString::number(k % 1000) + (k % 3 ? u'a' : u'A'));
        item->SubItems << QString() << QStringLiteral("/tmp/%1").arg(k);
        item->StateIndex = k;
        item->ImageIndex = 0;
    }
    list.Item(0); // the first look by index sorts
    // The times are only logged. No limit is checked, so a slow machine does not fail the test.
    qInfo("100,000 shortcuts added and sorted in %lld ms", timer.elapsed());
    list.show();
    QApplication::processEvents();
    qInfo("100,000 shortcuts added, sorted and shown in %lld ms", timer.elapsed());
    QCOMPARE(list.Count(), 100000);
    QCOMPARE(list.ActiveView()->model()->rowCount(), 100000);
    // Checks every 613th neighbouring pair instead of all of them. Equal captions occur, so a
    // result of 0 is allowed.
    for (int i = 1; i < 100000; i += 613)
        QVERIFY(UserCollator().compare(list.Item(i - 1)->Caption(), list.Item(i)->Caption()) <= 0);
    for (TViewStyle style :
         {TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport, TViewStyle::vsIcon}) {
        timer.restart();
        list.SetViewStyle(style);
        QApplication::processEvents();
        qInfo("view style %d shown in %lld ms", int(style), timer.elapsed());
    }
}

void ListViewTest::naturalOrder_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("shown");
    // Compared character by character, "Акт №1001" and "Акт №10010" would come before "Акт №101",
    // and "Акт №2" would be last.
    QTest::newRow("numbers inside captions")
        << QStringList{"Акт №10010", "Акт №101", "Акт №2", "Акт №1001"}
        << QStringList{"Акт №2", "Акт №101", "Акт №1001", "Акт №10010"};
    // Each digit run is compared as a number in turn: 1 ties with 1 and then 9 is less than 10,
    // while v10 follows v2.
    QTest::newRow("several digit runs") << QStringList{"v1.10", "v1.9", "v10.1", "v2.0"}
                                        << QStringList{"v1.9", "v1.10", "v2.0", "v10.1"};
    // "Отчёт" precedes "отчёт 3" because it is shorter; case matters only between captions that
    // are otherwise equal, such as the two ending in 3.
    QTest::newRow("digits before letters, case after")
        << QStringList{"Отчёт", "отчёт 3", "2 отчёта", "отчёт 20", "Отчёт 3"}
        << QStringList{"2 отчёта", "Отчёт", "отчёт 3", "Отчёт 3", "отчёт 20"};
    // With ё equal to е the numbers decide between the first two. Were ё a letter of its own after
    // е, "ёлка 10" would come after "ель".
    QTest::newRow("ё sorts with е")
        << QStringList{"ёлка 10", "елка 9", "ель"} << QStringList{"елка 9", "ёлка 10", "ель"};
}

void ListViewTest::naturalOrder() {
    QFETCH(QStringList, added);
    QFETCH(QStringList, shown);
    // The same order whether the list is filled at once or item by item, and the same as the
    // collation the tree uses.
    TShortcutListView filled;
    filled.SetRows(Rows(added));
    QCOMPARE(Captions(filled), shown);
    TShortcutListView grown;
    Fill(grown, added);
    QCOMPARE(Captions(grown), shown);
    // All captions in a row of the table differ, so the comparison must be strictly less, even
    // where only the case differs.
    for (int i = 1; i < shown.size(); ++i)
        QVERIFY(UserCollator().compare(shown[i - 1], shown[i]) < 0);
    // every row keeps its own data
    for (int i = 0; i < filled.Count(); ++i) {
        const TListItem* item = filled.Item(i);
        QCOMPARE(added.at(item->StateIndex), item->Caption());
        QCOMPARE(item->SubItems, (QStringList{"n" + QString::number(item->StateIndex), ""}));
        QCOMPARE(item->ImageIndex, item->StateIndex);
    }
}

void ListViewTest::headerSorts() {
    TShortcutListView list;
    list.resize(600, 300);
    list.SetRows(Rows({"б", "а", "в"}, {"/2", "/3", "/1"}));
    list.SetViewStyle(TViewStyle::vsReport);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    auto* view = qobject_cast<QTreeView*>(list.ActiveView());
    QVERIFY(view);
    QHeaderView* header = view->header();
    QVERIFY(!header->isSortIndicatorShown()); // the caption order, no arrow, until a click
    QCOMPARE(Captions(list), (QStringList{"а", "б", "в"}));
    list.Item(1)->SetSelected(true); // "б"
    // Clicks 10 pixels inside the section, away from its left edge, where a press would resize the
    // column instead of sorting.
    auto click = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
        QApplication::processEvents();
    };
    click(2);
    QCOMPARE(Captions(list), (QStringList{"в", "б", "а"})); // by path: /1, /2, /3
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("б")); // the selection moves along
    click(2);
    // A second click on the same column reverses it: the paths now run /3, /2, /1.
    QCOMPARE(Captions(list), (QStringList{"а", "б", "в"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column starts in ascending order again, whatever direction the last one had.
    click(0);
    QCOMPARE(Captions(list), (QStringList{"а", "б", "в"}));
    click(0);
    QCOMPARE(Captions(list), (QStringList{"в", "б", "а"}));
    QCOMPARE(list.SortColumn(), 0);
    QCOMPARE(list.SortOrder(), Qt::DescendingOrder);
    // new rows go where the chosen order puts them
    list.InsertRows(Rows({"г"}, {"/0"}, 10));
    // The list is sorted by caption, descending, so "г" goes first. Sorted by its path "/0" in
    // that direction, it would have been last.
    QCOMPARE(Captions(list), (QStringList{"г", "в", "б", "а"}));
}

void ListViewTest::targetMarks_data() {
    QTest::addColumn<int>("place"); // where the mark says the row stood
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("marked");
    // All the rows are about ID 2, which stands at index 2. The place is just a hint: a wrong,
    // negative or too large one must still lead to that row.
    QTest::newRow("where it stands") << 2 << "/c" << true;
    QTest::newRow("moved since") << 0 << "/c" << true;
    QTest::newRow("place unknown") << -1 << "/c" << true;
    QTest::newRow("place past the end") << 99 << "/c" << true;
    QTest::newRow("the row shows another path now") << 2 << "/old" << false;
}

// A check's answer marks the row with that ID wherever the row stands, and only while the row
// still shows the path that was checked.
void ListViewTest::targetMarks() {
    QFETCH(int, place);
    QFETCH(QString, path);
    QFETCH(bool, marked);
    TShortcutListView list;
    // The captions are already in order, so index and StateIndex agree and the places in the table
    // can be read as either.
    list.SetRows(Rows({"a", "b", "c", "d"}, {"/a", "/b", "/c", "/d"}));
    QCOMPARE(list.Item(2)->StateIndex, 2);
    // The second mark has an ID that no row has, but a place where "b" stands. "b" must stay
    // unmarked, and 77 must not be among the changed IDs returned.
    const QList<int> changed =
        list.SetTargetMarks({{2, path, true, place}, {77, QStringLiteral("/x"), true, 1}});
    QCOMPARE(changed, marked ? QList<int>{2} : QList<int>{});
    for (int id = 0; id < 4; ++id)
        QCOMPARE(list.TargetMissing(id), marked && id == 2);
    // and an answer that the file is there takes the mark away
    if (marked) {
        // Taking the mark away is a change as well, so the ID is returned again.
        QCOMPARE(list.SetTargetMarks({{2, path, false, place}}), QList<int>{2});
        QVERIFY(!list.TargetMissing(2));
    }
}

void ListViewTest::rowEdits() {
    TShortcutListView list;
    list.SetRows(Rows({"b", "d", "f", "h"}, {"/b", "/d", "/f", "/h"}));
    TListItem* d = list.Item(1);
    d->SetSelected(true);
    // a changed row moves where its new caption sorts; its item and selection move with it
    QVERIFY(
        list.UpdateRow(1, 7, QStringLiteral("z"), QStringLiteral("заметка"), QStringLiteral("/z")));
    // "z" sorts last, so the row moves from index 1 to 3.
    QCOMPARE(Captions(list), (QStringList{"b", "f", "h", "z"}));
    QCOMPARE(list.Item(3), d);
    QCOMPARE(d->SubItems, (QStringList{"заметка", "/z"}));
    QCOMPARE(d->ImageIndex, 7);
    QCOMPARE(list.SelectedStateIndexes(), (QList<int>{1}));
    // Column 0 of the model is the caption, so the second sub-item, the path, is in column 2.
    QCOMPARE(list.ActiveView()->model()->index(3, 2).data().toString(), QStringLiteral("/z"));
    QVERIFY(!list.UpdateRow(99, 0, QStringLiteral("x"), {}, {}));
    // rows leave by state index, neighbours or not
    QCOMPARE(list.RemoveRows({0, 3, 42}), 2);
    QCOMPARE(Captions(list), (QStringList{"f", "z"}));
    QCOMPARE(list.StateIndexes(), (QList<int>{2, 1}));
    // the greatest state index, leaving one out, an item object's own included
    QCOMPARE(list.MaxStateIndex(-1), std::optional<int>(2));
    QCOMPARE(list.MaxStateIndex(2), std::optional<int>(1));
    // The field is written directly, without a call to the list, so MaxStateIndex() must look at
    // the items' present values.
    d->StateIndex = 50;
    QCOMPARE(list.MaxStateIndex(-1), std::optional<int>(50));
    // Put back so that the later steps find the row under its own ID again.
    d->StateIndex = 1;
    // An empty list has no greatest index and says so with an empty optional, not with a number
    // that could be taken for an ID.
    QCOMPARE(TShortcutListView().MaxStateIndex(-1), std::optional<int>());
    // a few rows and many rows come in sorted
    list.InsertRows(Rows({"a", "g"}, {}, 10));
    QCOMPARE(Captions(list), (QStringList{"a", "f", "g", "z"}));
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("m%1").arg(i);
    list.InsertRows(Rows(many, {}, 100));
    QCOMPARE(list.Count(), 104);
    QCOMPARE(list.Item(3)->Caption(), QStringLiteral("m0"));
    QCOMPARE(list.Item(4)->Caption(), QStringLiteral("m1"));
    // m0 to m9 fill 3 to 12, so m10 is at 13. Sorted by characters it would follow m1, at 5.
    QCOMPARE(list.Item(13)->Caption(), QStringLiteral("m10"));
    QCOMPARE(list.Item(103)->Caption(), QStringLiteral("z"));
    // The pointer taken at the start still names the same selected item after all the moves,
    // removals and inserts.
    QCOMPARE(list.Selected(), d);
    for (int i = 0; i < list.Count(); ++i)
        QCOMPARE(list.Item(i)->Index(), i);
}

// Qt's model tester watches the list's model through every kind of change the program makes:
// each signal must match what the model then answers (rows, parents, data, sizes).
void ListViewTest::modelContract() {
    TShortcutListView list;
    list.resize(400, 300);
    QAbstractItemModel* model = list.ActiveView()->model();
    // Attached while the model is still empty, so that it sees every signal from the first row on.
    // Being declared after the list, it is destroyed before the list and its model.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(list, {"в", "а", "б"}); // fill item by item: the rows are announced in one step later
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, TestWaitMs);
    list.SetRows(Rows({"d", "b", "c", "a"}, {"/d", "/b", "/c", "/a"})); // refill
    QCOMPARE(model->rowCount(), 4);
    // The first update moves a row, "c" to "z" at the end. The second changes "a" to "a2", which
    // stays first, so both an edit with a move and one without are covered.
    QVERIFY(list.UpdateRow(2, 5, QStringLiteral("z"), QStringLiteral("n"), QStringLiteral("/z")));
    QVERIFY(list.UpdateRow(3, 3, QStringLiteral("a2"), QString(), QStringLiteral("/a")));
    list.InsertRows(Rows({"e", "aa"}, {}, 10));
    // The order is a2, aa, b, d, e, z. IDs 0 and 11 are "d" and "aa", which are not neighbours, so
    // the rows leave from two separate places.
    QCOMPARE(list.RemoveRows({0, 11}), 2);
    QCOMPARE(model->rowCount(), 4);
    for (const int column : {0, 1, 2}) // header sorts, both ways
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder})
            list.SortBy(column, order);
    list.SortBy(0, Qt::AscendingOrder);
    QCOMPARE(Captions(list), (QStringList{"a2", "b", "e", "z"}));
    list.Clear();
    QCOMPARE(model->rowCount(), 0);
    // Inserting into a list that was just cleared covers the step from no rows to the first one.
    list.InsertRows(Rows({"x"}));
    QCOMPARE(model->rowCount(), 1);
}

// Makes a main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ListViewTest)
#include "tst_ListView.moc"
