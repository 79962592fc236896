// SPDX-License-Identifier: GPL-3.0-or-later
// The gauge control on its own: clamping, the inverted percentage, its hint and popup menu,
// what a screen reader gets of it.

#include "monitor/ResGauge.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// Pixels of exactly this colour inside the rectangle.
int CountColor(const QImage& image, const QRect& area, const QColor& color) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb())
                ++n;
    return n;
}

} // namespace

class TestGauge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clampsToRange_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("below") << -7 << 0 << "0%";
        QTest::newRow("zero") << 0 << 0 << "0%";
        QTest::newRow("inside") << 42 << 42 << "42%";
        QTest::newRow("full") << 100 << 100 << "100%";
        QTest::newRow("above") << 65535 << 100 << "100%";
    }
    void clampsToRange() {
        QFETCH(int, value);
        TResGauge gauge;
        gauge.SetProgress(value);
        QFETCH(int, progress);
        QCOMPARE(gauge.Progress(), progress);
        QFETCH(QString, text);
        QCOMPARE(gauge.PercentText(), text);
        // a screen reader gets a progress bar with the same value
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&gauge);
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::ProgressBar);
        QCOMPARE(shown->text(QAccessible::Value), text);
        QAccessibleValueInterface* values = shown->valueInterface();
        QVERIFY(values);
        QCOMPARE(values->currentValue().toInt(), progress);
        QCOMPARE(values->minimumValue().toInt(), 0);
        QCOMPARE(values->maximumValue().toInt(), 100);
    }

    // The percentage reads over both parts: in the inverse of the background over the empty
    // part and in the inverse of the bar over the filled part. The border is a single line.
    void percentReadsOnBothParts_data() {
        QTest::addColumn<int>("progress");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("empty navy") << 0 << QColor(0, 0, 128);
        QTest::newRow("full navy") << 100 << QColor(0, 0, 128);
        QTest::newRow("full yellow") << 100 << QColor(255, 255, 0);
        QTest::newRow("half red") << 50 << QColor(255, 0, 0);
        // the yellow band: yellow text over white would not read
        QTest::newRow("half yellow") << 50 << QColor(255, 255, 0);
        QTest::newRow("empty yellow") << 0 << QColor(255, 255, 0);
    }
    void percentReadsOnBothParts() {
        QFETCH(int, progress);
        QFETCH(QColor, bar);
        TResGauge gauge;
        gauge.resize(93, 13);
        gauge.SetForeColor(bar);
        const QColor back = gauge.BackColor();
        gauge.SetProgress(progress);
        const QImage image = gauge.grab().toImage();
        const QColor inverse(255 - bar.red(), 255 - bar.green(), 255 - bar.blue());
        QCOMPARE(gauge.InverseColor(), inverse);

        const QRect inner = image.rect().adjusted(1, 1, -1, -1);
        const int split = inner.left() + inner.width() * progress / 100;
        const QRect filled(inner.left(), inner.top(), split - inner.left(), inner.height());
        const QRect empty(split, inner.top(), inner.right() - split + 1, inner.height());
        const QColor backInverse(255 - back.red(), 255 - back.green(), 255 - back.blue());
        if (!filled.isEmpty()) {
            QVERIFY(CountColor(image, filled, bar) > filled.width()); // the bar itself
            QVERIFY2(CountColor(image, filled, inverse) > 0, "no text over the filled part");
            QCOMPARE(CountColor(image, filled, back), 0);
        }
        if (!empty.isEmpty() && empty.width() > 1) {
            QVERIFY(CountColor(image, empty, back) > empty.width());
            QVERIFY2(CountColor(image, empty, backInverse) > 0, "no text over the empty part");
            QCOMPARE(CountColor(image, empty, bar), 0);
        }
        // The border: one line all round, inside of it no border colour on the corners.
        const QColor border = image.pixelColor(0, 0);
        QVERIFY(border != back && border != bar);
        QCOMPARE(image.pixelColor(92, 12), border);
        QVERIFY(image.pixelColor(1, 1) != border);
    }

    void hintIsPlainText() {
        TResGauge gauge;
        gauge.SetHint(QStringLiteral("<b>Графические</b> ресурсы"));
        QCOMPARE(gauge.Hint(), QStringLiteral("<b>Графические</b> ресурсы"));
        QTextDocument shown;
        shown.setHtml(gauge.toolTip());
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Графические</b> ресурсы"));
        gauge.SetHint(QStringLiteral("Графические ресурсы (свободно)"));
        QCOMPARE(gauge.toolTip(), QStringLiteral("Графические ресурсы (свободно)"));
    }

    void rightClickOpensPopupMenu() {
        TResGauge gauge;
        gauge.resize(93, 13);
        gauge.show();
        QMenu menu;
        menu.addAction(QStringLiteral("Системные ресурсы"));
        gauge.SetPopupMenu(&menu);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                gauge.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&gauge, &event);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), TestWaitMs);
        menu.close();

        // Without a menu the click is not taken.
        gauge.SetPopupMenu(nullptr);
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5),
                                gauge.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&gauge, &again);
        QVERIFY(!menu.isVisible());
    }
};

QTEST_MAIN(TestGauge)
#include "tst_Gauge.moc"
