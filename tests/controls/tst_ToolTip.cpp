// SPDX-License-Identifier: GPL-3.0-or-later
// Tooltips of plain text: what a tooltip shows of them is the text as typed, markup, entities,
// white space and line breaks included; text that a tooltip would show as it is stays unchanged.
#include "controls/ToolTip.h"
#include "support/ShownToolTip.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>

// Feeds texts to PlainToolTip and compares what a tooltip shows of the result with the text that
// went in. Each row of the data gives a text and whether it should come back unchanged. The test
// then either compares the two strings or checks that Qt would take the converted one as rich
// text.
class TToolTipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownAsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("plain text") << QStringLiteral("Графические ресурсы (свободно)") << true;
        QTest::newRow("key hint") << QStringLiteral("Найти [Ctrl+F]") << true;
        QTest::newRow("tags") << QStringLiteral("<b>x</b> и <i>y</i>") << false;
        QTest::newRow("image tag") << QStringLiteral("<img src=x onerror=alert(1)>") << false;
        QTest::newRow("less-than") << QStringLiteral("a < b > c") << false;
        QTest::newRow("path with a tag") << QStringLiteral("/home/u/<b>отчёт</b>.odt") << false;
        QTest::newRow("entity") << QStringLiteral("&lt;b&gt; &amp;") << false;
        // A bare ampersand or an amp entity does not make Qt take a text as rich, so this one
        // needs no conversion, while the lt entity in the row above does.
        QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry &amp;") << true;
        QTest::newRow("line breaks")
            << QStringLiteral("строка 1\nстрока 2\n\nстрока 4\n\tотступ  два пробела") << true;
        QTest::newRow("line breaks after a tag")
            << QStringLiteral("<b>x</b>\nстрока 2\n\nстрока 4\n\tотступ  два пробела") << false;
        // Qt's guess stops at the first line break, so a tag after it is shown literally anyway.
        QTest::newRow("tag on a later line") << QStringLiteral("строка 1\n<b>x</b>") << true;
        QTest::newRow("no tag") << QStringLiteral("a <= b, c > d") << true;
        QTest::newRow("empty") << QString() << true;
    }
    void shownAsTyped() {
        QFETCH(QString, text);
        QFETCH(bool, unchanged);
        const QString tip = PlainToolTip(text);
        QCOMPARE(tip.isEmpty(), text.isEmpty());
        QCOMPARE(ShownToolTip(tip), text);
        if (unchanged)
            QCOMPARE(tip, text);
        else
            QVERIFY(Qt::mightBeRichText(tip));
    }
};

QTEST_MAIN(TToolTipTest)
#include "tst_ToolTip.moc"
