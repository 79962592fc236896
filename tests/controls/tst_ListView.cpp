// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list control: caption order, re-sorting, selection, view styles sharing one
// selection, pictures, plain-text cells, mouse use, drops and a list of 100,000 shortcuts.

#include "controls/DragSource.h"
#include "controls/ImageList.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/Tree.h"
#include "core/Collation.h"
#include "support/Waits.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Items with the given captions, in that order, each with its position as state index.
void Fill(TShortcutListView& list, const QStringList& captions) {
    for (int i = 0; i < captions.size(); ++i) {
        TListItem* item = list.AddItem();
        item->SetCaption(captions[i]);
        item->SubItems << QStringLiteral("notes %1").arg(i) << QStringLiteral("/path/%1").arg(i);
        item->StateIndex = i;
    }
}

QStringList Captions(const TShortcutListView& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Item(i)->Caption();
    return out;
}

TListItem* ByCaption(const TShortcutListView& list, const QString& caption) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->Caption() == caption)
            return list.Item(i);
    return nullptr;
}

// Rows as the refill gives them: state index i, image i, notes "n<i>", path from `paths`.
TListRows Rows(const QStringList& captions, const QStringList& paths = {}, int firstId = 0) {
    TListRows rows;
    for (int i = 0; i < captions.size(); ++i) {
        const QByteArray notes = "n" + QByteArray::number(firstId + i);
        const QByteArray path = paths.value(i).toUtf8();
        rows.Append(firstId + i, firstId + i, captions[i].toUtf8(), notes, path);
    }
    return rows;
}

QIcon Swatch(QColor color, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

class ListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void sortOrder_data();
    void sortOrder();
    void resortOnCaption();
    void itemsAndCounts();
    void selectionOrder();
    void selectByStateIndex();
    void viewStyles();
    void pictures();
    void plainText();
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
    void activationRepaint_data();
    void activationRepaint();
    void focusRepaint_data();
    void focusRepaint();
    void targetMarks_data();
    void targetMarks();
    void modelContract();
    void iconCaptionLines_data();
    void iconCaptionLines();
    void iconCaptionsStartAtTop();
    void iconCaptionWords_data();
    void iconCaptionWords();
};

void ListViewTest::sortOrder_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("russian, case-sensitive")
        << QStringList{"Яблоко", "арбуз", "Арбуз", "ёж", "Ель", "ель", "Ёж"}
        << QStringList{"арбуз", "Арбуз", "ёж", "Ёж", "ель", "Ель", "Яблоко"};
    QTest::newRow("latin, case-sensitive") << QStringList{"beta", "Alpha", "alpha", "Beta", "a"}
                                           << QStringList{"a", "alpha", "Alpha", "beta", "Beta"};
    QTest::newRow("digits and empty")
        << QStringList{"b", "", "10", "2", "a"} << QStringList{"", "2", "10", "a", "b"};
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
    const int before = changes;
    h->SetCaption(QStringLiteral("a"));
    QVERIFY(changes > before);
    QCOMPARE(Captions(list), (QStringList{"a", "b", "d", "f"}));
    QCOMPARE(h->Index(), 0);
    QCOMPARE(list.Item(0), h);
    QVERIFY(h->Selected()); // the selection moves with the item
    QCOMPARE(list.Selected(), h);
    QCOMPARE(list.SelCount(), 1);
    // Equal captions keep the order they had.
    ByCaption(list, "f")->SetCaption(QStringLiteral("b"));
    QCOMPARE(list.Item(1)->StateIndex, 0);
    QCOMPARE(list.Item(2)->StateIndex, 2);
    // Also once the views have rows: after the event loop ran.
    list.show();
    QApplication::processEvents();
    ByCaption(list, "d")->SetCaption(QStringLiteral("A"));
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
    QCOMPARE(list.Item(2)->Caption(), QStringLiteral("y"));
    for (int bad : {-1, 3}) {
        try {
            list.Item(bad);
            QFAIL("no error");
        } catch (const std::out_of_range&) {
        }
    }
    list.Item(1)->SetSelected(true);
    int changes = 0;
    connect(&list, &TShortcutListView::OnChange, this, [&] { ++changes; });
    list.Clear();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.SelCount(), 0);
    QCOMPARE(list.Selected(), nullptr);
    QVERIFY(changes > 0);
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
    QVERIFY(changes >= 2);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("b")); // first in display order
    QCOMPARE(list.SelCount(), 2);
    QVERIFY(ByCaption(list, "d")->Selected());
    QVERIFY(!ByCaption(list, "c")->Selected());
    ByCaption(list, "b")->SetSelected(false);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("d"));
    // Renaming moves the first selected item in display order.
    ByCaption(list, "e")->SetSelected(true);
    ByCaption(list, "e")->SetCaption(QStringLiteral("0"));
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("0"));
    QCOMPARE(list.SelCount(), 2);
    list.ClearSelection();
    QCOMPARE(list.SelCount(), 0);
    QCOMPARE(list.Selected(), nullptr);
}

void ListViewTest::viewStyles() {
    TShortcutListView list;
    list.resize(400, 300);
    Fill(list, {"c", "a", "b", "d"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    QCOMPARE(list.ViewStyle(), TViewStyle::vsIcon);
    ByCaption(list, "b")->SetSelected(true);
    ByCaption(list, "d")->SetSelected(true);
    QList<QAbstractItemView*> seen;
    for (TViewStyle style : {TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport,
                             TViewStyle::vsIcon, TViewStyle::vsReport}) {
        list.SetViewStyle(style);
        QCOMPARE(list.ViewStyle(), style);
        QAbstractItemView* view = list.ActiveView();
        QVERIFY(view->isVisible());
        seen << view;
        QApplication::processEvents();
        QCOMPARE(list.SelCount(), 2);
        QCOMPARE(list.Selected()->Caption(), QStringLiteral("b"));
        // The view shows the same selection as the list reports.
        QCOMPARE(view->selectionModel()->isSelected(view->model()->index(1, 0)), true);
        QCOMPARE(view->selectionModel()->isSelected(view->model()->index(0, 0)), false);
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(view->dragEnabled());
    }
    QCOMPARE(seen[2], seen[4]);
    QVERIFY(seen[0] != seen[1] && seen[1] != seen[2] && seen[2] != seen[3]);

    list.SetViewStyle(TViewStyle::vsIcon);
    auto* icons = qobject_cast<QListView*>(list.ActiveView());
    QVERIFY(icons);
    QCOMPARE(icons->viewMode(), QListView::IconMode);
    QCOMPARE(icons->iconSize(), QSize(32, 32));
    QVERIFY(icons->wordWrap());
    QCOMPARE(icons->movement(), QListView::Static);
    list.SetViewStyle(TViewStyle::vsSmallIcon);
    auto* small = qobject_cast<QListView*>(list.ActiveView());
    QCOMPARE(small->viewMode(), QListView::ListMode);
    QCOMPARE(small->flow(), QListView::LeftToRight);
    QVERIFY(small->isWrapping());
    QCOMPARE(small->iconSize(), QSize(16, 16));
    list.SetViewStyle(TViewStyle::vsList);
    auto* columns = qobject_cast<QListView*>(list.ActiveView());
    QCOMPARE(columns->flow(), QListView::TopToBottom);
    QVERIFY(columns->isWrapping());
    list.SetViewStyle(TViewStyle::vsReport);
    auto* report = qobject_cast<QTreeView*>(list.ActiveView());
    QVERIFY(report);
    QVERIFY(!report->rootIsDecorated());
    QCOMPARE(report->model()->columnCount(), 3);
    QStringList titles;
    for (int c = 0; c < 3; ++c) {
        titles << report->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(report->header()->sectionSize(c), 150);
    }
    QCOMPARE(titles, (QStringList{"Документ", "Примечания", "Путь"}));
    const QModelIndex notes = report->model()->index(0, 1);
    QCOMPARE(notes.data().toString(), QStringLiteral("notes 1"));
    QCOMPARE(report->model()->index(0, 2).data().toString(), QStringLiteral("/path/1"));
    // A number outside the four styles changes nothing.
    list.SetViewStyle(TViewStyle(7));
    QCOMPARE(list.ViewStyle(), TViewStyle::vsReport);
    // The selection stays marked without the focus.
    const QPalette pal = report->palette();
    QCOMPARE(pal.color(QPalette::Inactive, QPalette::Highlight),
             pal.color(QPalette::Active, QPalette::Highlight));
}

void ListViewTest::pictures() {
    TImageList large(QSize(32, 32)), small(QSize(16, 16));
    large.Add(Swatch(Qt::red, 32));
    large.Add(Swatch(Qt::blue, 32));
    small.Add(Swatch(Qt::green, 16));
    small.Add(Swatch(Qt::yellow, 16));
    TShortcutListView list;
    list.SetLargeImages(&large);
    list.SetSmallImages(&small);
    Fill(list, {"b", "a", "c"});
    ByCaption(list, "b")->ImageIndex = 0;
    ByCaption(list, "a")->ImageIndex = 1;
    ByCaption(list, "c")->ImageIndex = -1;
    list.show();
    QApplication::processEvents();
    auto colour = [&](int row) {
        const QModelIndex index = list.ActiveView()->model()->index(row, 0);
        const QVariant icon = index.data(Qt::DecorationRole);
        if (!icon.isValid())
            return QColor();
        return icon.value<QIcon>().pixmap(8, 8).toImage().pixelColor(4, 4);
    };
    QCOMPARE(colour(0), QColor(Qt::blue)); // "a" has image 1, taken from the large list
    QCOMPARE(colour(1), QColor(Qt::red));
    QCOMPARE(colour(2), QColor());
    list.SetViewStyle(TViewStyle::vsReport);
    QCOMPARE(colour(0), QColor(Qt::yellow)); // small list from now on
    QCOMPARE(colour(1), QColor(Qt::green));
}

void ListViewTest::plainText() {
    TShortcutListView list;
    Fill(list, {"<b>x</b>"});
    list.Item(0)->SubItems[0] = QStringLiteral("<img src=x>&amp;");
    list.SetViewStyle(TViewStyle::vsReport);
    list.show();
    QApplication::processEvents();
    QAbstractItemModel* model = list.ActiveView()->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("<b>x</b>"));
    for (int column : {0, 1}) {
        const QString tip = model->index(0, column).data(Qt::ToolTipRole).toString();
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument shown;
        shown.setHtml(tip);
        QCOMPARE(shown.toPlainText(), model->index(0, column).data().toString());
    }
    QVERIFY(!model->index(0, 0).flags().testFlag(Qt::ItemIsEditable));
}

void ListViewTest::mouse() {
    TShortcutListView list;
    list.resize(500, 300);
    Fill(list, {"a", "b", "c"});
    list.SetViewStyle(TViewStyle::vsReport);
    list.show();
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
    const QPoint onB = view->visualRect(view->model()->index(1, 0)).center();
    const QPoint onC = view->visualRect(view->model()->index(2, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onC);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("c"));
    QVERIFY(changes > 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onB);
    QCOMPARE(list.SelCount(), 2);
    QCOMPARE(list.Selected()->Caption(), QStringLiteral("b"));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    QCOMPARE(doubles, 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(20, view->viewport()->height() - 5));
    QCOMPARE(doubles, 1); // not on an item
    // The same click works in the icon view, where the items sit on a grid.
    list.SetViewStyle(TViewStyle::vsIcon);
    QApplication::processEvents();
    view = list.ActiveView();
    const QPoint onA = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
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
    connect(&list, &TShortcutListView::OnExternalDrop, this,
            [&](const QMimeData* data, bool& accepted) {
                received << data->urls();
                accepted = answer;
            });
    QWidget* port = list.ActiveView()->viewport();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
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
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0], files.urls());
    // A drag of this program's own shortcuts is not dropped on the list.
    QMimeData own;
    own.setData(QString::fromLatin1(TShortcutListView::ItemsMimeType), "1");
    own.setUrls(files.urls());
    DragSource::Mark(&own, port);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &own, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPoint(10, 10), Qt::MoveAction, &own, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    QCOMPARE(received.size(), 2);
}

void ListViewTest::dragData() {
    TShortcutListView list;
    Fill(list, {"c", "a", "b"});
    ByCaption(list, "c")->SetSelected(true);
    ByCaption(list, "a")->SetSelected(true);
    list.show();
    QApplication::processEvents();
    QAbstractItemView* view = list.ActiveView();
    const QModelIndexList dragged = view->selectionModel()->selectedIndexes();
    std::unique_ptr<QMimeData> data(view->model()->mimeData(dragged));
    QVERIFY(data->hasFormat(QString::fromLatin1(TShortcutListView::ItemsMimeType)));
    // The shortcuts' state indexes, in display order.
    QCOMPARE(data->data(QString::fromLatin1(TShortcutListView::ItemsMimeType)), QByteArray("1,0"));
    QDropEvent drop(QPoint(1, 1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(DragSource::Of(&drop), &list);
    // Pressing on a selected item and moving drags every selected shortcut.
    list.resize(400, 300);
    list.SetViewStyle(TViewStyle::vsReport);
    QApplication::processEvents();
    view = list.ActiveView();
    const QPoint onC = view->visualRect(view->model()->index(2, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, onC);
    QTest::mouseMove(view->viewport(), onC + QPoint(3, 0));
    QTest::mouseMove(view->viewport(), onC + QPoint(QApplication::startDragDistance() + 10, 10));
    const QList<QDrag*> drags = view->findChildren<QDrag*>();
    QCOMPARE(drags.size(), 1);
    QCOMPARE(drags[0]->mimeData()->data(QString::fromLatin1(TShortcutListView::ItemsMimeType)),
             QByteArray("1,0"));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onC);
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
    for (int i = 0; i < Rows_; ++i)
        captions << QStringLiteral("Ярлык %1").arg((i * 7919) % Rows_);
    TShortcutListView list;
    list.resize(400, 300);
    list.SetRows(Rows(captions));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    list.SetViewStyle(style == int(TViewStyle::vsIcon) ? TViewStyle::vsReport : TViewStyle::vsIcon);
    QApplication::processEvents();
    list.SetViewStyle(TViewStyle(style));
    QAbstractItemView* view = list.ActiveView();
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(list.Item(1)->Selected());
    QVERIFY(list.Item(Rows_ - 1)->Selected());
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
    list.hide();
    for (int i = 0; i < 100000; ++i) {
        TListItem* item = list.AddItem();
        // A shuffled mix of Russian and Latin captions of both cases.
        const int k = int((quint64(i) * 7919) % 100000);
        item->SetCaption((k % 2 ? QStringLiteral("Ярлык ") : QStringLiteral("shortcut ")) +
                         QString::number(k % 1000) + (k % 3 ? u'a' : u'A'));
        item->SubItems << QString() << QStringLiteral("/tmp/%1").arg(k);
        item->StateIndex = k;
        item->ImageIndex = 0;
    }
    list.Item(0); // the first look by index sorts
    qInfo("100,000 shortcuts added and sorted in %lld ms", timer.elapsed());
    list.show();
    QApplication::processEvents();
    qInfo("100,000 shortcuts added, sorted and shown in %lld ms", timer.elapsed());
    QCOMPARE(list.Count(), 100000);
    QCOMPARE(list.ActiveView()->model()->rowCount(), 100000);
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

// Large-icon captions over two lines: the first breaks between words where they fit, inside a
// word that does not; the second takes the rest and only it ends in an ellipsis.
void ListViewTest::iconCaptionLines_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("fits"); // the text the line width is made for
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one word broken inside") << "Документация"
                                            << "Документ" << QStringList{"Документ", "ация"};
    QTest::newRow("broken between words") << "Счёт за март"
                                          << "Счёт за" << QStringList{"Счёт за", "март"};
    QTest::newRow("short") << "A"
                           << "README_" << QStringList{"A"};
    QTest::newRow("empty") << ""
                           << "README_" << QStringList{};
    QTest::newRow("too long: ellipsis on the second line")
        << "abcdefghijklmnopqrstuvwxyz"
        << "abcdefgh" << QStringList{"abcdefgh", "…"};
}

void ListViewTest::iconCaptionLines() {
    QFETCH(QString, caption);
    QFETCH(QString, fits);
    QFETCH(QStringList, lines);
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(fits) + 1;
    const QStringList got = TShortcutListView::IconCaptionLines(caption, font, width);
    if (lines.size() == 2 && lines[1] == QStringLiteral("…")) {
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], lines[0]);
        QVERIFY2(got[1].endsWith(QChar(0x2026)), qPrintable(got[1]));
        QVERIFY(got[1].size() > 1);
        QVERIFY(fm.horizontalAdvance(got[1]) <= width);
        QVERIFY(caption.startsWith(got[0] + got[1].chopped(1)));
    } else {
        QCOMPARE(got, lines);
    }
}

// In the real view's cells a caption breaks between words; a word breaks inside only where it
// alone is wider than the cell, and a line never ends inside a word that the next line shows
// whole.
void ListViewTest::iconCaptionWords_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("word and number") << "Инструкция №21";
    QTest::newRow("name with extension") << "Письмо.txt";
    QTest::newRow("three words") << "Протокол заседания №5";
    QTest::newRow("hyphenated") << "Счёт-фактура 12";
    QTest::newRow("dated") << "Отчёт 2024-03-31.pdf";
    QTest::newRow("latin") << "Invoice final.docx";
    QTest::newRow("one word wider than the cell") << "Достопримечательности";
}

void ListViewTest::iconCaptionWords() {
    QFETCH(QString, caption);
    TShortcutListView list;
    const auto* view = static_cast<QListView*>(list.ActiveView());
    const int cell = view->gridSize().width() - 4;
    const int width = TShortcutListView::IconCaptionWidth(cell);
    const QFont font = list.font();
    const QFontMetrics fm(font);
    const QStringList lines = TShortcutListView::IconCaptionLines(caption, font, width);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.size() <= 2);
    for (const QString& line : lines)
        QVERIFY2(fm.horizontalAdvance(line) + 4 <= cell, qPrintable(line));
    const bool elided = lines.last().endsWith(QChar(0x2026));
    for (const QString& word : caption.split(QLatin1Char(' '))) {
        if (fm.horizontalAdvance(word) + 4 > cell) // wider than the cell and its margins
            continue;
        bool whole = false;
        for (const QString& line : lines)
            whole = whole || line.split(QLatin1Char(' ')).contains(word);
        // only the elided last line may cut a word that fits
        if (!whole && elided && !lines.first().contains(word))
            whole = true;
        QVERIFY2(
            whole,
            qPrintable(QStringLiteral("«%1» broken: %2").arg(word, lines.join(QLatin1Char('|')))));
    }
    if (!elided)
        QCOMPARE(lines.join(QLatin1Char(' ')).remove(QLatin1Char(' ')),
                 QString(caption).remove(QLatin1Char(' ')));
}

// In the real view every caption of a row starts at the same height, one line or two, and a
// one-word caption of the cell's width is shown whole over its two lines.
void ListViewTest::iconCaptionsStartAtTop() {
    TShortcutListView list;
    list.resize(500, 300);
    Fill(list, {"A", "README_noext", "Очень длинное название документа"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, TestWaitMs));
    QApplication::processEvents();
    auto* view = static_cast<QListView*>(list.ActiveView());
    view->selectionModel()->clearCurrentIndex(); // no focus frame in the picture
    const int cellWidth = view->gridSize().width() - 4;
    QCOMPARE(TShortcutListView::IconCaptionLines("README_noext", view->font(),
                                                 TShortcutListView::IconCaptionWidth(cellWidth))
                 .join(QString()),
             QStringLiteral("README_noext"));
    const QImage image = view->viewport()->grab().toImage();
    QList<int> tops;
    QList<int> rowsOfInk;
    for (int i = 0; i < 3; ++i) {
        const QRect cell = view->visualRect(view->model()->index(i, 0));
        QCOMPARE(cell.top(), view->visualRect(view->model()->index(0, 0)).top());
        const QRgb background = image.pixel(cell.topLeft());
        int top = -1;
        int inked = 0;
        for (int y = cell.top(); y <= cell.bottom() && y < image.height(); ++y) {
            bool ink = false;
            for (int x = cell.left(); x <= cell.right() && !ink; ++x)
                ink = image.pixel(x, y) != background;
            if (ink && top < 0)
                top = y;
            inked += ink;
        }
        tops << top;
        rowsOfInk << inked;
    }
    QVERIFY(tops[0] >= 0);
    QCOMPARE(tops[1], tops[0]);
    QCOMPARE(tops[2], tops[0]);
    // Two lines of text take more rows than one.
    QVERIFY(rowsOfInk[2] > rowsOfInk[0]);
}

void ListViewTest::naturalOrder_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("numbers inside captions")
        << QStringList{"Акт №10010", "Акт №101", "Акт №2", "Акт №1001"}
        << QStringList{"Акт №2", "Акт №101", "Акт №1001", "Акт №10010"};
    QTest::newRow("several digit runs") << QStringList{"v1.10", "v1.9", "v10.1", "v2.0"}
                                        << QStringList{"v1.9", "v1.10", "v2.0", "v10.1"};
    QTest::newRow("digits before letters, case after")
        << QStringList{"Отчёт", "отчёт 3", "2 отчёта", "отчёт 20", "Отчёт 3"}
        << QStringList{"2 отчёта", "Отчёт", "отчёт 3", "Отчёт 3", "отчёт 20"};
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
    QCOMPARE(Captions(list), (QStringList{"а", "б", "в"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    QCOMPARE(Captions(list), (QStringList{"а", "б", "в"}));
    click(0);
    QCOMPARE(Captions(list), (QStringList{"в", "б", "а"}));
    QCOMPARE(list.SortColumn(), 0);
    QCOMPARE(list.SortOrder(), Qt::DescendingOrder);
    // new rows go where the chosen order puts them
    list.InsertRows(Rows({"г"}, {"/0"}, 10));
    QCOMPARE(Captions(list), (QStringList{"г", "в", "б", "а"}));
}

void ListViewTest::activationRepaint_data() {
    QTest::addColumn<bool>("tree");
    QTest::addColumn<bool>("inactiveText");
    QTest::newRow("list, inactive text of its own") << false << true;
    QTest::newRow("tree, inactive text of its own") << true << true;
    QTest::newRow("list, one look for both") << false << false;
    QTest::newRow("tree, one look for both") << true << false;
}

// A change of the window's activation repaints a view exactly when its look changes with it:
// when the palette's inactive colours differ from the active ones.
void ListViewTest::activationRepaint() {
    QFETCH(bool, tree);
    QFETCH(bool, inactiveText);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new TShortcutListView(&window);
    list->SetRows(Rows({"a", "b"}));
    auto* groups = new TGroupTreeView(&window);
    groups->AddChild(nullptr, QStringLiteral("g"));
    layout->addWidget(list);
    layout->addWidget(groups);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWaitMs));
    QAbstractItemView* view = tree ? static_cast<QAbstractItemView*>(groups) : list->ActiveView();
    if (inactiveText) {
        QPalette pal = view->palette();
        pal.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
        view->setPalette(pal);
    }
    QApplication::processEvents();
    int painted = 0;
    struct TCount : QObject {
        int& N;
        explicit TCount(int& n) : N(n) {}
        bool eventFilter(QObject*, QEvent* e) override {
            N += e->type() == QEvent::Paint;
            return false;
        }
    } count(painted);
    view->viewport()->installEventFilter(&count);
    for (QEvent::Type type : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
        painted = 0;
        QEvent change(type);
        QApplication::sendEvent(&window, &change);
        QApplication::processEvents();
        QCOMPARE(painted > 0, inactiveText);
    }
}

void ListViewTest::focusRepaint_data() {
    QTest::addColumn<bool>("tree");
    QTest::newRow("list") << false;
    QTest::newRow("tree") << true;
}

// A change of the focus repaints the selected row in the colours of the new focus (on the
// screen, not only in a fresh picture) and leaves the other rows as they were drawn.
void ListViewTest::focusRepaint() {
    QFETCH(bool, tree);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new TShortcutListView(&window);
    auto* groups = new TGroupTreeView(&window);
    auto* other = new QLineEdit(&window);
    QStringList captions;
    for (int i = 0; i < 40; ++i) {
        captions << QStringLiteral("row %1").arg(i, 2, 10, QLatin1Char('0'));
        groups->AddChild(nullptr, captions.last());
    }
    list->SetRows(Rows(captions));
    list->SetViewStyle(TViewStyle::vsReport);
    layout->addWidget(list);
    layout->addWidget(groups);
    layout->addWidget(other);
    window.resize(400, 800);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestWaitMs));
    QAbstractItemView* view = tree ? static_cast<QAbstractItemView*>(groups) : list->ActiveView();
    view->setCurrentIndex(view->model()->index(3, 0));
    other->setFocus();
    QApplication::processEvents();
    const QRect cell = view->visualRect(view->model()->index(3, 0));
    QVERIFY(!cell.isEmpty());
    const QRect row(0, cell.top(), view->viewport()->width(), cell.height());
    struct TRegion : QObject {
        QRegion Painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                Painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } paints;
    view->viewport()->installEventFilter(&paints);
    const QPalette app = QApplication::palette(view);
    for (bool focused : {true, false}) {
        paints.Painted = QRegion();
        if (focused)
            view->setFocus();
        else
            other->setFocus();
        QApplication::processEvents();
        QCOMPARE(view->hasFocus(), focused);
        QVERIFY(!paints.Painted.isEmpty());
        QVERIFY2(paints.Painted.subtracted(QRegion(row)).isEmpty(),
                 qPrintable(QStringLiteral("painted %1 rows' height")
                                .arg(paints.Painted.boundingRect().height() / cell.height())));
        // the screen shows the colour a fresh picture of the view has (to the rounding of the
        // window's pixel format), the highlight with the focus and the grey without
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        const QPoint inPort(row.right() - 4, row.center().y());
        const QColor shown = screen.pixelColor(view->viewport()->mapTo(&window, inPort));
        const QColor fresh = view->viewport()->grab().toImage().pixelColor(inPort);
        const QColor expected = focused ? Palette::Highlight(app) : Palette::InactiveSelection(app);
        for (const QColor& c : {shown, fresh})
            QVERIFY2(qAbs(c.red() - expected.red()) <= 2 &&
                         qAbs(c.green() - expected.green()) <= 2 &&
                         qAbs(c.blue() - expected.blue()) <= 2,
                     qPrintable(c.name() + QStringLiteral(" for ") + expected.name()));
    }
    QVERIFY(Palette::Highlight(app) != Palette::InactiveSelection(app));
}

void ListViewTest::targetMarks_data() {
    QTest::addColumn<int>("place"); // where the mark says the row stood
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("marked");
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
    list.SetRows(Rows({"a", "b", "c", "d"}, {"/a", "/b", "/c", "/d"}));
    QCOMPARE(list.Item(2)->StateIndex, 2);
    const QList<int> changed =
        list.SetTargetMarks({{2, path, true, place}, {77, QStringLiteral("/x"), true, 1}});
    QCOMPARE(changed, marked ? QList<int>{2} : QList<int>{});
    for (int id = 0; id < 4; ++id)
        QCOMPARE(list.TargetMissing(id), marked && id == 2);
    // and an answer that the file is there takes the mark away
    if (marked) {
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
    QCOMPARE(Captions(list), (QStringList{"b", "f", "h", "z"}));
    QCOMPARE(list.Item(3), d);
    QCOMPARE(d->SubItems, (QStringList{"заметка", "/z"}));
    QCOMPARE(d->ImageIndex, 7);
    QCOMPARE(list.SelectedStateIndexes(), (QList<int>{1}));
    QCOMPARE(list.ActiveView()->model()->index(3, 2).data().toString(), QStringLiteral("/z"));
    QVERIFY(!list.UpdateRow(99, 0, QStringLiteral("x"), {}, {}));
    // rows leave by state index, neighbours or not
    QCOMPARE(list.RemoveRows({0, 3, 42}), 2);
    QCOMPARE(Captions(list), (QStringList{"f", "z"}));
    QCOMPARE(list.StateIndexes(), (QList<int>{2, 1}));
    // the greatest state index, leaving one out, an item object's own included
    QCOMPARE(list.MaxStateIndex(-1), std::optional<int>(2));
    QCOMPARE(list.MaxStateIndex(2), std::optional<int>(1));
    d->StateIndex = 50;
    QCOMPARE(list.MaxStateIndex(-1), std::optional<int>(50));
    d->StateIndex = 1;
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
    QCOMPARE(list.Item(13)->Caption(), QStringLiteral("m10"));
    QCOMPARE(list.Item(103)->Caption(), QStringLiteral("z"));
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
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(list, {"в", "а", "б"}); // fill item by item: the rows are announced in one step later
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, TestWaitMs);
    list.SetRows(Rows({"d", "b", "c", "a"}, {"/d", "/b", "/c", "/a"})); // refill
    QCOMPARE(model->rowCount(), 4);
    QVERIFY(list.UpdateRow(2, 5, QStringLiteral("z"), QStringLiteral("n"), QStringLiteral("/z")));
    QVERIFY(list.UpdateRow(3, 3, QStringLiteral("a2"), QString(), QStringLiteral("/a")));
    list.InsertRows(Rows({"e", "aa"}, {}, 10));
    QCOMPARE(list.RemoveRows({0, 11}), 2);
    QCOMPARE(model->rowCount(), 4);
    for (const int column : {0, 1, 2}) // header sorts, both ways
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder})
            list.SortBy(column, order);
    list.SortBy(0, Qt::AscendingOrder);
    QCOMPARE(Captions(list), (QStringList{"a2", "b", "e", "z"}));
    list.Clear();
    QCOMPARE(model->rowCount(), 0);
    list.InsertRows(Rows({"x"}));
    QCOMPARE(model->rowCount(), 1);
}

QTEST_MAIN(ListViewTest)
#include "tst_ListView.moc"
