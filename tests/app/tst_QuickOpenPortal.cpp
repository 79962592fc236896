// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-open box's key through the desktop portal: the real window on a private session bus
// (the test runs under dbus-run-session) with the recording portal of
// tests/platform/PortalRecorder.cpp. The window binds its key at its start; the portal's
// Activated signal for it shows the box, a second one closes it; a declined key is said once.
#include "app/QuickOpenBox.h"
#include "app/QuickOpenController.h"
#include "support/TestWindow.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");
}

class TQuickOpenPortalTest : public QObject {
    Q_OBJECT

    QProcess FRecorder;
    std::unique_ptr<TTestWindow> FWin;

    static QDBusMessage Control(const QString& method, const QList<QVariant>& args = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(PortalName, QStringLiteral("/recorder"),
                                           QStringLiteral("org.ferlax.PortalRecorder"), method);
        call.setArguments(args);
        return QDBusConnection::sessionBus().call(call);
    }
    static QStringList Calls() {
        return Control(QStringLiteral("Calls")).arguments().value(0).toStringList();
    }
    // The session handle of the window's BindShortcuts; empty before it came.
    static QString BoundSession() {
        static const QRegularExpression bound(
            QStringLiteral("^BindShortcuts oa\\(sa\\{sv\\}\\)sa\\{sv\\} (\\S+) .*quick-open"));
        for (const QString& call : Calls())
            if (const auto m = bound.match(call); m.hasMatch())
                return m.captured(1);
        return {};
    }
    TQuickOpenBox* Box() const { return FWin->Window->findChild<TQuickOpenController*>()->Box(); }

private Q_SLOTS:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (dbus-run-session)");
        FRecorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FRecorder.start(qEnvironmentVariable("FERLAX_BIN_DIR") +
                        QStringLiteral("/ferlax-portal-recorder"));
        QVERIFY(FRecorder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName), 30000);
    }
    void cleanupTestCase() {
        FRecorder.kill();
        FRecorder.waitForFinished();
    }
    void cleanup() { FWin.reset(); }

    // The portal's press of the key shows the box with the focus; the next one closes it.
    void pressesShowAndClose() {
        FWin = std::make_unique<TTestWindow>();
        FWin->Catalogue.AddDoc(-1, QStringLiteral("План"), QStringLiteral("/x/plan.odt"));
        QVERIFY(FWin->OpenShown());
        QTRY_VERIFY_WITH_TIMEOUT(!BoundSession().isEmpty(), 30000);
        const QString session = BoundSession();
        QVERIFY2(Calls().join(QLatin1Char('\n')).contains(QStringLiteral("CTRL+ALT+space")),
                 qPrintable(Calls().join(QLatin1Char('\n'))));
        auto* controller = FWin->Window->findChild<TQuickOpenController*>();
        QTRY_VERIFY(!controller->KeyState().isEmpty());
        QVERIFY(!Box()->isVisible());
        QCOMPARE(
            Control(QStringLiteral("Activate"), {session, QStringLiteral("quick-open")}).type(),
            QDBusMessage::ReplyMessage);
        QTRY_VERIFY(Box()->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() == static_cast<QWidget*>(Box()->Field()));
        QCOMPARE(
            Control(QStringLiteral("Activate"), {session, QStringLiteral("quick-open")}).type(),
            QDBusMessage::ReplyMessage);
        QTRY_VERIFY(!Box()->isVisible());
    }

    // A key the user declines in the desktop's dialog is said once, in the status bar.
    void declinedIsSaid() {
        QCOMPARE(Control(QStringLiteral("Answer"), {QStringLiteral("decline")}).type(),
                 QDBusMessage::ReplyMessage);
        FWin = std::make_unique<TTestWindow>();
        QVERIFY(FWin->OpenShown());
        auto* controller = FWin->Window->findChild<TQuickOpenController*>();
        QTRY_VERIFY_WITH_TIMEOUT(controller->KeyState().contains(QStringLiteral("не разрешена")),
                                 30000);
        QVERIFY(FWin->W().findChild<TStatusBar*>()->Panel(0).Text.contains(
            QStringLiteral("не разрешена")));
    }
};

QTEST_MAIN(TQuickOpenPortalTest)
#include "tst_QuickOpenPortal.moc"
