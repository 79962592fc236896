// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-wide key on X11, on the harness's desktop (Xvfb, openbox): the key grabbed on the
// root window reaches the program while another program's window has the focus, with Num Lock
// and Caps Lock on too, and no other key is taken from that window; a second program is told
// the key is taken; the key given back reaches the focused window again. The other programs
// are this binary again: --window shows a window that prints the keys it gets, --register
// tries the key and prints what became of it.

#include "platform/GlobalKey.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {
const QKeySequence Key(QStringLiteral("Ctrl+Alt+Space"));

QString ResultName(TGlobalKeyResult r) {
    switch (r) {
    case TGlobalKeyResult::Registered:
        return QStringLiteral("registered");
    case TGlobalKeyResult::Taken:
        return QStringLiteral("taken");
    case TGlobalKeyResult::Declined:
        return QStringLiteral("declined");
    case TGlobalKeyResult::Unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

void Say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The focused window of another program: says when it is active and prints every key it gets.
class TKeyTarget : public QLineEdit {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate)
            Say(QStringLiteral("active"));
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        Say(QStringLiteral("key ") +
            QKeySequence(e->keyCombination()).toString(QKeySequence::PortableText));
        QLineEdit::keyPressEvent(e);
    }
};

int RunWindow() {
    TKeyTarget target;
    target.setWindowTitle(QStringLiteral("ferlax key target"));
    target.resize(300, 60);
    target.show();
    return QApplication::exec();
}

int RunRegister() {
    std::unique_ptr<IGlobalShortcut> key = CreateX11KeyGrab();
    key->Register(QStringLiteral("quick-open"), QStringLiteral("test"), Key,
                  [](TGlobalKeyResult r, const QString&) { Say(ResultName(r)); });
    return 0;
}
} // namespace

class X11KeyGrabTest : public QObject {
    Q_OBJECT
private:
    static void Xdotool(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }
    static QString Other(const QString& mode) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {mode});
        if (!p.waitForFinished(30000))
            return QStringLiteral("did not finish");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The target's lines up to and including the one that is `last`.
    static QStringList LinesUntil(QProcess& target, const QString& last) {
        QStringList lines;
        while (lines.isEmpty() || lines.last() != last) {
            while (!target.canReadLine())
                if (!target.waitForReadyRead(30000))
                    return lines << QStringLiteral("(no more lines)");
            lines << QString::fromUtf8(target.readLine()).trimmed();
        }
        return lines;
    }

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display (tests/e2e/harness.sh)");
    }

    void grabOnTheRootWindow() {
        QProcess target;
        target.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window")});
        QVERIFY(target.waitForStarted());
        QCOMPARE(LinesUntil(target, QStringLiteral("active")).last(), QStringLiteral("active"));

        // the service the program entry makes: without the portal on the bus, the X11 grab
        std::shared_ptr<IGlobalShortcut> shortcut = CreateGlobalShortcut();
        QList<quint32> presses;
        shortcut->SetPressHandler([&](quint32 time) { presses << time; });
        std::optional<TGlobalKeyResult> result;
        shortcut->Register(QStringLiteral("quick-open"), QStringLiteral("Найти ярлык"), Key,
                           [&](TGlobalKeyResult r, const QString&) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QCOMPARE(*result, TGlobalKeyResult::Registered);
        QCOMPARE(shortcut->Method(), QStringLiteral("x11"));

        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_COMPARE_WITH_TIMEOUT(presses.size(), 1, 30000);
        QVERIFY(presses.first() != 0);
        // the locks change the key's modifier state; the key is grabbed with each of them
        for (const QString& lock : {QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}) {
            Xdotool({QStringLiteral("key"), lock});
            const qsizetype before = presses.size();
            Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
            QTRY_COMPARE_WITH_TIMEOUT(presses.size(), before + 1, 30000);
            Xdotool({QStringLiteral("key"), lock});
        }
        // another key, and the key with other modifiers, go to the focused window as before
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+space"),
                 QStringLiteral("ctrl+alt+shift+space"), QStringLiteral("x")});
        const QStringList got = LinesUntil(target, QStringLiteral("key X"));
        QVERIFY2(got.contains(QStringLiteral("key Ctrl+Space")), qPrintable(got.join(", ")));
        QVERIFY2(got.contains(QStringLiteral("key Ctrl+Alt+Shift+Space")),
                 qPrintable(got.join(", ")));
        QVERIFY2(!got.contains(QStringLiteral("key Ctrl+Alt+Space")), qPrintable(got.join(", ")));
        QCOMPARE(presses.size(), 3);

        // another program asking for the key is told it is taken
        QCOMPARE(Other(QStringLiteral("--register")), QStringLiteral("taken"));

        // given back, the key is the focused window's again, and another program may have it
        shortcut->Release();
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space"), QStringLiteral("y")});
        const QStringList after = LinesUntil(target, QStringLiteral("key Y"));
        QVERIFY2(after.contains(QStringLiteral("key Ctrl+Alt+Space")),
                 qPrintable(after.join(", ")));
        QCOMPARE(presses.size(), 3);
        QCOMPARE(Other(QStringLiteral("--register")), QStringLiteral("registered"));

        target.kill();
        target.waitForFinished();
    }

    // On a Wayland session the X11 server's grab sees keys only over its own windows: without
    // the portal no key is had there, though the program runs on XWayland.
    void waylandSession() {
        qputenv("WAYLAND_DISPLAY", "wayland-ferlax-test");
        std::shared_ptr<IGlobalShortcut> shortcut = CreateGlobalShortcut();
        std::optional<TGlobalKeyResult> result;
        shortcut->Register(QStringLiteral("quick-open"), QString(), Key,
                           [&](TGlobalKeyResult r, const QString&) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        qunsetenv("WAYLAND_DISPLAY");
        QCOMPARE(*result, TGlobalKeyResult::Unavailable);
        QCOMPARE(shortcut->Method(), QString());
        // and the key was not taken from another program
        QCOMPARE(Other(QStringLiteral("--register")), QStringLiteral("registered"));
    }

    // A key the grab cannot name is refused with a reason, and nothing is grabbed.
    void keysWithoutAForm_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("two keys") << QKeySequence(QStringLiteral("Ctrl+A, B"));
        QTest::newRow("empty") << QKeySequence();
        QTest::newRow("a key without a name here") << QKeySequence(Qt::CTRL | Qt::Key_VolumeUp);
    }
    void keysWithoutAForm() {
        QFETCH(QKeySequence, key);
        std::unique_ptr<IGlobalShortcut> shortcut = CreateX11KeyGrab();
        std::optional<TGlobalKeyResult> result;
        QString detail;
        shortcut->Register(QStringLiteral("quick-open"), QString(), key,
                           [&](TGlobalKeyResult r, const QString& d) {
                               result = r;
                               detail = d;
                           });
        QCOMPARE(result, std::optional(TGlobalKeyResult::Unavailable));
        QVERIFY(!detail.isEmpty());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--window"))
        return RunWindow();
    if (mode == QLatin1String("--register"))
        return RunRegister();
    X11KeyGrabTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_X11KeyGrab.moc"
