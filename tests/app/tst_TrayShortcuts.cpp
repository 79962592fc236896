// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts in the tray menu, from a fixture catalogue: submenus of the group tree filled
// when they open, at most 50 shortcuts and then "Ещё… (N)", and a click that opens the document
// through the real GIO layer, in a throw-away desktop environment whose handler for the test's
// document type is a script that records what it was given.
#include "app/Application.h"
#include "app/Main.h"
#include "catalog/Session.h"
#include "controls/Tree.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QTemporaryDir* Desktop = nullptr;

QString Root() {
    return QFileInfo(Desktop->path()).canonicalFilePath();
}

void Write(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The MIME type of *.ferlaxtest, its handler script and the default that names it; set into
// the environment before GLib reads it.
void MakeDesktop() {
    const QString t = Root();
    Write(t + "/share/mime/packages/ferlax-test.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-ferlax-test"><comment>Test document</comment><glob pattern="*.ferlaxtest"/></mime-type>
</mime-info>
)");
    QProcess update;
    update.start(QStringLiteral("update-mime-database"), {t + "/share/mime"});
    if (!update.waitForFinished(60000) || update.exitCode() != 0)
        qFatal("update-mime-database failed");
    const QByteArray out = (t + "/out").toLocal8Bit();
    Write(t + "/bin/handler",
          "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + out + "/args.tmp'\nmv '" + out + "/args.tmp' '" +
              out + "/args'\n",
          true);
    Write(t + "/data/applications/ferlax-handler.desktop",
          "[Desktop Entry]\nType=Application\nName=handler\nExec=" +
              (t + "/bin/handler").toLocal8Bit() +
              " %f\nMimeType=application/x-ferlax-test;\nNoDisplay=true\n");
    Write(t + "/config/mimeapps.list",
          "[Default Applications]\napplication/x-ferlax-test=ferlax-handler.desktop\n");
    QDir().mkpath(t + "/out");
    QDir().mkpath(t + "/etc");
    qputenv("XDG_DATA_HOME", (t + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (t + "/config").toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (t + "/etc").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (t + "/share:/usr/share").toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

// The arguments the handler was started with, waiting for it a while; empty when it never ran.
QStringList HandlerArgs() {
    const QString file = Root() + "/out/args";
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(file) && timer.elapsed() < TestWaitMs)
        QTest::qWait(20);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    const QList<QByteArray> parts = in.readAll().split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        args << QString::fromLocal8Bit(parts[i]);
    in.close();
    QFile::remove(file);
    return args;
}

QStringList Texts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

QAction* Item(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Fills a submenu as opening it does.
QMenu* Open(QMenu* menu) {
    Q_EMIT menu->aboutToShow();
    return menu;
}

} // namespace

class TestTrayShortcuts : public QObject {
    Q_OBJECT

    // "Работа" with 55 shortcuts and the child group "Проекты" (one shortcut); "Дом" with one,
    // whose name has an ampersand; one shortcut under the root.
    struct TFixture {
        TTestCatalogue Catalogue;
        TTestPlatform Platform;
        std::unique_ptr<TfmMain> Window;
        QString Report;
        TFixture() {
            Report = Catalogue.Path() + QStringLiteral("/Отчёт за май.ferlaxtest");
            Write(Report, "x");
            const int work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
            const int home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
            const int projects = Catalogue.AddGroup(work, QStringLiteral("Проекты"));
            for (int i = 1; i <= 55; ++i)
                Catalogue.AddDoc(work, QStringLiteral("Ярлык %1").arg(i, 2, 10, QLatin1Char('0')),
                                 Report);
            Catalogue.AddDoc(projects, QStringLiteral("План"), Report);
            Catalogue.AddDoc(home, QStringLiteral("Счета & квитанции"), Report);
            Catalogue.AddDoc(-1, QStringLiteral("Без группы"), Report);
            TSession::Default().Reset();
            TPlatformServices services = Platform.Services();
            services.Shell = CreateGioShell();
            Window = std::make_unique<TfmMain>(services);
        }
        QMenu* Shortcuts() {
            auto* tray = Window->findChild<QSystemTrayIcon*>(QStringLiteral("RxTrayIcon"));
            return tray->contextMenu()->actions().first()->menu();
        }
    };

private Q_SLOTS:
    void menuFollowsTheTree() {
        TFixture f;
        QMenu* shortcuts = f.Shortcuts();
        QCOMPARE(shortcuts->title(), QStringLiteral("Ярлыки"));
        QVERIFY(shortcuts->actions().isEmpty()); // nothing is read before the menu opens
        Open(shortcuts);
        QCOMPARE(Texts(shortcuts), (QStringList{"Работа", "Дом", "—", "Без группы"}));

        QMenu* work = Open(Item(shortcuts, QStringLiteral("Работа"))->menu());
        const QStringList texts = Texts(work);
        QCOMPARE(texts.size(), 1 + 1 + 50 + 1);
        QCOMPARE(texts.first(), QStringLiteral("Проекты"));
        QCOMPARE(texts[1], QStringLiteral("—"));
        QCOMPARE(texts[2], QStringLiteral("Ярлык 01"));
        QCOMPARE(texts[51], QStringLiteral("Ярлык 50"));
        QCOMPARE(texts.last(), QStringLiteral("Ещё… (5)"));
        // a submenu cut at 50 holds no read of the table: another program writes at once
        f.Catalogue.AddDoc(-1, QStringLiteral("Чужой"), f.Report);
        for (int i = 2; i < 52; ++i)
            QVERIFY(!work->actions()[i]->icon().isNull());
        QVERIFY(!Item(work, QStringLiteral("Проекты"))->icon().isNull());

        QCOMPARE(Texts(Open(Item(work, QStringLiteral("Проекты"))->menu())), QStringList{"План"});
        // an ampersand is shown, not taken as a mnemonic
        QCOMPARE(Texts(Open(Item(shortcuts, QStringLiteral("Дом"))->menu())),
                 QStringList{"Счета && квитанции"});

        // opened again, a submenu shows the tables as they are now
        f.Catalogue.AddDoc(3, QStringLiteral("Смета"), f.Report);
        QCOMPARE(Texts(Open(Item(Open(Item(Open(shortcuts), QStringLiteral("Работа"))->menu()),
                                 QStringLiteral("Проекты"))
                                ->menu())),
                 (QStringList{"План", "Смета"}));
    }

    void clickOpensTheDocument() {
        TFixture f;
        QMenu* home = Open(Item(Open(f.Shortcuts()), QStringLiteral("Дом"))->menu());
        home->actions().first()->trigger();
        QCOMPARE(HandlerArgs(), QStringList{f.Report});
        QVERIFY(f.Platform.Messages->Log.isEmpty());
    }

    void moreShowsTheWindowOnTheGroup() {
        TFixture f;
        QVERIFY(!f.Window->isVisible());
        QMenu* work = Open(Item(Open(f.Shortcuts()), QStringLiteral("Работа"))->menu());
        work->actions().last()->trigger();
        QVERIFY(f.Window->isVisible());
        auto* tree = f.Window->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        QCOMPARE(tree->Selected()->Text(), QStringLiteral("Работа"));
    }
};

int main(int argc, char** argv) {
    QTemporaryDir desktop;
    Desktop = &desktop;
    MakeDesktop();
    TApplication app(argc, argv);
    TestTrayShortcuts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_TrayShortcuts.moc"
