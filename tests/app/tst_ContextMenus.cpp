// SPDX-License-Identifier: GPL-3.0-or-later
// The context menus of the real window with the real GIO shell in a throw-away desktop: a MIME
// type with two registered handlers and a folder handler (scripts that record their arguments),
// and a private session bus on which a test file manager records the calls it gets.
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/TestDesktop.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The file manager of the test bus: records every ShowItems call.
class TFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry for each call, holding the URIs of that call; ClearRecords empties it before each
    // test.
    QList<QStringList> Calls;
public Q_SLOTS:
    // The name and the parameter types form the D-Bus signature (a string list and a string), so
    // startupId has to stay although it is not used.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        (void)startupId;
        Calls << uris;
    }
};

// Records each modal window as "name:text of its first line edit"; in the list of applications
// it picks the one named pick and accepts; the answerer cancels every other window.
std::function<void(QWidget*)> PickApplication(QStringList& seen, const QString& pick) {
    // The list is held by reference and the name by value, so the caller's list must outlive the
    // answerer; callers declare it first for that reason.
    return [&seen, pick](QWidget* modal) {
        seen << DescribeWindow(modal);
        auto* dialog = qobject_cast<QDialog*>(modal);
        auto* apps = modal->findChild<QListWidget*>(QStringLiteral("lbApps"));
        // With an empty pick, or a name the list does not have, nothing is accepted here and the
        // window is left for the answerer to cancel.
        if (dialog && apps && !pick.isEmpty()) {
            const auto rows = apps->findItems(pick, Qt::MatchExactly);
            if (!rows.isEmpty()) {
                apps->setCurrentItem(rows.first());
                dialog->accept();
            }
        }
    };
}

// A failed write fails the running test, but QVERIFY2 returns from this helper only, and the
// caller goes on to its next line.
void Write(const QString& path, const QByteArray& text, bool executable = false) {
    QVERIFY2(TTestDesktop::Write(path, text, executable), qPrintable(path));
}

QString Caption(const QAction* action) {
    // Whatever follows a tab in an action's text is its key: "Открыть\tEnter" gives "Открыть", and
    // a text without a tab comes back whole.
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

} // namespace

// The desktop, the bus and the two documents on disk are made once and shared by all tests, while
// the window and its catalogue are new for each test and each data row. A test may therefore
// change the catalogue freely, but must put back what it changes on disk.
class TContextMenusTest : public QObject {
    Q_OBJECT

    TTestDesktop FDesktop;
    // The root of the throw-away desktop. The scripts, their records, the documents and the bus
    // configuration are all under it.
    QString T;
    // The private dbus-daemon, running from initTestCase to cleanupTestCase.
    QProcess FBus;
    // Made by CreateShown and dropped by cleanup, so it is null until a test has called
    // CreateShown.
    std::unique_ptr<TTestWindow> F;
    TFileManager FFileManager;
    // The ID of the group "Письма" in the present catalogue, the parent of the subgroup and of
    // both shortcuts.
    int FLetters = 0;
    // The files the two shortcuts point to; they are written once, in initTestCase.
    QString FReport, FAct;

    // Fills the catalogue, opens the window on it and selects "Письма", so the list shows both
    // shortcuts. Gives nullptr when the window did not open. The two groups and two shortcuts made
    // here are the counts that later tests compare with.
    TfmMain* CreateShown() {
        F = std::make_unique<TTestWindow>();
        FLetters = F->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        // This subgroup is what makes "Письма" expandable and what makes its deletion refused.
        F->Catalogue.AddGroup(FLetters, QStringLiteral("Старые"));
        F->Catalogue.AddDoc(FLetters, QStringLiteral("Отчёт"), FReport);
        F->Catalogue.AddDoc(FLetters, QStringLiteral("Акт"), FAct);
        // Only the shell is the real one; the other services stay the test platform's, so messages
        // are recorded and answered without a window.
        TPlatformServices services = F->Platform.Services();
        services.Shell = CreateGioShell();
        TfmMain* form = F->OpenShown(services);
        if (!form)
            return nullptr;
        TGroupTreeView* tree = F->Tree();
        // The nodes are searched by text, since the root and the subgroup stand in the same
        // sequence.
        for (int i = 0; i < tree->NodeCount(); ++i)
            if (tree->NodeAt(i)->Text() == QStringLiteral("Письма"))
                tree->Select(tree->NodeAt(i));
        return form;
    }
    // Selects the shortcuts of these captions only.
    void SelectShortcuts(const QStringList& captions) {
        TShortcutListView* list = F->List();
        // Sets each item either way, so a selection left from before does not survive; a caption
        // the list does not have is passed over.
        for (int i = 0; i < list->Count(); ++i)
            list->Item(i)->SetSelected(captions.contains(list->Item(i)->Caption()));
    }
    // Asks the focused pane for its menu as the Menu key does; the menu that opened, or nullptr.
    QMenu* MenuOf(QWidget* pane, const char* name) {
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Menu);
        // A menu is made anew for each request and an earlier one may still be a child of the
        // window, so the name alone is not enough and the visible one is taken.
        for (QMenu* menu : F->Window->findChildren<QMenu*>(QLatin1String(name)))
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    // Follows the captions of a path through the submenus. For "Открыть с помощью/Второй
    // просмотрщик" the first step finds the submenu's action and moves into its menu, and the
    // second step returns the entry there. A missing step, or a step without a submenu before the
    // end, gives nullptr.
    static QAction* Item(QMenu* menu, const QString& path) {
        const QStringList steps = path.split(QLatin1Char('/'));
        for (qsizetype s = 0; s < steps.size(); ++s) {
            QAction* found = nullptr;
            for (QAction* action : menu->actions())
                if (Caption(action) == steps[s])
                    found = action;
            if (!found || s + 1 == steps.size())
                return found;
            menu = found->menu();
            if (!menu)
                return nullptr;
        }
        return nullptr;
    }
    // What a handler script recorded: its NUL-separated arguments, or nothing yet.
    QStringList Recorded(const QString& handler) const {
        QFile file(T + QStringLiteral("/out/") + handler);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList args;
        // The script ends every argument with a NUL, so the split leaves one empty part at the
        // end, which the loop stops short of: "a\0b\0" splits into "a", "b" and "" and gives two
        // arguments. A handler started without arguments still writes one NUL and gives a list
        // with one empty string, not an empty list.
        const QList<QByteArray> parts = file.readAll().split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            args << QString::fromLocal8Bit(parts[i]);
        return args;
    }
    // A record that does not exist makes remove return false, which is of no matter here.
    void ClearRecords() {
        for (const char* handler : {"first", "second", "folder"})
            QFile::remove(T + QStringLiteral("/out/") + QLatin1String(handler));
        FFileManager.Calls.clear();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every data row too; otherwise a record left by one row could satisfy the next.
    void init() { ClearRecords(); }
    // Runs after a failed row as well, so the old window is gone before the next one is made.
    void cleanup() { F.reset(); }
    void shortcutMenu_data();
    void shortcutMenu();
    void shortcutMenuKeys();
    void menusReadAfterOneAnother();
    void copyPath();
    void showInFolder();
    void groupMenu_data();
    void groupMenu();
    void groupMenuKeys();
    void addMenu_data();
    void addMenu();
};

// Builds the desktop and starts the bus before any window exists, as the shell reads both from the
// environment. If a check in this function itself fails, Qt Test runs none of the tests.
void TContextMenusTest::initTestCase() {
    QVERIFY(FDesktop.IsValid());
    T = FDesktop.Root();
    // The type belongs to this test alone, so no application installed on the machine is
    // registered for it and the menu offers a known set of handlers.
    QVERIFY(FDesktop.AddMimeTypes(
        QStringLiteral("ferlax-menus"),
        "  <mime-type type=\"application/x-ferlax-menus\"><comment>Menu test document</comment>"
        "<glob pattern=\"*.ferlaxmenus\"/></mime-type>\n"));

    const QByteArray out = (T + "/out").toLocal8Bit();
    QVERIFY(QDir().mkpath(T + "/out"));
    // The script takes its first argument as the record's name and writes the others to a .tmp
    // file, then renames it. A rename within one folder is atomic, so a test polling for the
    // record sees either nothing or all of it.
    Write(T + "/bin/handler",
          "#!/bin/sh\nname=\"$1\"; shift\n"
          "printf '%s\\0' \"$@\" > '" +
              out + "/'\"$name.tmp\"\nmv '" + out + "/'\"$name.tmp\" '" + out + "/'\"$name\"\n",
          true);
    // The space at the end separates the script's path from the record name that the entry adds.
    const QByteArray bin = (T + "/bin/handler ").toLocal8Bit();
    // Registers an application that runs the script under its own record name: "first" gives the
    // command "…/bin/handler first %f". The %f hands over one local path and not a URI, so the
    // record can be compared with the file's path directly.
    const auto desktop = [&](const char* id, const char* name, const char* arg, const char* types) {
        QVERIFY(FDesktop.AddApplication(
            QLatin1String(id), QByteArray("[Desktop Entry]\nType=Application\nName=") + name +
                                   "\nExec=" + bin + arg + " %f\nMimeType=" + types + "\n"));
    };
    desktop("ferlax-first.desktop", "Первый просмотрщик", "first", "application/x-ferlax-menus;");
    desktop("ferlax-second.desktop", "Второй просмотрщик", "second", "application/x-ferlax-menus;");
    desktop("ferlax-folder.desktop", "Папки", "folder", "inode/directory;");
    QVERIFY(FDesktop.IndexApplications());
    // Both viewers are registered for the type, so this line alone decides which of them a plain
    // "Открыть" starts.
    QVERIFY(FDesktop.SetDefaults("application/x-ferlax-menus=ferlax-first.desktop\n"
                                 "inode/directory=ferlax-folder.desktop\n"));
    FDesktop.Apply(false);

    // Spaces and Cyrillic letters in the names put quoting and URI encoding to the test wherever a
    // path is handed on.
    FReport = T + QStringLiteral("/docs/Отчёт за май.ferlaxmenus");
    FAct = T + QStringLiteral("/docs/акты/Акт.ferlaxmenus");
    Write(FReport, "report");
    Write(FAct, "act");

    // a bus of the test alone, without services to start
    Write(T + "/bus.conf",
          "<busconfig><type>session</type><listen>unix:tmpdir=" + T.toLocal8Bit() +
              "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    // Without forking the daemon stays this QProcess's child and can be killed at the end. It
    // picks the socket's name in the folder itself, so the address is known only from what it
    // prints.
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--config-file=") + T + QStringLiteral("/bus.conf")});
    QVERIFY(FBus.waitForStarted(10000));
    QVERIFY(FBus.waitForReadyRead(10000));
    const QByteArray address = FBus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Qt and GIO look this variable up when they connect to the session bus, so it has to be set
    // before the first window; otherwise the tests would talk to the user's own bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void TContextMenusTest::cleanupTestCase() {
    FBus.kill();
    // Waits for the daemon to end, since a QProcess destroyed while its program runs prints a
    // warning.
    FBus.waitForFinished(5000);
}

void TContextMenusTest::shortcutMenu_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("handler"); // the handler that gets the document, or empty
    // The windows expected to open, as DescribeWindow writes them; the messages are compared
    // apart, for they come through the recorded service.
    QTest::addColumn<QStringList>("modal");
    QTest::addColumn<QStringList>("messages");
    using L = QStringList;
    QTest::newRow("open: the default application") << "Открыть"
                                                   << "first" << L{} << L{};
    QTest::newRow("open with: the default offered first") << "Открыть с помощью/Первый просмотрщик"
                                                          << "first" << L{} << L{};
    QTest::newRow("open with: the other registered handler")
        << "Открыть с помощью/Второй просмотрщик"
        << "second" << L{} << L{};
    // The picked application is not the default one, so a record by "second" proves that the
    // choice in the dialog was used.
    QTest::newRow("open with: another application, picked from every one")
        << "Открыть с помощью/Другое приложение…"
        << "second" << L{"fmOpenWith:"} << L{};
    // The name after the colon shows that the dialog opened on the selected shortcut; the row "add
    // a shortcut" expects an empty field there.
    QTest::newRow("edit") << "Редактировать…"
                          << "" << L{"fmDocs:Отчёт"} << L{};
    QTest::newRow("move") << "Переместить…"
                          << "" << L{"fmMove:"} << L{};
    QTest::newRow("delete asks") << "Удалить"
                                 << "" << L{}
                                 << L{"Вы действительно хотите удалить выделенные ярлыки?"};
    QTest::newRow("add a shortcut") << "Добавить ярлык…"
                                    << "" << L{"fmDocs:"} << L{};
    QTest::newRow("add a group") << "Добавить узел…"
                                 << "" << L{"fmGroup:"} << L{};
}

void TContextMenusTest::shortcutMenu() {
    QFETCH(QString, item);
    QFETCH(QString, handler);
    QFETCH(QStringList, modal);
    QFETCH(QStringList, messages);
    QVERIFY(CreateShown());
    SelectShortcuts({QStringLiteral("Отчёт")});
    QMenu* menu = MenuOf(F->List()->ActiveView(), "pmShortcut");
    QVERIFY(menu);
    QCOMPARE(Caption(menu->defaultAction()), QStringLiteral("Открыть"));
    QAction* action = Item(menu, item);
    QVERIFY2(action, qPrintable(item));
    QVERIFY(action->isEnabled());

    // The delete row's question is answered "no", which is why both shortcuts are still there at
    // the end.
    F->Platform.Messages->DefaultAnswer = false;
    QStringList seen;
    // Has to exist before the trigger, because a modal dialog may keep trigger() from returning
    // until it is closed. Any number of windows is allowed, as some rows open none; the comparison
    // of seen checks what came.
    TModalAnswer answerer(PickApplication(seen, QStringLiteral("Второй просмотрщик")),
                          TModal::AnyNumber);
    action->trigger();
    if (!handler.isEmpty()) {
        // The handler is a process of its own, so its record is waited for. The list holds exactly
        // one argument: a path split at its spaces would give more.
        QTRY_COMPARE_WITH_TIMEOUT(Recorded(handler), QStringList{FReport}, TestWaitMs);
    }
    QTest::qWait(200); // a handler started by mistake has had the time to record
    for (const char* other : {"first", "second", "folder"})
        if (handler != QLatin1String(other))
            QVERIFY2(Recorded(QLatin1String(other)).isEmpty(), other);
    QCOMPARE(seen, modal);
    QCOMPARE(F->Platform.Messages->Texts(), messages);
    QCOMPARE(int(F->Catalogue.Docs().size()), 2); // nothing stored by a cancelled command
}

// The shortcut menu's items name their command only; the key is the item's shortcut, which
// the menu shows and a screen reader gets as the item's key (its accelerator).
void TContextMenusTest::shortcutMenuKeys() {
    QVERIFY(CreateShown());
    SelectShortcuts({QStringLiteral("Отчёт")});
    // Key_Enter is the keypad's key in Qt and differs from Key_Return, so the expected sequence
    // must name this one.
    const QList<QPair<QString, QKeySequence>> keyed{
        {QStringLiteral("Открыть"), QKeySequence(Qt::Key_Enter)},
        {QStringLiteral("Редактировать…"), QKeySequence(Qt::Key_F2)},
        {QStringLiteral("Переместить…"), QKeySequence(Qt::CTRL | Qt::Key_M)},
        {QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete)},
        {QStringLiteral("Добавить ярлык…"), QKeySequence(Qt::Key_Insert)}};
    // the menu is made anew for every request: the second one is read as the first
    for (int request = 0; request < 2; ++request) {
        QMenu* menu = MenuOf(F->List()->ActiveView(), "pmShortcut");
        QVERIFY(menu);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(shown);
        for (const auto& [text, key] : keyed) {
            QAction* item = Item(menu, text);
            QVERIFY2(item, qPrintable(text));
            // Compares the whole text and not its Caption, so a key typed into the text after a
            // tab would fail here.
            QCOMPARE(item->text(), text);
            QCOMPARE(item->shortcut(), key);
            // The menu's accessible children follow its actions one for one, so the action's index
            // finds its entry.
            QAccessibleInterface* entry = shown->child(int(menu->actions().indexOf(item)));
            QVERIFY(entry);
            QCOMPARE(entry->parent(), shown);
            QCOMPARE(entry->text(QAccessible::Name), text);
            QCOMPARE(entry->text(QAccessible::Accelerator), key.toString());
        }
    }
}

// A command sits in several menus, each made anew for its request (adding a group is in the
// list's and the tree's): every item of the menu open now is read as a child of that menu.
void TContextMenusTest::menusReadAfterOneAnother() {
    QVERIFY(CreateShown());
    SelectShortcuts({QStringLiteral("Отчёт")});
    // The two menus take turns, so each is asked for again after the other one has shown the
    // shared commands.
    const QList<std::pair<QWidget*, const char*>> requests{{F->List()->ActiveView(), "pmShortcut"},
                                                           {F->Tree(), "pmGroup"},
                                                           {F->List()->ActiveView(), "pmShortcut"},
                                                           {F->Tree(), "pmGroup"}};
    for (const auto& [pane, name] : requests) {
        QMenu* menu = MenuOf(pane, name);
        QVERIFY2(menu, name);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(shown);
        // Separators count as children too, which lets one index serve both lists in the loop
        // below.
        QCOMPARE(shown->childCount(), int(menu->actions().size()));
        for (int i = 0; i < shown->childCount(); ++i) {
            QAction* action = menu->actions().at(i);
            if (action->isSeparator())
                continue;
            QAccessibleInterface* entry = shown->child(i);
            QVERIFY2(entry, qPrintable(action->text()));
            QVERIFY2(entry->parent() == shown,
                     qPrintable(QLatin1String(name) + QLatin1Char('/') + action->text()));
            QCOMPARE(entry->text(QAccessible::Name), Caption(action));
        }
        // The menu may be deleted once it is closed; the guarded pointer then turns null, and the
        // wait takes that for closed as well.
        const QPointer<QMenu> open(menu);
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), TestWaitMs);
    }
}

void TContextMenusTest::copyPath() {
    QVERIFY(CreateShown());
    SelectShortcuts({QStringLiteral("Отчёт"), QStringLiteral("Акт")});
    // The expected order is read from the list's rows, not from the order of the captions above,
    // so the test does not depend on how the list sorts.
    QStringList inOrder;
    for (int i = 0; i < F->List()->Count(); ++i)
        inOrder << (F->List()->Item(i)->Caption() == QStringLiteral("Акт") ? FAct : FReport);
    QMenu* menu = MenuOf(F->List()->ActiveView(), "pmShortcut");
    QVERIFY(menu);
    Item(menu, QStringLiteral("Копировать путь"))->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), inOrder.join(QLatin1Char('\n')));
    // This is the format in which file managers take files from the clipboard; the plain text
    // above is for pasting the paths into an editor or a terminal.
    QVERIFY(copied->hasFormat(QStringLiteral("text/uri-list")));
    QList<QUrl> urls;
    for (const QString& path : inOrder)
        urls << QUrl::fromLocalFile(path);
    QCOMPARE(copied->urls(), urls);
    // the folder names with spaces and Cyrillic letters come back as the same files
    QCOMPARE(copied->urls().first().toLocalFile(), inOrder.first());
}

void TContextMenusTest::showInFolder() {
    QVERIFY(CreateShown());
    SelectShortcuts({QStringLiteral("Акт")});

    // a file manager on the bus shows the file selected
    QDBusConnection service =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
    QVERIFY(service.isConnected());
    // The object is exported before the name is taken, so a call that arrives as soon as the name
    // appears finds it. The interface name comes from the class's Q_CLASSINFO.
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &FFileManager,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QMenu* menu = MenuOf(F->List()->ActiveView(), "pmShortcut");
    QVERIFY(menu);
    Item(menu, QStringLiteral("Открыть папку с файлом"))->trigger();
    // The call is delivered through this process's own event loop, so the test has to keep events
    // running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(FFileManager.Calls.size(), 1, TestWaitMs);
    // Over the bus the file goes as a percent-encoded URI, unlike the plain path a handler script
    // gets.
    QCOMPARE(FFileManager.Calls.first(),
             QStringList{QUrl::fromLocalFile(FAct).toString(QUrl::FullyEncoded)});
    // Gives a folder handler started in addition to the call the time to record itself.
    QTest::qWait(300);
    QVERIFY(Recorded(QStringLiteral("folder")).isEmpty());

    // without one, the folder opens
    QVERIFY(service.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    menu = MenuOf(F->List()->ActiveView(), "pmShortcut");
    QVERIFY(menu);
    Item(menu, QStringLiteral("Открыть папку с файлом"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(Recorded(QStringLiteral("folder")),
                              QStringList{QFileInfo(FAct).absolutePath()}, TestWaitMs);
    // Still the one call from the first part: the second request did not reach the file manager.
    QCOMPARE(FFileManager.Calls.size(), 1);

    // a file that is gone is said, and nothing opens
    QVERIFY(QFile::remove(FAct));
    // The folder handler's record from the part before would otherwise be taken for one made now.
    ClearRecords();
    menu = MenuOf(F->List()->ActiveView(), "pmShortcut");
    Item(menu, QStringLiteral("Открыть папку с файлом"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(F->Platform.Messages->Texts(),
                              QStringList{QStringLiteral("Файл не найден.")}, TestWaitMs);
    QTest::qWait(300); // a handler started by mistake has had the time to record
    QVERIFY(Recorded(QStringLiteral("folder")).isEmpty());
    // The documents are written only once for the whole run, so the removed one is put back for
    // the tests that follow.
    Write(FAct, "act");
}

void TContextMenusTest::groupMenu_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("modal");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("expanded"); // the group afterwards
    using L = QStringList;
    // The root is a node of the tree but not a group of the catalogue: Groups() counts two
    // although the tree shows three nodes.
    const QString letters = QStringLiteral("Письма"), root = QStringLiteral("Все документы");
    QTest::newRow("add") << letters << "Добавить узел…" << true << L{"fmGroup:"} << L{} << false;
    QTest::newRow("add a shortcut")
        << letters << "Добавить ярлык…" << true << L{"fmDocs:"} << L{} << false;
    QTest::newRow("edit") << letters << "Редактировать узел…" << true << L{"fmGroup:Письма"} << L{}
                          << false;
    QTest::newRow("delete: refused, it has a subgroup")
        << letters << "Удалить узел" << true << L{}
        << L{"Не могу удалить узел в дереве, т.к. он содержит подузлы."} << false;
    QTest::newRow("move") << letters << "Переместить узел…" << true << L{"fmMove:"} << L{} << false;
    // The one row for "Письма" that ends expanded; groupMenu collapses the group before it opens
    // the menu.
    QTest::newRow("expand") << letters << "Развернуть" << true << L{} << L{} << true;
    QTest::newRow("collapse: only when expanded")
        << letters << "Свернуть" << false << L{} << L{} << false;
    QTest::newRow("root: no edit") << root << "Редактировать узел…" << false << L{} << L{} << true;
    QTest::newRow("root: no delete") << root << "Удалить узел" << false << L{} << L{} << true;
    QTest::newRow("root: no move") << root << "Переместить узел…" << false << L{} << L{} << true;
    // The root is already expanded when its menu opens, so there is nothing left for this command
    // to do.
    QTest::newRow("root: nothing to expand") << root << "Развернуть" << false << L{} << L{} << true;
}

void TContextMenusTest::groupMenu() {
    QFETCH(QString, group);
    QFETCH(QString, item);
    QFETCH(bool, enabled);
    QFETCH(QStringList, modal);
    QFETCH(QStringList, messages);
    QFETCH(bool, expanded);
    QVERIFY(CreateShown());
    TGroupTreeView* tree = F->Tree();
    TTreeNode* node = nullptr;
    for (int i = 0; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->Text() == group)
            node = tree->NodeAt(i);
    QVERIFY(node);
    // A node under a collapsed parent has an empty rectangle, so the root is opened before the
    // click's position is worked out.
    tree->FirstNode()->setExpanded(true);
    // Brings the node to a known state: the root stays expanded and any other group is collapsed,
    // which the last column of the rows relies on.
    node->setExpanded(node == tree->FirstNode());
    // a right click on the group selects it and opens its menu
    tree->Select(tree->FirstNode() == node ? tree->NodeAt(1) : tree->FirstNode());
    // The event goes to the viewport in the viewport's own coordinates, which are the ones
    // visualItemRect gives; the global point is derived from the same spot.
    const QPoint at = tree->visualItemRect(node).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    // Another node was selected just before, so this holds only if the right click itself moved
    // the selection.
    QCOMPARE(tree->Selected(), node);
    QMenu* menu = F->Window->findChild<QMenu*>(QStringLiteral("pmGroup"));
    QVERIFY(menu && menu->isVisible());
    QAction* action = Item(menu, item);
    QVERIFY2(action, qPrintable(item));
    QCOMPARE(action->isEnabled(), enabled);
    // For a disabled item the check ends with its state; the messages and the expansion below then
    // have to be untouched.
    if (enabled) {
        QStringList seen;
        TModalAnswer answerer(PickApplication(seen, QString()), TModal::AnyNumber);
        action->trigger();
        if (modal.isEmpty()) {
            QTest::qWait(100); // a window opened by mistake has had the time to come
            QCOMPARE(seen, modal);
        } else {
            // Polls, so a window that opens only after trigger() has returned is still counted.
            QTRY_COMPARE_WITH_TIMEOUT(seen, modal, TestWaitMs);
        }
    }
    QCOMPARE(F->Platform.Messages->Texts(), messages);
    QCOMPARE(node->isExpanded(), expanded);
    // Every window was cancelled and the deletion refused, so no row may have added or removed a
    // group.
    QCOMPARE(int(F->Catalogue.Groups().size()), 2);
}

// The group menu's commands are the group's actions: each shows its key as the action's
// shortcut (what a screen reader reads as the key binding), none typed into its text. On the root
// they are disabled while its menu is open, however many menus were opened before; once the menu
// is gone, F2 on the root says why the root is not edited.
void TContextMenusTest::groupMenuKeys() {
    QVERIFY(CreateShown());
    TGroupTreeView* tree = F->Tree();
    tree->Select(tree->FirstNode());
    const QPoint at = tree->visualItemRect(tree->FirstNode()).center();
    QMenu* menu = nullptr;
    // Asks twice without closing in between, so the checks below run on a menu that was opened
    // after another one.
    for (int i = 0; i < 2; ++i) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        menu = nullptr;
        for (QMenu* open : F->Window->findChildren<QMenu*>(QStringLiteral("pmGroup")))
            if (open->isVisible())
                menu = open;
        QVERIFY(menu);
    }
    const QList<std::pair<QString, QKeySequence>> items = {
        {QStringLiteral("Добавить узел…"), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {QStringLiteral("Редактировать узел…"), QKeySequence(Qt::Key_F2)},
        {QStringLiteral("Удалить узел"), QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {QStringLiteral("Переместить узел…"), QKeySequence(Qt::CTRL | Qt::Key_M)}};
    for (const auto& [text, key] : items) {
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                item = action;
        QVERIFY2(item, qPrintable(text));
        QCOMPARE(item->shortcut(), key);
        // Of the four commands only the adding one applies to the root, and its key tells it from
        // the others.
        QCOMPARE(item->isEnabled(), key == QKeySequence(Qt::CTRL | Qt::Key_Insert));
    }
    const QPointer<QMenu> shown(menu);
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(!shown || !shown->isVisible(), TestWaitMs);
    // The key is sent to the tree only after the menu has gone, since the commands are disabled
    // while it is open and F2 would then give no message.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    QCOMPARE(F->Platform.Messages->Texts(),
             QStringList{QStringLiteral("Нельзя редактировать узел \"Все документы\".")});
}

void TContextMenusTest::addMenu_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("modal");
    QTest::newRow("shortcut") << "Добавить ярлык…"
                              << "fmDocs:";
    QTest::newRow("group") << "Добавить узел…"
                           << "fmGroup:";
}

// The list of a group without shortcuts still has a menu, by the Menu key and by a right click
// beside the shortcuts: it adds a shortcut or a group.
void TContextMenusTest::addMenu() {
    QFETCH(QString, item);
    QFETCH(QString, modal);
    QVERIFY(CreateShown());
    TGroupTreeView* tree = F->Tree();
    for (int i = 0; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->Text() == QStringLiteral("Старые"))
            tree->Select(tree->NodeAt(i));
    // "Старые" has no shortcuts, so an empty list shows that the selection has reached it; until
    // then the menu could still be that of "Письма".
    QTRY_COMPARE(F->List()->Count(), 0);
    QMenu* menu = MenuOf(F->List()->ActiveView(), "pmAdd");
    QVERIFY(menu);
    QAction* action = Item(menu, item);
    QVERIFY2(action, qPrintable(item));
    QVERIFY(action->isEnabled());
    QStringList seen;
    {
        // The inner block ends the answerer before the second menu is opened, so it cannot act on
        // anything that comes later.
        TModalAnswer answerer(PickApplication(seen, QString()), TModal::AnyNumber);
        action->trigger();
    }
    QCOMPARE(seen, QStringList{modal});
    // Closed first, so that the visible menu found after the right click is the one the click
    // opened.
    menu->close();

    QAbstractItemView* view = F->List()->ActiveView();
    // Four pixels in from the lower right corner: inside the viewport, and beside any shortcut, as
    // the list is empty.
    const QPoint beside(view->viewport()->width() - 4, view->viewport()->height() - 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, beside,
                            view->viewport()->mapToGlobal(beside));
    QApplication::sendEvent(view->viewport(), &click);
    menu = nullptr;
    for (QMenu* shown : F->Window->findChildren<QMenu*>(QStringLiteral("pmAdd")))
        if (shown->isVisible())
            menu = shown;
    QVERIFY(menu);
    QVERIFY(Item(menu, item));
    // The dialogs were cancelled, so the catalogue still has the two shortcuts and two groups
    // CreateShown put there.
    QCOMPARE(int(F->Catalogue.Docs().size()), 2);
    QCOMPARE(int(F->Catalogue.Groups().size()), 2);
}

// Menus, the clipboard and accessibility need a full QApplication, which this macro creates.
QTEST_MAIN(TContextMenusTest)
#include "tst_ContextMenus.moc"
