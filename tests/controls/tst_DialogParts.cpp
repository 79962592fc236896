// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces the dialogs share that a user meets: the clear button of a line edit, named for a
// screen reader.
#include "controls/DialogParts.h"
#include <QAccessible>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

class TestDialogParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clearButtonHasAName() {
        QLineEdit edit;
        EnableClearButton(&edit);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setText(QStringLiteral("счёт"));
        QToolButton* clear = nullptr;
        for (QToolButton* button : edit.findChildren<QToolButton*>())
            if (button->isVisibleTo(&edit))
                clear = button;
        QVERIFY2(clear, "the clear button does not show while the field holds text");
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(clear);
        QVERIFY(shown);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Очистить"));
        QCOMPARE(clear->toolTip(), QStringLiteral("Очистить"));
        // it still clears
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(edit.text().isEmpty());
    }
};

QTEST_MAIN(TestDialogParts)
#include "tst_DialogParts.moc"
