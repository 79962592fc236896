// SPDX-License-Identifier: GPL-3.0-or-later
// Keys typed while the window waits briefly for the catalogue are held and replayed after the
// wait: a command's key runs its command (through the window's shortcuts), and any other key
// reaches the focused control, in the order typed.

#include "app/HeldKeys.h"
#include "catalog/store/BusyWait.h"
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

class THeldKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        TKeepAlive::Prepare();
        InstallHeldKeyReplay();
    }

    void replayed() {
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        auto* reload = new QAction(QStringLiteral("Обновить"), &window);
        reload->setShortcut(Qt::Key_F5);
        reload->setShortcutContext(Qt::WindowShortcut);
        window.addAction(reload);
        int reloads = 0;
        connect(reload, &QAction::triggered, this, [&] {
            // the text typed before the key has arrived first
            // the text typed before the key has arrived first
            QCOMPARE(field->text(), QStringLiteral("аб"));
            ++reloads;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        {
            TInputHold hold;
            // typed while the wait runs the event loop for painting and timers
            QTimer::singleShot(0, [&] {
                QWindow* handle = window.windowHandle();
                for (const char16_t letter : {u'а', u'б'})
                    QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QChar(letter),
                                        Qt::NoModifier);
                QTest::keyClick(handle, Qt::Key_F5);
                QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QChar(u'в'),
                                    Qt::NoModifier);
            });
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 100)
                TKeepAlive::Process();
            // held, nothing delivered yet: the command did not run inside the wait
            QCOMPARE(reloads, 0);
            QCOMPARE(field->text(), QString());
            QCOMPARE(hold.Release(false), 0);
        }
        QTRY_COMPARE(field->text(), QStringLiteral("абв"));
        QCOMPARE(reloads, 1);
    }
};

QTEST_MAIN(THeldKeysTest)
#include "tst_HeldKeys.moc"
