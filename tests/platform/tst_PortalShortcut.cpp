// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-wide key through the desktop portal, on a private session bus (the test runs
// under dbus-run-session) against the recording portal of PortalRecorder.cpp: what the program
// asks of org.freedesktop.portal.GlobalShortcuts, in the bus's own signatures; the user's
// answers; the presses of the key's own session and shortcut only; a new key in a new session;
// the session closed when the key is given back. Without a portal on the bus, and on no X11
// display, no key can be had.

#include "platform/Platform.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <optional>

namespace {
const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");

struct TOutcome {
    TGlobalKeyResult Result;
    QString Detail;
};
} // namespace
Q_DECLARE_METATYPE(TGlobalKeyResult)

class PortalShortcutTest : public QObject {
    Q_OBJECT
private:
    QProcess FRecorder;

    void StartRecorder() {
        FRecorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FRecorder.start(qEnvironmentVariable("FERLAX_BIN_DIR") +
                        QStringLiteral("/ferlax-portal-recorder"));
        QVERIFY(FRecorder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName), 30000);
    }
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
    static void Activate(const QString& session, const QString& id) {
        QCOMPARE(Control(QStringLiteral("Activate"), {session, id}).type(),
                 QDBusMessage::ReplyMessage);
    }
    // Registers the key and waits for the outcome.
    static std::optional<TOutcome> Register(IGlobalShortcut& shortcut, const QKeySequence& key) {
        std::optional<TOutcome> outcome;
        int calls = 0;
        shortcut.Register(QStringLiteral("quick-open"), QStringLiteral("Найти ярлык"), key,
                          [&](TGlobalKeyResult r, const QString& detail) {
                              outcome = TOutcome{r, detail};
                              ++calls;
                          });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 30000))
            return std::nullopt;
        return calls == 1 ? outcome : std::nullopt;
    }
    // The session the last CreateSession made: its handle_token names it.
    static QString LastSession() {
        static const QRegularExpression created(
            QStringLiteral("^CreateSession a\\{sv\\} handle_token=ferlax\\d+,"
                           "session_handle_token=(ferlax\\d+)$"));
        QString session;
        for (const QString& call : Calls())
            if (const auto m = created.match(call); m.hasMatch())
                session = m.captured(1);
        const QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace(
            QLatin1Char('.'), QLatin1Char('_'));
        return session.isEmpty() ? QString()
                                 : QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                       .arg(sender, session);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (dbus-run-session)");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName));
    }
    void cleanup() {
        if (FRecorder.state() != QProcess::NotRunning) {
            FRecorder.kill();
            FRecorder.waitForFinished();
            QTRY_VERIFY_WITH_TIMEOUT(
                !QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalName), 30000);
        }
    }

    // No portal, and the offscreen platform in place of an X11 display: a Wayland session
    // without the portal.
    void noWay() {
        std::shared_ptr<IGlobalShortcut> shortcut = CreateGlobalShortcut();
        const auto outcome = Register(*shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+Space")));
        QVERIFY(outcome);
        QCOMPARE(outcome->Result, TGlobalKeyResult::Unavailable);
        QVERIFY(!outcome->Detail.isEmpty());
        QCOMPARE(shortcut->Method(), QString());
    }

    void bindPressRebindRelease() {
        StartRecorder();
        std::shared_ptr<IGlobalShortcut> shortcut = CreateGlobalShortcut();
        QList<quint32> presses;
        shortcut->SetPressHandler([&](quint32 time) { presses << time; });
        auto outcome = Register(*shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+Space")));
        QVERIFY(outcome);
        QCOMPARE(outcome->Result, TGlobalKeyResult::Registered);
        QCOMPARE(outcome->Detail, QStringLiteral("Press Ctrl+Alt+Space")); // the desktop's name
        QCOMPARE(shortcut->Method(), QStringLiteral("portal"));
        const QString session = LastSession();
        QVERIFY(!session.isEmpty());
        QStringList calls = Calls();
        QCOMPARE(calls.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^BindShortcuts oa\\(sa\\{sv\\}\\)sa\\{sv\\} %1 "
                                                   "quick-open\\{description=Найти ярлык,"
                                                   "preferred_trigger=CTRL\\+ALT\\+space\\} \"\" "
                                                   "handle_token=ferlax\\d+$")
                                        .arg(QRegularExpression::escape(session)))
                     .match(calls.at(1))
                     .hasMatch(),
                 qPrintable(calls.at(1)));

        // only the key's own shortcut of its own session is a press; the signals come in order
        Activate(session, QStringLiteral("other"));
        Activate(QStringLiteral("/org/freedesktop/portal/desktop/session/x/y"),
                 QStringLiteral("quick-open"));
        Activate(session, QStringLiteral("quick-open"));
        QTRY_COMPARE_WITH_TIMEOUT(presses.size(), 1, 30000);
        QCOMPARE(presses.first(), quint32(987654321));

        // another key: the old session is closed, the key bound in a new one
        outcome = Register(*shortcut, QKeySequence(QStringLiteral("Ctrl+Shift+F5")));
        QVERIFY(outcome);
        QCOMPARE(outcome->Result, TGlobalKeyResult::Registered);
        const QString second = LastSession();
        QVERIFY(second != session);
        calls = Calls();
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls.at(2), QStringLiteral("Close ") + session);
        QVERIFY2(calls.at(4).contains(QStringLiteral("preferred_trigger=SHIFT+CTRL+F5}")),
                 qPrintable(calls.at(4)));
        Activate(session, QStringLiteral("quick-open"));
        Activate(second, QStringLiteral("quick-open"));
        QTRY_COMPARE_WITH_TIMEOUT(presses.size(), 2, 30000);

        // given back: the session is closed, and its presses reach nobody
        shortcut->Release();
        QTRY_COMPARE_WITH_TIMEOUT(Calls().value(5), QStringLiteral("Close ") + second, 30000);
        Activate(second, QStringLiteral("quick-open"));
        QCOMPARE(Register(*shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+Space")))->Result,
                 TGlobalKeyResult::Registered);
        Activate(second, QStringLiteral("quick-open"));
        Activate(LastSession(), QStringLiteral("quick-open"));
        QTRY_COMPARE_WITH_TIMEOUT(presses.size(), 3, 30000);
        QCOMPARE(presses.size(), 3);
    }

    // What the user answers in the desktop's dialog, and a portal that fails.
    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<TGlobalKeyResult>("result");
        QTest::newRow("declined in the dialog") << "decline" << TGlobalKeyResult::Declined;
        QTest::newRow("bound to no key") << "none" << TGlobalKeyResult::Declined;
        QTest::newRow("the portal fails") << "fail" << TGlobalKeyResult::Unavailable;
        QTest::newRow("the call is refused") << "error" << TGlobalKeyResult::Unavailable;
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(TGlobalKeyResult, result);
        StartRecorder();
        QCOMPARE(Control(QStringLiteral("Answer"), {answer}).type(), QDBusMessage::ReplyMessage);
        std::shared_ptr<IGlobalShortcut> shortcut = CreateGlobalShortcut();
        const auto outcome = Register(*shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+Space")));
        QVERIFY(outcome);
        QCOMPARE(outcome->Result, result);
        QVERIFY(!outcome->Detail.isEmpty());
    }

    // Given back before the portal answers: the answer reaches nobody. (The first
    // registration settles the way; the second is the portal's own.)
    void releasedBeforeTheAnswer() {
        StartRecorder();
        std::shared_ptr<IGlobalShortcut> shortcut = CreateGlobalShortcut();
        QVERIFY(Register(*shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+Space"))));
        bool told = false;
        shortcut->Register(QStringLiteral("quick-open"), QStringLiteral("Найти ярлык"),
                           QKeySequence(QStringLiteral("Ctrl+Alt+F6")),
                           [&](TGlobalKeyResult, const QString&) { told = true; });
        shortcut->Release();
        // a second service's whole registration comes after anything the portal said to the first
        std::shared_ptr<IGlobalShortcut> other = CreateGlobalShortcut();
        QVERIFY(Register(*other, QKeySequence(QStringLiteral("Ctrl+Alt+Space"))));
        QVERIFY(Register(*other, QKeySequence(QStringLiteral("Ctrl+Alt+F7"))));
        QVERIFY(!told);
    }
};

QTEST_GUILESS_MAIN(PortalShortcutTest)
#include "tst_PortalShortcut.moc"
