// SPDX-License-Identifier: GPL-3.0-or-later
// Shortcuts whose file is missing, through the real window over real files: the marks of the
// list, the check of the whole catalogue and its commands, and opening a broken shortcut.
//
// A folder on a mount that does not answer is stood for by the checker's stat seam: a stat of a
// path under the test's "dead" folder opens a FIFO for reading, which blocks in the kernel until
// the test opens the FIFO's other end at cleanup, as a stat on a dead network mount blocks.
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/Tree.h"
#include "platform/PathCheck.h"
#include "shortcuts/BrokenShortcuts.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "testbed/Drops.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray DeadFolder; // paths below it never answer until the FIFO is opened for writing
QByteArray Fifo;
std::atomic<int> Asked{0}; // paths asked about

int BlockingStat(const QByteArray& path) {
    ++Asked;
    if (!DeadFolder.isEmpty() && path.startsWith(DeadFolder)) {
        const int fd = ::open(Fifo.constData(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        return EIO;
    }
    struct stat info;
    return ::stat(path.constData(), &info) == 0 ? 0 : errno;
}

// Answers the modal windows in turn: each step is handed the top modal window and says whether
// it is done with it. A step presses buttons through queued calls, so that a window the press
// opens is answered by the next step.
class TModalScript : public QObject {
public:
    QList<std::function<bool(QWidget*)>> Steps;
    QStringList Seen;    // object names of the windows answered
    bool GaveUp = false; // a window no step took stayed: every modal window was closed
    TModalScript() {
        FSince.start();
        FPoll.setInterval(20);
        connect(&FPoll, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (Steps.isEmpty() || FSince.elapsed() > 60000) {
                // a window the script does not expect: closed, so that the test fails, not hangs
                GaveUp = GaveUp || !Steps.isEmpty() || FSince.elapsed() > 60000;
                Seen << QStringLiteral("unexpected ") + modal->objectName();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
                else
                    modal->close();
                return;
            }
            if (Steps.first()(modal)) {
                Seen << modal->objectName();
                Steps.removeFirst();
            }
        });
        FPoll.start();
    }

private:
    QTimer FPoll;
    QElapsedTimer FSince;
};

void Press(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

// A file dialog's answer: the file (or folder) chosen, and the folder it opened in.
void Choose(QWidget* window, const QString& path, QString* openedIn = nullptr) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    QVERIFY(dialog);
    if (openedIn)
        *openedIn = dialog->directory().absolutePath();
    if (path.isEmpty()) {
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    dialog->setDirectory(QFileInfo(path).absolutePath());
    // The name is typed into the dialog's name field, as a user does: selectFile() leaves the
    // field alone once it has the focus, and the dialog would then answer with the name it was
    // opened with.
    QMetaObject::invokeMethod(
        dialog,
        [dialog, path] {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
}

// "caption | group | path" of every row of the check window's list, in list order.
QStringList BrokenRows(QWidget* window) {
    QStringList out;
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("lvBroken"));
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        out << row->text(0) + QStringLiteral(" | ") + row->text(1) + QStringLiteral(" | ") +
                   row->text(2);
    }
    return out;
}

bool CheckEnded(QWidget* window) {
    const auto* state = window->findChild<QLabel*>(QStringLiteral("lblState"));
    return state && state->text().startsWith(QStringLiteral("Проверка закончена"));
}

void SelectRow(QWidget* window, const QString& caption) {
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("lvBroken"));
    QVERIFY(list);
    list->clearSelection();
    const auto rows = list->findItems(caption, Qt::MatchExactly, 0);
    QVERIFY2(!rows.isEmpty(), qPrintable(caption));
    rows.first()->setSelected(true);
}

} // namespace

class TBrokenShortcutsTest : public QObject {
    Q_OBJECT

    QTemporaryDir FFiles;
    std::unique_ptr<TTestWindow> FWin;
    int FLetters = 0, FOld = 0;
    QHash<QString, int> FIds; // by caption

    QString F(const QString& relative) const { return FFiles.path() + QLatin1Char('/') + relative; }
    void Touch(const QString& relative) {
        QDir().mkpath(QFileInfo(F(relative)).absolutePath());
        QFile file(F(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // "Письма": an existing file, missing ones, and five on the dead mount (sorted first, more
    // than the checker's workers); "Письма / Старые": one more missing.
    TfmMain* CreateShown() {
        FWin = std::make_unique<TTestWindow>();
        FLetters = FWin->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        FOld = FWin->Catalogue.AddGroup(FLetters, QStringLiteral("Старые"));
        FIds.clear();
        auto add = [&](int group, const QString& caption, const QString& relative) {
            FIds.insert(caption, FWin->Catalogue.AddDoc(group, caption, F(relative)));
        };
        for (int i = 1; i <= 5; ++i)
            add(FLetters, QStringLiteral("Аа недоступный %1").arg(i),
                QStringLiteral("dead/stuck%1.txt").arg(i));
        add(FLetters, QStringLiteral("Есть"), QStringLiteral("docs/present.txt"));
        add(FLetters, QStringLiteral("Пропавший"), QStringLiteral("docs/gone.txt"));
        add(FLetters, QStringLiteral("Двойной"), QStringLiteral("docs/dup.txt"));
        add(FLetters, QStringLiteral("Без папки"), QStringLiteral("docs/nosuch/lost.txt"));
        add(FOld, QStringLiteral("Старый"), QStringLiteral("docs/old.txt"));
        TfmMain* form = FWin->OpenShown();
        if (!form)
            return nullptr;
        Tree()->Select(FWin->NodeById(FLetters));
        return form;
    }
    TGroupTreeView* Tree() const {
        return FWin->Window->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
    }
    TShortcutListView* List() const {
        return FWin->Window->findChild<TShortcutListView*>(QStringLiteral("ListView"));
    }
    QModelIndex IndexOf(const QString& caption, int column = 0) const {
        QAbstractItemModel* model = List()->ActiveView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == caption)
                return model->index(r, column);
        return {};
    }
    bool Marked(const QString& caption) const {
        return IndexOf(caption).data(TListModel::TargetMissingRole).toBool();
    }
    QString StoredPath(const QString& caption) const {
        for (const TDocRow& row : FWin->Catalogue.Docs())
            if (row.Name == caption)
                return row.Path;
        return QStringLiteral("(deleted)");
    }
    void SaveShot(const QString& name, QWidget* window) {
        const QString folder = qEnvironmentVariable("FERLAX_SHOTS");
        if (folder.isEmpty())
            return;
        QTest::qWait(200); // laid out and painted
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Opens "Проверить ярлыки…" from the root's context menu, the script answering the windows.
    void RunCheckFromRoot(TModalScript& script) {
        TGroupTreeView* tree = Tree();
        const QPoint at = tree->visualItemRect(tree->FirstNode()).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        QMenu* menu = FWin->Window->findChild<QMenu*>(QStringLiteral("pmGroup"));
        QVERIFY(menu && menu->isVisible());
        auto* check = menu->findChild<QAction*>(QStringLiteral("pmCheckShortcuts"));
        QVERIFY(check && check->isEnabled());
        check->trigger();
        QVERIFY2(script.Steps.isEmpty() && !script.GaveUp,
                 qPrintable(script.Seen.join(QLatin1Char(','))));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FFiles.isValid());
        Touch(QStringLiteral("docs/present.txt"));
        Touch(QStringLiteral("elsewhere/deep/gone.txt"));
        Touch(QStringLiteral("elsewhere/a/dup.txt"));
        Touch(QStringLiteral("elsewhere/b/dup.txt"));
        Touch(QStringLiteral("other/new.txt"));
        QDir().mkpath(F(QStringLiteral("dead")));
        DeadFolder = QFile::encodeName(F(QStringLiteral("dead")));
        Fifo = QFile::encodeName(F(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(Fifo.constData(), 0600), 0);
        TPathChecker::SetStatFunction(&BlockingStat);
    }
    void cleanup() {
        FWin.reset();
        // the workers still waiting on the dead mount get their answer and end
        const int release = ::open(Fifo.constData(), O_RDWR | O_NONBLOCK);
        QTest::qWait(100);
        if (release >= 0)
            ::close(release);
    }

    // The missing files are marked, the existing one and the unanswered ones are not, and the
    // window goes on all the while: the answers for the others come although every worker
    // first hangs on the dead mount.
    void marksWithoutFreezing() {
        QVERIFY(CreateShown());
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        beat.start(20);
        // every worker takes a dead path first: the others' answers wait for the time limit
        QVERIFY(
            QTest::qWaitFor([this] { return Marked(QStringLiteral("Пропавший")); }, TestWaitMs));
        QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
        QVERIFY(
            QTest::qWaitFor([this] { return Marked(QStringLiteral("Без папки")); }, TestWaitMs));
        QVERIFY(Marked(QStringLiteral("Двойной")));
        QTest::qWait(300);
        QVERIFY(!Marked(QStringLiteral("Есть")));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!Marked(QStringLiteral("Аа недоступный %1").arg(i)));

        // greyed caption, marked icon, a tooltip that says so; the existing one as before
        const QModelIndex gone = IndexOf(QStringLiteral("Пропавший"));
        const QModelIndex present = IndexOf(QStringLiteral("Есть"));
        QCOMPARE(gone.data(Qt::ForegroundRole).value<QBrush>().color(),
                 Palette::MissingText(List()->palette()));
        QVERIFY(!present.data(Qt::ForegroundRole).isValid());
        const QImage marked = gone.data(Qt::DecorationRole).value<QIcon>().pixmap(32).toImage();
        const QImage plain = present.data(Qt::DecorationRole).value<QIcon>().pixmap(32).toImage();
        QVERIFY(!marked.isNull() && !plain.isNull());
        QVERIFY(marked != plain);
        QVERIFY(gone.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Файл не найден")));

        // the information panel says it for the selected broken shortcut only
        auto* missing = FWin->Window->findChild<QLabel*>(QStringLiteral("lblMissing"));
        QVERIFY(missing);
        List()->ActiveView()->setCurrentIndex(gone);
        QVERIFY(missing->isVisible());
        QCOMPARE(missing->text(), QStringLiteral("Файл не найден"));
        SaveShot(QStringLiteral("list-icons"), FWin->Window.get());
        FWin->Window->findChild<QToolButton*>(QStringLiteral("sbCompShow4"))->click();
        SaveShot(QStringLiteral("list-table"), FWin->Window.get());
        if (!qEnvironmentVariable("FERLAX_SHOTS").isEmpty()) {
            // the marks on a dark palette, for the eye
            QPalette dark = FWin->Window->palette();
            dark.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
            dark.setColor(QPalette::Window, QColor(0x2f, 0x33, 0x37));
            dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
            dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
            dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
            const QPalette light = List()->palette();
            List()->setPalette(dark);
            SaveShot(QStringLiteral("list-table-dark"), FWin->Window.get());
            FWin->Window->findChild<QToolButton*>(QStringLiteral("sbCompShow1"))->click();
            SaveShot(QStringLiteral("list-icons-dark"), FWin->Window.get());
            List()->setPalette(light);
            FWin->Window->findChild<QToolButton*>(QStringLiteral("sbCompShow4"))->click();
        }
        List()->ActiveView()->setCurrentIndex(IndexOf(QStringLiteral("Есть")));
        QVERIFY(!missing->isVisible());

        // a shortcut a command adds to the list has its file checked; the others keep their marks
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(F(QStringLiteral("docs/dropped.txt")))});
        QVERIFY(SendDrop(FWin->Window.get(), &dropped, QPoint(10, 10)));
        QVERIFY(Marked(QStringLiteral("Пропавший")));
        QVERIFY(
            QTest::qWaitFor([this] { return Marked(QStringLiteral("dropped.txt")); }, TestWaitMs));

        // a file that appears is unmarked at the next refill
        Touch(QStringLiteral("docs/gone.txt"));
        QVERIFY(TriggerAction(FWin->Window, "actionReload"));
        QVERIFY(!Marked(QStringLiteral("Без папки"))); // a refill starts from no marks
        QVERIFY(
            QTest::qWaitFor([this] { return Marked(QStringLiteral("Без папки")); }, TestWaitMs));
        QTest::qWait(300);
        QVERIFY(!Marked(QStringLiteral("Пропавший")));
        QFile::remove(F(QStringLiteral("docs/gone.txt")));
    }

    // A path answered in the run keeps its answer: a refill of the same rows marks the missing
    // file again without asking, and F5 asks anew (and sees the file that appeared).
    void answersKeptForTheRun() {
        QVERIFY(CreateShown());
        Tree()->Select(FWin->NodeById(FOld));
        const auto checked = [this] { return !FWin->Window->CheckingTargets(); };
        QVERIFY(QTest::qWaitFor([this] { return Marked(QStringLiteral("Старый")); }, 5000));
        QVERIFY(QTest::qWaitFor(checked, 5000));
        const int asked = Asked;
        FWin->Window->LoadDocList();
        QVERIFY(QTest::qWaitFor([this] { return Marked(QStringLiteral("Старый")); }, 5000));
        QVERIFY(QTest::qWaitFor(checked, 5000));
        QCOMPARE(Asked - asked, 0);
        Touch(QStringLiteral("docs/old.txt"));
        QVERIFY(TriggerAction(FWin->Window, "actionReload"));
        QVERIFY(QTest::qWaitFor(checked, 5000));
        QCOMPARE(Asked - asked, 1);
        QVERIFY(!Marked(QStringLiteral("Старый")));
        QFile::remove(F(QStringLiteral("docs/old.txt")));
    }

    // The check of the whole catalogue lists every broken shortcut with its group and path,
    // and neither the existing nor the unanswered ones.
    void checkListsTheCatalogue() {
        QVERIFY(CreateShown());
        TModalScript script;
        QStringList rows;
        QString state;
        script.Steps << [&](QWidget* w) {
            if (w->objectName() != QStringLiteral("fmBrokenShortcuts") || !CheckEnded(w))
                return false;
            rows = BrokenRows(w);
            state = w->findChild<QLabel*>(QStringLiteral("lblState"))->text();
            SaveShot(QStringLiteral("check-dialog"), w);
            QMetaObject::invokeMethod(qobject_cast<QDialog*>(w), &QDialog::reject,
                                      Qt::QueuedConnection);
            return true;
        };
        RunCheckFromRoot(script);
        rows.sort();
        const QString letters = QStringLiteral("Письма");
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("Без папки | ") + letters + QStringLiteral(" | ") +
                               F(QStringLiteral("docs/nosuch/lost.txt")),
                           QStringLiteral("Двойной | ") + letters + QStringLiteral(" | ") +
                               F(QStringLiteral("docs/dup.txt")),
                           QStringLiteral("Пропавший | ") + letters + QStringLiteral(" | ") +
                               F(QStringLiteral("docs/gone.txt")),
                           QStringLiteral("Старый | Письма / Старые | ") +
                               F(QStringLiteral("docs/old.txt")),
                       }));
        QVERIFY2(state.contains(QStringLiteral("не ответили (папка недоступна): 5")),
                 qPrintable(state));
        QCOMPARE(int(FWin->Catalogue.Docs().size()), 10); // nothing changed
    }

    void mends_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pick");    // the file or folder chosen in the file dialog
        QTest::addColumn<bool>("answer");     // to the question before the change
        QTest::addColumn<QString>("stored");  // the stored path after, relative; "-" deleted
        QTest::addColumn<QString>("message"); // a part of the message said, if any
        QTest::newRow("delete") << "Пропавший"
                                << "btnDelete"
                                << "" << true << "-"
                                << "";
        QTest::newRow("delete refused") << "Пропавший"
                                        << "btnDelete"
                                        << "" << false << "docs/gone.txt"
                                        << "";
        QTest::newRow("search, one file") << "Пропавший"
                                          << "btnSearch"
                                          << "elsewhere" << true << "elsewhere/deep/gone.txt"
                                          << "";
        QTest::newRow("search, one file, refused") << "Пропавший"
                                                   << "btnSearch"
                                                   << "elsewhere" << false << "docs/gone.txt"
                                                   << "";
        QTest::newRow("search, several files") << "Двойной"
                                               << "btnSearch"
                                               << "elsewhere" << true << "docs/dup.txt"
                                               << "Найдено несколько файлов";
        QTest::newRow("search, none") << "Старый"
                                      << "btnSearch"
                                      << "elsewhere" << true << "docs/old.txt"
                                      << "Не найден файл с тем же именем";
        QTest::newRow("another file") << "Без папки"
                                      << "btnRepoint"
                                      << "other/new.txt" << true << "other/new.txt"
                                      << "";
        QTest::newRow("another file, cancelled") << "Без папки"
                                                 << "btnRepoint"
                                                 << "" << true << "docs/nosuch/lost.txt"
                                                 << "";
    }
    // Each command of the check window stores what it says, only once the user said so, and the
    // mended or deleted shortcut leaves the window's list; a re-pointing is undone with Ctrl+Z.
    void mends() {
        QFETCH(QString, caption);
        QFETCH(QString, button);
        QFETCH(QString, pick);
        QFETCH(bool, answer);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QVERIFY(CreateShown());
        FWin->Platform.Messages->DefaultAnswer = answer;
        const QString before = StoredPath(caption);
        TModalScript script;
        QStringList after;
        QString openedIn;
        script.Steps << [&](QWidget* w) {
            if (w->objectName() != QStringLiteral("fmBrokenShortcuts") || !CheckEnded(w))
                return false;
            SelectRow(w, caption);
            Press(w, button.toLatin1().constData());
            return true;
        };
        if (button != QStringLiteral("btnDelete"))
            script.Steps << [&](QWidget* w) {
                if (!qobject_cast<QFileDialog*>(w))
                    return false;
                Choose(w, pick.isEmpty() ? QString() : F(pick), &openedIn);
                return true;
            };
        script.Steps << [&](QWidget* w) {
            // once the command has ended: the window takes commands again
            if (w->objectName() != QStringLiteral("fmBrokenShortcuts") ||
                !w->findChild<QPushButton*>(QStringLiteral("btnClose"))->isEnabled())
                return false;
            after = BrokenRows(w);
            QMetaObject::invokeMethod(qobject_cast<QDialog*>(w), &QDialog::reject,
                                      Qt::QueuedConnection);
            return true;
        };
        RunCheckFromRoot(script);

        const QString now = StoredPath(caption);
        QCOMPARE(now, stored == QStringLiteral("-") ? QStringLiteral("(deleted)") : F(stored));
        const bool changed = now != before;
        bool listed = false;
        for (const QString& row : after)
            listed = listed || row.startsWith(caption + QStringLiteral(" | "));
        QCOMPARE(listed, !changed);
        if (button == QStringLiteral("btnRepoint"))
            QCOMPARE(openedIn, F(QStringLiteral("docs"))); // the nearest folder that exists
        const QString said = FWin->Platform.Messages->Texts().join(QLatin1Char('\n'));
        if (!message.isEmpty())
            QVERIFY2(said.contains(message), qPrintable(said));
        QCOMPARE(int(FWin->Catalogue.Docs().size()), stored == QStringLiteral("-") ? 9 : 10);

        if (changed && stored != QStringLiteral("-")) {
            // the list shows the new path, unmarked
            QCOMPARE(IndexOf(caption, 2).data().toString(), F(stored));
            QTRY_VERIFY_WITH_TIMEOUT(!Marked(caption), TestWaitMs);
            QVERIFY(TriggerAction(FWin->Window, "actionUndo"));
            QCOMPARE(StoredPath(caption), before);
        }
    }

    void opening_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("stored"); // "-": deleted
        QTest::addColumn<bool>("tray");      // opened from the tray menu, not the list
        QTest::newRow("cancel") << "btnCancel"
                                << "docs/gone.txt" << false;
        QTest::newRow("delete") << "btnDelete"
                                << "-" << false;
        QTest::newRow("another file") << "btnRepoint"
                                      << "other/new.txt" << false;
        QTest::newRow("search") << "btnSearch"
                                << "elsewhere/deep/gone.txt" << false;
        QTest::newRow("tray, cancel") << "btnCancel"
                                      << "docs/gone.txt" << true;
        QTest::newRow("tray, another file") << "btnRepoint"
                                            << "other/new.txt" << true;
    }
    // Enter or the tray menu on a broken shortcut says which file is missing and offers the same
    // commands.
    void opening() {
        QFETCH(QString, choice);
        QFETCH(QString, stored);
        QFETCH(bool, tray);
        QVERIFY(CreateShown());
        FWin->Platform.Shell->Result = TOpenResult::FileNotFound;
        QVERIFY(
            QTest::qWaitFor([this] { return Marked(QStringLiteral("Пропавший")); }, TestWaitMs));
        TModalScript script;
        QString text;
        script.Steps << [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || box->objectName() != QStringLiteral("fmBrokenOpen"))
                return false;
            text = box->text();
            if (choice == QStringLiteral("btnCancel"))
                SaveShot(QStringLiteral("open-broken"), w);
            Press(w, choice.toLatin1().constData());
            return true;
        };
        if (choice == QStringLiteral("btnRepoint") || choice == QStringLiteral("btnSearch"))
            script.Steps << [&](QWidget* w) {
                if (!qobject_cast<QFileDialog*>(w))
                    return false;
                Choose(w, F(choice == QStringLiteral("btnRepoint") ? QStringLiteral("other/new.txt")
                                                                   : QStringLiteral("elsewhere")));
                return true;
            };
        if (tray) {
            // "Ярлыки" > "Письма" > "Пропавший", each submenu filled as opening it does
            auto* icon = FWin->Window->findChild<QSystemTrayIcon*>(QStringLiteral("RxTrayIcon"));
            QVERIFY(icon && icon->contextMenu());
            auto* shortcuts =
                icon->contextMenu()->findChild<QMenu*>(QStringLiteral("pmTrayShortcuts"));
            QVERIFY(shortcuts);
            auto find = [](QMenu* menu, const QString& caption) -> QAction* {
                Q_EMIT menu->aboutToShow();
                for (QAction* a : menu->actions())
                    if (a->text() == caption)
                        return a;
                return nullptr;
            };
            QAction* letters = find(shortcuts, QStringLiteral("Письма"));
            QVERIFY(letters && letters->menu());
            QAction* item = find(letters->menu(), QStringLiteral("Пропавший"));
            QVERIFY(item);
            item->trigger();
        } else {
            QAbstractItemView* view = List()->ActiveView();
            view->setFocus();
            view->setCurrentIndex(IndexOf(QStringLiteral("Пропавший")));
            QTest::keyClick(view, Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(script.Steps.isEmpty(), TestWaitMs);
        QVERIFY2(!script.GaveUp, qPrintable(script.Seen.join(QLatin1Char(','))));
        QVERIFY2(text.contains(F(QStringLiteral("docs/gone.txt"))), qPrintable(text));
        QCOMPARE(StoredPath(QStringLiteral("Пропавший")),
                 stored == QStringLiteral("-") ? QStringLiteral("(deleted)") : F(stored));
        // the generic message is not said besides
        QVERIFY(!FWin->Platform.Messages->Texts().contains(QStringLiteral("Файл не найден.")));
    }

    // While finding, the table has a column "Узел" with each match's group, sortable, before
    // the times of use; without finding it has its own three columns and those times.
    void groupColumnWhileFinding() {
        QVERIFY(CreateShown());
        FWin->Window->findChild<QToolButton*>(QStringLiteral("sbCompShow4"))->click();
        auto* table = FWin->Window->findChild<QTreeView*>(QStringLiteral("ListViewReport"));
        QVERIFY(table && table->isVisible());
        QCOMPARE(table->model()->columnCount(), 5);
        QCOMPARE(table->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Открыт"));
        QVERIFY(TriggerAction(FWin->Window, "actionFind"));
        auto* field = FWin->Window->findChild<QLineEdit*>(QStringLiteral("edFind"));
        field->setText(QStringLiteral("txt"));
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 10, TestWaitMs);
        QCOMPARE(table->model()->columnCount(), 6);
        QCOMPARE(table->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Узел"));
        QCOMPARE(table->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("Открыт"));
        const QModelIndex old = IndexOf(QStringLiteral("Старый"), 3);
        QCOMPARE(old.data().toString(), QStringLiteral("Письма / Старые"));
        QVERIFY(IndexOf(QStringLiteral("Старый"))
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Узел: Письма / Старые")));
        QTRY_VERIFY_WITH_TIMEOUT(Marked(QStringLiteral("Старый")), TestWaitMs);
        table->scrollTo(old);
        SaveShot(QStringLiteral("find-table"), FWin->Window.get());
        // a click on its header sorts by group, a second one reverses
        QHeaderView* header = table->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
        QCOMPARE(List()->SortColumn(), 3);
        QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("Письма"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
        QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("Письма / Старые"));
        QVERIFY(TriggerAction(FWin->Window, "actionEndFind"));
        QCOMPARE(table->model()->columnCount(), 5);
        QCOMPARE(List()->SortColumn(), 0);
    }
};

QTEST_MAIN(TBrokenShortcutsTest)
#include "tst_BrokenShortcuts.moc"
