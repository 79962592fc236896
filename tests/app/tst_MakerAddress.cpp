// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar's Internet and E-mail through the real GIO layer on a desktop that registers no
// program for https: or mailto: (a throw-away XDG desktop without the system's folders): the
// window says that nothing was opened, and why, instead of doing nothing.

#include "app/About.h"
#include "support/TestDesktop.h"
#include "support/TestWindow.h"

#include <QtTest>

class TestMakerAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutHandlerSaysSo_data() {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("says");
        QTest::newRow("Internet") << QByteArray("mmInternet")
                                  << QStringLiteral("не выбран веб-браузер");
        QTest::newRow("E-mail") << QByteArray("mmEmail")
                                << QStringLiteral("не выбрана почтовая программа");
    }
    void withoutHandlerSaysSo() {
        QFETCH(QByteArray, action);
        QFETCH(QString, says);
        TTestWindow f;
        TPlatformServices services = f.Platform.Services();
        services.Shell = CreateGioShell();
        f.Open(services);
        QVERIFY(TriggerAction(f.W(), action.constData()));
        QCOMPARE(f.Platform.Messages->Log.size(), 1);
        const TRecordedMessage& box = f.Platform.Messages->Log.first();
        QCOMPARE(box.Kind, QStringLiteral("error"));
        QVERIFY2(box.Text.contains(says), qPrintable(box.Text));
        const QString address = action == "mmEmail" ? QString::fromUtf8(MakerMailAddress)
                                                    : QString::fromUtf8(MakerWebAddress);
        QVERIFY2(box.Text.contains(address), qPrintable(box.Text));
    }

    // A program that is registered but cannot start is told apart from none.
    void handlerThatFailsSaysSo() {
        TTestWindow f;
        f.Platform.Shell->UrlResult = TOpenResult::Failed;
        f.Open();
        QVERIFY(TriggerAction(f.W(), "mmEmail"));
        QCOMPARE(f.Platform.Messages->Texts().size(), 1);
        QVERIFY2(f.Platform.Messages->Texts().first().contains(
                     QStringLiteral("почтовая программа не запустилась")),
                 qPrintable(f.Platform.Messages->Texts().first()));
    }
};

int main(int argc, char** argv) {
    // GLib reads the desktop's folders once per process: they are set before anything runs
    TTestDesktop desktop;
    if (!desktop.IsValid())
        return 1;
    desktop.Apply(false);
    QApplication app(argc, argv);
    TestMakerAddress test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MakerAddress.moc"
