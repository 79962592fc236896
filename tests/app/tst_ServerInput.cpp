// SPDX-License-Identifier: GPL-3.0-or-later
// Input made while the window waits for a hung catalogue server (SIGSTOP) is thrown away, not
// replayed against the screen after the wait: a real X server (Xvfb, which the test starts) and
// real clicks (xdotool) during the wait, the real window on a real PostgreSQL server.

#include "app/Main.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/DBControls.h"
#include "controls/Tree.h"
#include "support/TestWindow.h"
#include "testbed/PgServer.h"
#include "tree/Group.h"
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

namespace {
// The test's own X server on a free display; stopped when the program ends.
QProcess* StartXvfb() {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return nullptr;
    auto* xvfb = new QProcess;
    xvfb->setProgram(QStringLiteral("Xvfb"));
    xvfb->setArguments({QStringLiteral("-displayfd"), QString::number(pipe[1]),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    xvfb->setChildProcessModifier([fd = pipe[0]] { ::close(fd); });
    xvfb->start();
    ::close(pipe[1]);
    QByteArray number;
    char c = 0;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipe[0]);
    if (number.isEmpty()) {
        delete xvfb;
        return nullptr;
    }
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return xvfb;
}
} // namespace

class TServerInputTest : public QObject {
    Q_OBJECT
    TPgServer Pg;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(Pg.Start(), qPrintable(Pg.Error)); }
    void cleanup() { TSession::RemovePersistentAlias(QStringLiteral("Ferlax")); }
    void cleanupTestCase() { Pg.Stop(); }

    // A click on another group while a command waits for the hung server: the command fails
    // at its deadline saying the input was thrown away, and the click never selects the group.
    void clickDuringWaitIsDropped() {
        QVERIFY(Pg.Exec("ferlax_test", "CREATE SCHEMA input"));
        const QString connInfo = Pg.ConnInfo() + " options=-csearch_path=input";
        Catalog::CreateServerTables(connInfo, "Ferlax");
        QVERIFY(Pg.Exec("ferlax_test", "INSERT INTO input.\"Group\" (\"Parent\", \"Name\") "
                                       "VALUES (0, 'Отдел'), (0, 'Склад')"));
        TSession::SavePersistentServerAlias("Ferlax", connInfo);
        TTestWindow t;
        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TGroupTreeView* tree = ChildOf<TGroupTreeView>(w, "TreeView");
        tree->Select(tree->FirstNode());
        TTreeNode* store = nullptr;
        for (int i = 0; i < tree->NodeCount(); ++i)
            if (tree->NodeAt(i)->Text() == "Склад")
                store = tree->NodeAt(i);
        QVERIFY(store);
        const QPoint at = tree->viewport()->mapToGlobal(tree->visualItemRect(store).center());

        QVERIFY2(Pg.Freeze(), qPrintable(Pg.Error));
        auto thaw = qScopeGuard([&] { Pg.Thaw(); });
        bool clicked = false;
        QString message; // what the application's handler shows
        try {
            TModalAnswer answer([&](TfmGroup* dialog) {
                TypeText(dialog->FNameEdit, QStringLiteral("Новая"));
                // the click comes once the dialog is gone, while the command waits (timers
                // run during the wait)
                QTimer::singleShot(300, [&] {
                    clicked =
                        QProcess::execute("xdotool", {"mousemove", QString::number(at.x()),
                                                      QString::number(at.y()), "click", "1"}) == 0;
                });
                QTest::mouseClick(dialog->FOkButton, Qt::LeftButton);
            });
            QVERIFY(TriggerAction(w, "actionAddGroup"));
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        QVERIFY(clicked);
        QVERIFY2(message.contains("связь с сервером каталога прервалась"), qPrintable(message));
        QVERIFY2(message.contains("щелчки мыши, сделанные во время ожидания сервера, отброшены"),
                 qPrintable(message));
        QCOMPARE(tree->Selected(), tree->FirstNode());
        thaw.dismiss();
        QVERIFY2(Pg.Thaw(), qPrintable(Pg.Error));
        // a click after the wait does arrive
        QProcess::execute("xdotool", {"click", "1"});
        QTRY_COMPARE(tree->Selected(), store);
    }
};

int main(int argc, char** argv) {
    std::unique_ptr<QProcess> xvfb(StartXvfb());
    if (!xvfb) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication app(argc, argv);
    TServerInputTest test;
    const int failed = QTest::qExec(&test, argc, argv);
    xvfb->terminate();
    xvfb->waitForFinished(5000);
    return failed;
}

#include "tst_ServerInput.moc"
