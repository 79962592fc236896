// SPDX-License-Identifier: GPL-3.0-or-later
// The hover label: the font, colour and size it takes while the pointer is over it, and what it
// keeps of changes made meanwhile.

#include "controls/Labels.h"
#include "support/Pointer.h"

#include <QApplication>
#include <QtTest>

namespace {

const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);
const QColor Green(0, 128, 0);

// A link as the About window sets it up: navy bold, maroon bold underlined under the pointer.
void MakeLink(TSensorLabel& label) {
    QFont f = label.font();
    f.setBold(true);
    f.setPointSize(9);
    label.setFont(f);
    label.SetFontColor(Navy);
    label.SetOnColor(Maroon);
    label.SetOnSize(9);
    label.SetOnName(f.family());
    label.SetOnStyle(TSensorLabel::fsBold | TSensorLabel::fsUnderline);
}
} // namespace

class TestSensorLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Steps: E pointer enters, L pointer leaves, F other code makes the font italic,
    // C OnColor set to green, S OnSize set to 20.
    void hoverSteps_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("size");
        QTest::newRow("enter") << "E" << true << Maroon << true << false << 9;
        QTest::newRow("enter, leave") << "EL" << false << Navy << false << false << 9;
        QTest::newRow("second enter keeps the own font")
            << "EEL" << false << Navy << false << false << 9;
        QTest::newRow("leave without enter") << "L" << false << Navy << false << false << 9;
        QTest::newRow("second leave") << "ELL" << false << Navy << false << false << 9;
        QTest::newRow("font change while over is lost")
            << "EFL" << false << Navy << false << false << 9;
        QTest::newRow("font change while away stays")
            << "FEL" << false << Navy << false << true << 9;
        QTest::newRow("colour set while over shows at once")
            << "EC" << true << Green << true << false << 9;
        QTest::newRow("colour set while away waits for enter")
            << "C" << false << Navy << false << false << 9;
        QTest::newRow("colour set while away, then enter")
            << "CE" << true << Green << true << false << 9;
        QTest::newRow("size set while over shows at once")
            << "ES" << true << Maroon << true << false << 20;
        QTest::newRow("size set while over, then leave")
            << "ESL" << false << Navy << false << false << 9;
    }
    void hoverSteps() {
        QFETCH(QString, steps);
        TSensorLabel label;
        label.setText(QStringLiteral("example.org"));
        MakeLink(label);
        const QString family = label.font().family();
        for (QChar step : steps) {
            switch (step.toLatin1()) {
            case 'E':
                PointerEnters(&label);
                break;
            case 'L':
                PointerLeaves(&label);
                break;
            case 'F': {
                QFont f = label.font();
                f.setItalic(true);
                label.setFont(f);
                break;
            }
            case 'C':
                label.SetOnColor(Green);
                break;
            case 'S':
                label.SetOnSize(20);
                break;
            }
        }
        QFETCH(bool, hovering);
        QFETCH(QColor, colour);
        QFETCH(bool, underline);
        QFETCH(bool, italic);
        QFETCH(int, size);
        QCOMPARE(label.Hovering(), hovering);
        QCOMPARE(label.FontColor(), colour);
        QCOMPARE(label.font().underline(), underline);
        QCOMPARE(label.font().italic(), italic);
        QCOMPARE(label.font().pointSize(), size);
        QVERIFY(label.font().bold());
        QCOMPARE(label.font().family(), family);
    }

    // Made in code, with nothing set: hovers in its own colour, size and face, underlined
    // alone (it loses bold and italic under the pointer).
    void codeMadeLabelDefaults() {
        TSensorLabel fresh;
        QCOMPARE(fresh.OnStyle(), TSensorLabel::TFontStyles(TSensorLabel::fsUnderline));
        QCOMPARE(fresh.OnColor(), fresh.FontColor());
        QCOMPARE(int(fresh.OnSize()), fresh.font().pointSize());
        QCOMPARE(fresh.OnName(), fresh.font().family());
        QCOMPARE(fresh.textFormat(), Qt::PlainText);

        // A label whose font is set before it is made: take the defaults from that font.
        QWidget parent;
        QFont f = parent.font();
        f.setBold(true);
        f.setItalic(true);
        f.setPointSize(11);
        parent.setFont(f);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::WindowText, Green);
        parent.setPalette(pal);
        auto* child = new TSensorLabel(&parent);
        QCOMPARE(child->OnColor(), Green);
        QCOMPARE(int(child->OnSize()), 11);
        PointerEnters(child);
        QCOMPARE(TSensorLabel::StylesOf(child->font()),
                 TSensorLabel::TFontStyles(TSensorLabel::fsUnderline));
        QCOMPARE(child->FontColor(), Green);
        QCOMPARE(child->font().pointSize(), 11);
        PointerLeaves(child);
        QCOMPARE(TSensorLabel::StylesOf(child->font()),
                 TSensorLabel::fsBold | TSensorLabel::fsItalic);
    }
};

QTEST_MAIN(TestSensorLabel)
#include "tst_SensorLabel.moc"
