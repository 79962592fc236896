// SPDX-License-Identifier: GPL-3.0-or-later
// The application's error report: every exception that leaves a handler is shown with the
// program's caption and the program goes on.
#include "app/Application.h"
#include "app/Main.h"
#include "catalog/store/DatabaseError.h"
#include "support/TestSupport.h"
#include <QTest>

namespace {

// An object whose handler of a posted event throws what the test asks for.
class TThrower : public QObject {
public:
    // Set this before an event is delivered: calling an empty std::function throws
    // std::bad_function_call, not the error the test is about.
    std::function<void()> Throw;
    int Handled = 0;
    bool event(QEvent* e) override {
        // Events of other types go to QObject, so they are neither counted nor made to throw.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before the throw; after it, a handler that fails would leave the count at 0.
        ++Handled;
        Throw();
        return true;
    }
};

} // namespace

// Checks the text rule on its own first, then the whole way from a throwing handler to the
// recorded message. The cases share the one TApplication made in main.
class TErrorReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "x"
                                << "x.";
        QTest::newRow("full stop stays") << "x."
                                         << "x.";
        // The rows follow the order of character codes: "!" (U+0021) comes before "." (U+002E), so
        // nothing is added, while "?" (U+003F) comes after it and gets a full stop.
        QTest::newRow("exclamation sorts before") << "x!"
                                                  << "x!";
        QTest::newRow("question mark sorts after") << "x?"
                                                   << "x?.";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("digit") << "code 42"
                               << "code 42.";
        QTest::newRow("blank at the end") << "x "
                                          << "x ";
        QTest::newRow("comma sorts before") << "x,"
                                            << "x,";
        // The nearest case above the full stop: "/" is U+002F, one past "." at U+002E, so "a/"
        // becomes "a/.".
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        QTest::newRow("cyrillic") << "Ошибка записи"
                                  << "Ошибка записи.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorReportText(message), shown);
    }

    void handlerErrorsReachTheReport_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("store") << 0 << "no such table: Docs.";
        QTest::newRow("platform") << 1 << "USER.exe loading failed!";
        QTest::newRow("standard") << 2 << "Invalid index.";
    }
    void handlerErrorsReachTheReport() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        auto messages = std::make_shared<TScriptedMessages>();
        auto* app = static_cast<TApplication*>(qApp);
        // The recorder has to be in place before the events run, since the reports are read back
        // from its log.
        app->SetMessages(messages);
        TThrower thrower;
        thrower.Throw = [kind] {
            if (kind == 0)
                throw EDatabaseError(QStringLiteral("no such table: Docs"));
            if (kind == 1)
                throw EPlatformError(QStringLiteral("USER.exe loading failed!"));
            // A plain standard exception, outside the program's own error types; its text gets the
            // full stop by the same rule, as "x" sorts after ".".
            throw std::out_of_range("Invalid index");
        };
        // Posted rather than sent, so the exception leaves the handler inside the event loop and
        // not in a direct call from this test. The queue owns the events and deletes them.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        // both events were handled: the first error did not end the program or the loop
        QCOMPARE(thrower.Handled, 2);
        QCOMPARE(messages->Log.size(), 2);
        QCOMPARE(messages->Log[0].Kind, QStringLiteral("error"));
        QCOMPARE(messages->Log[0].Caption, QStringLiteral("Ярлыкарь 1.0"));
        QCOMPARE(messages->Log[0].Text, shown);
        app->SetMessages(nullptr);
    }

    void applicationTitle() {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Ярлыкарь 1.0"));
        // the desktop knows the program by its desktop entry, as the launcher
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.ferlax.Ferlax"));
        QVERIFY(!QApplication::windowIcon().isNull());
        // a dialog closing while the window is in the tray must not end the program
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }

    void hostFamily() {
        const auto family = CreateHostFamily();
        QCOMPARE(family->Family(), TPlatformFamilyKind::Other);
        QCOMPARE(family->Name(), QStringLiteral("Linux"));
    }
};

// The application is a TApplication, which the cast of qApp above relies on; the usual QTEST_MAIN
// would make a plain QApplication.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TErrorReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ErrorReport.moc"
