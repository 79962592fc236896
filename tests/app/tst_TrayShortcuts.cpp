// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts in the tray menu, from a fixture catalogue: submenus of the group tree filled
// when they open, at most 50 shortcuts and then "Ещё… (N)", and a click that opens the document
// through the real GIO layer, in a throw-away desktop environment whose handler for the test's
// document type is a script that records what it was given.
#include "app/Application.h"
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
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
    // whose name has an ampersand; one shortcut under the root. Or the rows a test adds itself.
    struct TFixture {
        TTestCatalogue Catalogue;
        TTestPlatform Platform;
        std::unique_ptr<TfmMain> Window;
        QString Report;
        explicit TFixture(const std::function<void(TFixture&)>& rows = {}) {
            Report = Catalogue.Path() + QStringLiteral("/Отчёт за май.ferlaxtest");
            Write(Report, "x");
            if (rows)
                rows(*this);
            else
                AddRows();
            TSession::Default().Reset();
            TPlatformServices services = Platform.Services();
            services.Shell = CreateGioShell();
            Window = std::make_unique<TfmMain>(services);
        }
        void AddRows() {
            const int work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
            const int home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
            const int projects = Catalogue.AddGroup(work, QStringLiteral("Проекты"));
            for (int i = 1; i <= 55; ++i)
                Catalogue.AddDoc(work, QStringLiteral("Ярлык %1").arg(i, 2, 10, QLatin1Char('0')),
                                 Report);
            Catalogue.AddDoc(projects, QStringLiteral("План"), Report);
            Catalogue.AddDoc(home, QStringLiteral("Счета & квитанции"), Report);
            Catalogue.AddDoc(-1, QStringLiteral("Без группы"), Report);
        }
        QMenu* Shortcuts() {
            auto* tray = Window->findChild<QSystemTrayIcon*>(QStringLiteral("RxTrayIcon"));
            return tray->contextMenu()->findChild<QMenu*>(QStringLiteral("pmTrayShortcuts"));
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

    // A group and its shortcut of one name: the tray menu, the tree and the list show it in its
    // stored order, "&" as itself and the characters that steer the direction of text as
    // marks; the stored name stays as it was.
    void namesShownAsStored_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ampersands") << QStringLiteral("A&B &&C") << QStringLiteral("A&B &&C");
        QTest::newRow("right-to-left override")
            << QStringLiteral("evil\u202Etxt.exe") << QStringLiteral("evil⟨RLO⟩txt.exe");
        QTest::newRow("embeddings and overrides")
            << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef")
            << QStringLiteral("a⟨LRE⟩b⟨RLE⟩c⟨PDF⟩d⟨LRO⟩e⟨RLO⟩f");
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl")
            << QStringLiteral("⟨LRI⟩f⟨RLI⟩g⟨FSI⟩h⟨PDI⟩i⟨LRM⟩j⟨RLM⟩k⟨ALM⟩l");
    }
    void namesShownAsStored() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        TFixture f([&name](TFixture& g) {
            g.Catalogue.AddDoc(g.Catalogue.AddGroup(0, name), name, g.Report);
        });
        QString menuText = shown;
        menuText.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QMenu* root = Open(f.Shortcuts());
        QCOMPARE(Texts(root), QStringList{menuText});
        QCOMPARE(Texts(Open(root->actions().first()->menu())), QStringList{menuText});

        auto* tree = f.Window->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        TTreeNode* node = tree->NodeAt(1);
        QCOMPARE(node->Text(), name);
        const QModelIndex index = tree->model()->index(1, 0);
        QCOMPARE(index.data().toString(), name);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(tree->itemDelegateForIndex(index));
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(index.data(), QLocale()), shown);

        tree->Select(node);
        auto* list = f.Window->findChild<TShortcutListView*>(QStringLiteral("ListView"));
        QCOMPARE(list->Count(), 1);
        QCOMPARE(list->Item(0)->Caption(), name);
        for (int style = 0; style < 4; ++style) {
            list->SetViewStyle(TViewStyle(style));
            QAbstractItemView* view = list->ActiveView();
            const QModelIndex item = view->model()->index(0, 0);
            auto* cell = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(item));
            QVERIFY(cell);
            QCOMPARE(cell->displayText(item.data(), QLocale()), shown);
        }
    }

    // A name of ten thousand characters is shortened in the middle to a part of the screen's
    // width: its start and its extension stay in sight, the whole name is in the tooltip.
    void longNameIsShortened() {
        const QString name = QString(5000, QLatin1Char('a')) + QStringLiteral("&") +
                             QString(5000, QLatin1Char('b')) + QStringLiteral(".txt");
        TFixture f([&name](TFixture& g) {
            g.Catalogue.AddDoc(g.Catalogue.AddGroup(0, name), name, g.Report);
        });
        QMenu* root = Open(f.Shortcuts());
        QMenu* group = root->actions().first()->menu();
        QList<QAction*> items{root->actions().first(), Open(group)->actions().first()};
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        for (QAction* item : items) {
            const QString text = item->text();
            QVERIFY2(text.size() < 1000, qPrintable(QString::number(text.size())));
            QVERIFY(text.startsWith(QStringLiteral("aaaa")));
            QVERIFY(text.endsWith(QStringLiteral("bbbb.txt")));
            QVERIFY(text.contains(QChar(0x2026)));
            QVERIFY(item->toolTip().startsWith(QString(80, QLatin1Char('a')) + QLatin1Char('\n')));
            QVERIFY(item->statusTip().startsWith(QString(80, QLatin1Char('a'))));
        }
        QVERIFY2(root->sizeHint().width() <= screen / 2,
                 qPrintable(QString::number(root->sizeHint().width())));
        QVERIFY2(group->sizeHint().width() <= screen / 2,
                 qPrintable(QString::number(group->sizeHint().width())));
    }

    // Child groups beyond 50 in one menu are not made into submenus: "Ещё узлы… (N)" shows the
    // window on the group instead, in the top menu and in a group's submenu alike.
    void manyGroupsAreBounded() {
        TFixture f([](TFixture& g) {
            const int big = g.Catalogue.AddGroup(0, QStringLiteral("Большой"));
            for (int i = 0; i < 120; ++i)
                g.Catalogue.AddGroup(0, QStringLiteral("Узел %1").arg(i, 3, 10, QLatin1Char('0')));
            for (int i = 0; i < 60; ++i)
                g.Catalogue.AddGroup(big,
                                     QStringLiteral("Часть %1").arg(i, 2, 10, QLatin1Char('0')));
            g.Catalogue.AddDoc(big, QStringLiteral("План"), g.Report);
        });
        QMenu* root = Open(f.Shortcuts());
        QStringList texts = Texts(root);
        QCOMPARE(texts.size(), 51);
        QCOMPARE(texts.first(), QStringLiteral("Большой"));
        QCOMPARE(texts[49], QStringLiteral("Узел 048"));
        QCOMPARE(texts.last(), QStringLiteral("Ещё узлы… (71)"));
        QCOMPARE(root->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 50);

        QMenu* big = Open(Item(root, QStringLiteral("Большой"))->menu());
        texts = Texts(big);
        QCOMPARE(texts.size(), 50 + 1 + 1 + 1);
        QCOMPARE(texts[49], QStringLiteral("Часть 49"));
        QCOMPARE(texts[50], QStringLiteral("Ещё узлы… (10)"));
        QCOMPARE(texts[51], QStringLiteral("—"));
        QCOMPARE(texts[52], QStringLiteral("План"));
        QCOMPARE(big->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 50);
        // a child's submenu is empty until it opens
        QVERIFY(big->actions().first()->menu()->actions().isEmpty());

        auto* tree = f.Window->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        Item(big, QStringLiteral("Ещё узлы… (10)"))->trigger();
        QVERIFY(f.Window->isVisible());
        QCOMPARE(tree->Selected()->Text(), QStringLiteral("Большой"));
        Item(Open(f.Shortcuts()), QStringLiteral("Ещё узлы… (71)"))->trigger();
        QCOMPARE(tree->Selected(), tree->NodeAt(0));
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
