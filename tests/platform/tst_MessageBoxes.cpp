// SPDX-License-Identifier: GPL-3.0-or-later
// The real message boxes of the platform layer, answered through the keyboard and the mouse.
#include "platform/Platform.h"
#include "support/ModalAnswer.h"
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Runs action on the message box as soon as it is open; records what it showed.
struct TBoxSeen {
    QString Caption, Text;
    // NoIcon also marks a box that was never seen: both tests expect another icon, so they fail if
    // nothing filled this in.
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    QString DefaultButton;
    // True only if the box was explicitly set to Qt::PlainText; Qt's default, AutoText, leaves it
    // false.
    bool Plain = false;
};

// Answers the message box that opens with action, after noting what it shows.
std::unique_ptr<TModalAnswer> WhenBoxOpens(TBoxSeen& seen,
                                           std::function<void(QMessageBox*)> action) {
    // The lambda keeps a reference to seen, so seen must outlive the returned object; the tests
    // declare it first for that reason. The action is copied because the parameter is gone once
    // this function returns.
    return std::make_unique<TModalAnswer>([&seen, action](QMessageBox* box) {
        // Everything is read before the action runs, since the action closes the box.
        seen.Caption = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Plain = box->textFormat() == Qt::PlainText;
        for (QAbstractButton* b : box->buttons())
            seen.Buttons << b->text();
        if (box->defaultButton())
            seen.DefaultButton = box->defaultButton()->text();
        action(box);
    });
}

// Matches the whole label, including the & of the mnemonic, so "Нет" would not find "&Нет". Gives
// null when no label matches.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TMessageBoxesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorBox_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default caption") << QString() << QStringLiteral("Ошибка");
        QTest::newRow("given caption")
            << QStringLiteral("Ярлыкарь 1.0") << QStringLiteral("Ярлыкарь 1.0");
    }
    void errorBox() {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        auto dialog = CreateMessageDialog();
        TBoxSeen seen;
        // Must be set up before Error is called and held in a variable: an unnamed result would be
        // destroyed at once, before the box opens.
        const auto boxAnswer =
            WhenBoxOpens(seen, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        dialog->Error(QStringLiteral("<b>Файл</b> не найден."), caption);
        QCOMPARE(seen.Caption, shown);
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QCOMPARE(seen.Buttons, QStringList{QStringLiteral("OK")});
        // text() returns the tags whether or not they are rendered, so only the Plain check below
        // proves that the user sees them literally.
        QCOMPARE(seen.Text, QStringLiteral("<b>Файл</b> не найден."));
        QVERIFY(seen.Plain);
    }

    void questionAnswers_data() {
        // Selects the case of the switch in questionAnswers; 5 falls to its default branch.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Enter takes the default Yes") << 0 << true;
        QTest::newRow("Esc answers No") << 1 << false;
        QTest::newRow("closing the box answers No") << 2 << false;
        QTest::newRow("click on No") << 3 << false;
        QTest::newRow("click on Yes") << 4 << true;
        QTest::newRow("Alt+N mnemonic") << 5 << false;
    }
    void questionAnswers() {
        QFETCH(int, how);
        QFETCH(bool, answer);
        auto dialog = CreateMessageDialog();
        TBoxSeen seen;
        const auto boxAnswer = WhenBoxOpens(seen, [how](QMessageBox* box) {
            switch (how) {
            case 0:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case 1:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case 2:
                // No button is pressed here, so Question itself has to turn a box closed without a
                // choice into false.
                box->close();
                break;
            case 3:
                ButtonNamed(box, QStringLiteral("&Нет"))->click();
                break;
            case 4:
                ButtonNamed(box, QStringLiteral("&Да"))->click();
                break;
            default:
                // Qt::Key has no names for Cyrillic letters, so the key is cast from its code and
                // the typed text is passed along with it.
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key(0x41d), QStringLiteral("н"),
                                    Qt::AltModifier);
                break; // Н
            }
        });
        QCOMPARE(dialog->Question(QStringLiteral("Завершить работу программы?")), answer);
        QCOMPARE(seen.Caption, QStringLiteral("Подтверждение"));
        QCOMPARE(seen.Icon, QMessageBox::Question);
        QCOMPARE(seen.Text, QStringLiteral("Завершить работу программы?"));
        // The size together with the two contains checks fixes the set of buttons but not their
        // order, which differs between platform styles.
        QCOMPARE(seen.Buttons.size(), 2);
        QVERIFY(seen.Buttons.contains(QStringLiteral("&Да")));
        QVERIFY(seen.Buttons.contains(QStringLiteral("&Нет")));
        QCOMPARE(seen.DefaultButton, QStringLiteral("&Да"));
    }
};

QTEST_MAIN(TMessageBoxesTest)
#include "tst_MessageBoxes.moc"
