// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line label of the information panel: a long path is shortened in the middle for
// display only, so its start and its file name stay readable and the label's text stays whole.
#include "controls/ElidedLabel.h"

#include <QApplication>
#include <QTest>

class ElidedLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("fits") << QStringLiteral("/home/u/a.txt") << false;
        QTest::newRow("long path")
            << QStringLiteral("/home/user/Документы/Бухгалтерия/2024/Квартал 4/Отчёты/"
                              "Сводный отчёт о движении денежных средств.ods")
            << true;
        QTest::newRow("markup shown as typed") << QStringLiteral("<b>x</b>") << false;
    }
    void shownText() {
        QFETCH(QString, text);
        QFETCH(bool, shortened);
        TElidedLabel label(QStringLiteral("..."));
        label.resize(200, label.fontMetrics().height());
        label.setText(text);
        QCOMPARE(label.text(), text);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        const QString shown = label.ShownText();
        QCOMPARE(shown != text, shortened);
        if (shortened) {
            QVERIFY(shown.contains(QChar(0x2026)));
            QVERIFY(text.startsWith(shown.section(QChar(0x2026), 0, 0)));
            QVERIFY(text.endsWith(shown.section(QChar(0x2026), 1)));
            QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width());
        }
        // It paints either way without trouble.
        QVERIFY(!label.grab().isNull());
    }
};

QTEST_MAIN(ElidedLabelTest)
#include "tst_ElidedLabel.moc"
