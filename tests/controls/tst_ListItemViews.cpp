// SPDX-License-Identifier: GPL-3.0-or-later
// How the shortcut list's views show its rows: the four view styles sharing one selection,
// pictures, plain-text cells, the repaints at a change of activation and of focus (the group
// tree's beside the list's), and the large-icon captions over two lines.

#include "ListFixture.h"
#include "controls/ImageList.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/Tree.h"
#include "support/Waits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QIcon Swatch(QColor color, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

class ListItemViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void viewStyles();
    void pictures();
    void plainText();
    void activationRepaint_data();
    void activationRepaint();
    void focusRepaint_data();
    void focusRepaint();
    void iconCaptionLines_data();
    void iconCaptionLines();
    void iconCaptionsStartAtTop();
    void iconCaptionWords_data();
    void iconCaptionWords();
};

void ListItemViewsTest::viewStyles() {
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
    QCOMPARE(report->model()->columnCount(), 5); // and the two times of use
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

void ListItemViewsTest::pictures() {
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

void ListItemViewsTest::plainText() {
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

// Large-icon captions over two lines: the first breaks between words where they fit, inside a
// word that does not; the second takes the rest and only it ends in an ellipsis.
void ListItemViewsTest::iconCaptionLines_data() {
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

void ListItemViewsTest::iconCaptionLines() {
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
void ListItemViewsTest::iconCaptionWords_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("word and number") << "Инструкция №21";
    QTest::newRow("name with extension") << "Письмо.txt";
    QTest::newRow("three words") << "Протокол заседания №5";
    QTest::newRow("hyphenated") << "Счёт-фактура 12";
    QTest::newRow("dated") << "Отчёт 2024-03-31.pdf";
    QTest::newRow("latin") << "Invoice final.docx";
    QTest::newRow("one word wider than the cell") << "Достопримечательности";
}

void ListItemViewsTest::iconCaptionWords() {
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
void ListItemViewsTest::iconCaptionsStartAtTop() {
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

void ListItemViewsTest::activationRepaint_data() {
    QTest::addColumn<bool>("tree");
    QTest::addColumn<bool>("inactiveText");
    QTest::newRow("list, inactive text of its own") << false << true;
    QTest::newRow("tree, inactive text of its own") << true << true;
    QTest::newRow("list, one look for both") << false << false;
    QTest::newRow("tree, one look for both") << true << false;
}

// A change of the window's activation repaints a view exactly when its look changes with it:
// when the palette's inactive colours differ from the active ones.
void ListItemViewsTest::activationRepaint() {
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

void ListItemViewsTest::focusRepaint_data() {
    QTest::addColumn<bool>("tree");
    QTest::newRow("list") << false;
    QTest::newRow("tree") << true;
}

// A change of the focus repaints the selected row in the colours of the new focus (on the
// screen, not only in a fresh picture) and leaves the other rows as they were drawn.
void ListItemViewsTest::focusRepaint() {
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

QTEST_MAIN(ListItemViewsTest)
#include "tst_ListItemViews.moc"
