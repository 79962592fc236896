// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's windows: opening one on a catalogue, finding its controls, waiting for its
// events, and the figures measured on it: the list's interactions, edits against switches, drops,
// and the memory of a start in a process of its own.

#include "bench/BenchWindow.h"
#include "app/Main.h"
#include "bench/BenchData.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "testbed/Drops.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <vector>

namespace Bench {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n == 0)
        return 0;
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Figure(const QString& name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

long PeakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A main window over the catalogue in workDir; the working directory stays there while it lives.
std::unique_ptr<TfmMain> OpenWindow(const QString& workDir) {
    QDir::setCurrent(workDir);
    TSession::Default().Reset();
    auto window = std::make_unique<TfmMain>(TPlatformServices::Real());
    if (window->CatalogueFailed()) {
        std::fprintf(stderr, "cannot open the catalogue in %s\n", qPrintable(workDir));
        std::exit(2);
    }
    // the first activation reads the settings: without a settings file the list shows each
    // document's own icon
    window->show();
    QApplication::processEvents();
    QApplication::processEvents();
    return window;
}

QString Count(int n) {
    return n % 1000 == 0 ? QString::number(n / 1000) + QLatin1Char('k') : QString::number(n);
}

// Events until the list's view has laid out its last item (long lists are laid out in
// batches between events).
void WaitLaidOut(TShortcutListView* list) {
    QAbstractItemView* view = list->ActiveView();
    QAbstractItemModel* model = view->model();
    const QModelIndex last = model->index(model->rowCount() - 1, 0);
    for (int i = 0; i < 10000 && last.isValid() && !view->visualRect(last).isValid(); ++i)
        QApplication::processEvents();
}

// The peak memory of a start on the catalogue in workDir; with `everyStyle` also after the list
// was shown in each of its view styles (every view keeps its own layout).
int ChildRss(const QString& workDir, bool everyStyle) {
    QDir::setCurrent(workDir);
    TSession::Default().Reset();
    {
        auto window = std::make_unique<TfmMain>(TPlatformServices::Real());
        // As the user starts it: the window shows and fills its list once, and the list's view
        // lays all its items out and paints them.
        window->show();
        QApplication::processEvents();
        if (TShortcutListView* list = ListOf(*window)) {
            WaitLaidOut(list);
            list->ActiveView()->viewport()->repaint();
            if (everyStyle)
                for (int style : {3, 1, 2, 0}) {
                    list->SetViewStyle(TViewStyle(style));
                    QApplication::processEvents();
                    WaitLaidOut(list);
                    list->ActiveView()->viewport()->repaint();
                }
        }
        QApplication::processEvents();
        std::printf("vmhwm_kb: %ld\n", PeakRssKb());
    }
    return 0;
}

double RssMiB(const QString& workDir, bool everyStyle) {
    QProcess child;
    QStringList args{QStringLiteral("--rss"), workDir};
    if (everyStyle)
        args << QStringLiteral("every-style");
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("vmhwm_kb: ");
    if (at < 0)
        return -1;
    return out.mid(at + 10).trimmed().split('\n').value(0).toDouble() / 1024.0;
}

// The list control of a window, as the window's own children name it.
TShortcutListView* ListOf(TfmMain& w) {
    return w.findChild<TShortcutListView*>(QStringLiteral("ListView"));
}

TGroupTreeView* TreeOf(TfmMain& w) {
    return w.findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
}

TTreeNode* NodeOfGroup(TfmMain& w, int id) {
    TGroupTreeView* tree = TreeOf(w);
    for (int i = 0; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->StateIndex == id)
            return tree->NodeAt(i);
    return nullptr;
}

bool Trigger(TfmMain& w, const char* action) {
    auto* found = w.findChild<QAction*>(QLatin1String(action));
    if (!found) {
        std::fprintf(stderr, "the window has no action %s\n", action);
        return false;
    }
    found->trigger();
    return true;
}

void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

bool CheckCount(const char* what, TfmMain& w, int expected) {
    const int count = ListOf(w)->Count();
    if (count == expected)
        return true;
    std::fprintf(stderr, "%s: %d shortcuts listed, %d expected\n", what, count, expected);
    return false;
}

void SendKey(QAbstractItemView* view, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(view, &release);
}

// The list's interactions on a window that lists many shortcuts, each with the events it
// leaves: every style switch each way, selecting one row, Shift+End, select-all, the data a drag
// of the whole selection carries, scrolling to the middle.
std::vector<std::pair<QString, double>> Interactions(TfmMain& w) {
    std::vector<std::pair<QString, double>> out;
    TShortcutListView* list = ListOf(w);
    const auto measure = [&](const QString& name, const std::function<void()>& work) {
        out.emplace_back(name, TimeMs([&] {
                             work();
                             QApplication::processEvents();
                         }));
    };
    // The views of the icon styles lay a long list out in batches between events; the time
    // until the last item has its place is a figure apart (the window answers meanwhile).
    const auto laidOut = [&] { WaitLaidOut(list); };
    static const char* const styles[] = {"icon", "smallicon", "list", "report"};
    // from each style to each other one
    int from = int(list->ViewStyle());
    laidOut();
    for (int to : {3, 1, 2, 0, 2, 3, 0, 1, 3, 2, 1, 0}) {
        QElapsedTimer untilLaidOut;
        untilLaidOut.start();
        measure(QStringLiteral("style_%1_to_%2")
                    .arg(QLatin1String(styles[from]), QLatin1String(styles[to])),
                [&] { list->SetViewStyle(TViewStyle(to)); });
        laidOut();
        out.emplace_back(QStringLiteral("layout_background_%1_to_%2")
                             .arg(QLatin1String(styles[from]), QLatin1String(styles[to])),
                         double(untilLaidOut.nsecsElapsed()) / 1e6);
        from = to;
    }
    for (int style : {3, 0, 1, 2}) {
        list->SetViewStyle(TViewStyle(style));
        Settle();
        laidOut();
        QAbstractItemView* view = list->ActiveView();
        const QString suffix = QLatin1Char('_') + QLatin1String(styles[style]);
        measure(QStringLiteral("select_one") + suffix,
                [&] { view->setCurrentIndex(view->model()->index(1, 0)); });
        measure(QStringLiteral("shift_end") + suffix,
                [&] { SendKey(view, Qt::Key_End, Qt::ShiftModifier); });
        const int afterShiftEnd = list->SelCount();
        measure(QStringLiteral("select_all") + suffix, [&] { view->selectAll(); });
        const int afterSelectAll = list->SelCount();
        std::unique_ptr<QMimeData> dragged;
        measure(QStringLiteral("drag_data") + suffix,
                [&] { dragged.reset(list->SelectionMimeData()); });
        measure(QStringLiteral("scroll") + suffix, [&] {
            QScrollBar* bar = view->verticalScrollBar()->maximum() > 0
                                  ? view->verticalScrollBar()
                                  : view->horizontalScrollBar();
            bar->setValue(bar->maximum() / 2);
            view->viewport()->repaint();
        });
        // What each step did: Shift+End from the second row selects rows to the end, select-all
        // every row, and the drag carries an ID for each of them.
        const int count = list->Count();
        const qsizetype ids =
            dragged
                ? dragged->data(QString::fromLatin1(TShortcutListView::ItemsMimeType)).count(',') +
                      1
                : 0;
        if (afterShiftEnd < 2 || afterShiftEnd >= count || afterSelectAll != count ||
            ids != count) {
            std::fprintf(stderr,
                         "interactions%s: Shift+End selected %d, select-all %d, the drag carried "
                         "%lld of %d rows\n",
                         qPrintable(suffix), afterShiftEnd, afterSelectAll, (long long)ids, count);
            out.emplace_back(QStringLiteral("wrong") + suffix, -1);
        }
        list->ClearSelection();
    }
    return out;
}

// Runs the events until the check of the listed files has shown its last answer; false when it
// did not within 30 s.
bool WaitChecked(TfmMain& w) {
    QElapsedTimer since;
    since.start();
    while (w.CheckingTargets()) {
        if (since.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// OK in the shortcut dialog with the root listing every shortcut (`runs` times), against a change
// between the two groups (2 * runs + 1 times). No edit times when the dialog did not open. The
// list is filled again first and its files checked (a figure of its own); each edit starts once
// the background check is done, so that its time is the edit's own.
TEditRuns EditsAndSwitches(TfmMain& w, std::pair<int, int> groupIds, int runs) {
    TShortcutListView* list = ListOf(w);
    TEditRuns out;
    std::vector<double>& edits = out.Edits;
    std::vector<double>& switches = out.Switches;
    TTreeNode* groups[2] = {NodeOfGroup(w, groupIds.first), NodeOfGroup(w, groupIds.second)};
    QElapsedTimer check;
    check.start();
    w.LoadDocList();
    if (!WaitChecked(w)) {
        std::fprintf(stderr, "edit: the check of the listed files did not end\n");
        return {};
    }
    out.CheckMs = double(check.nsecsElapsed()) / 1e6;
    for (int i = 0; i < runs; ++i) {
        if (!WaitChecked(w)) {
            std::fprintf(stderr, "edit: the check of the edited file did not end\n");
            return {};
        }
        list->ClearSelection();
        list->Item(i % list->Count())->SetSelected(true);
        // From OK in the dialog until the list shows the stored row and its events are done
        // (the main window's activation and repaint as the dialog closes included). Opening the
        // dialog is the user's time, not the edit's: OK comes once the dialog's own opening
        // events (its activation, the focus leaving the main window, the repaints) are done.
        QElapsedTimer sinceOk;
        QTimer::singleShot(0, [&sinceOk] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                Settle();
                sinceOk.start();
                dialog->accept();
            }
        });
        w.findChild<QAction*>(QStringLiteral("actionEditShortcut"))->trigger();
        Settle();
        if (!sinceOk.isValid()) {
            std::fprintf(stderr, "edit: the shortcut dialog did not open\n");
            return {};
        }
        edits.push_back(double(sinceOk.nsecsElapsed()) / 1e6);
    }
    out.Listed = list->Count();
    if (groups[0] && groups[1]) {
        TreeOf(w)->Select(groups[1]);
        Settle();
        for (int i = 0; i < 2 * runs + 1; ++i)
            switches.push_back(TimeMs([&] {
                TreeOf(w)->Select(groups[i % 2]);
                QApplication::processEvents();
            }));
    }
    return out;
}

// A drop of `count` new files from the file manager onto a group of a fresh catalogue in dir
// (the rows stored in one transaction and listed with their icons), against the bare INSERT of
// the same rows; the window is left open on that group.
TDropRun DropRun(const QString& dir, int count) {
    TDropRun run;
    std::tie(run.DropGroup, run.MoveGroup) = MakeDropCatalogue(dir);
    QMimeData mime;
    mime.setUrls(MakeFiles(dir, count));
    run.Bare = BareInsertMs(dir, mime.urls(), run.DropGroup);
    run.W = OpenWindow(dir);
    TreeOf(*run.W)->Select(NodeOfGroup(*run.W, run.DropGroup));
    QApplication::processEvents();
    run.Drop = TimeMs([&] {
        SendDrop(run.W.get(), &mime, QPoint(10, 10));
        QApplication::processEvents();
    });
    return run;
}

// A point on the node's text in the tree's viewport, where a drop lands on the node.
QPoint PointOnNode(TGroupTreeView& tree, TTreeNode* node) {
    const QRect row = tree.visualItemRect(node);
    const int y = row.center().y();
    for (int x = 0; x < tree.viewport()->width(); ++x)
        if (tree.GetHitTestInfoAt(x, y) & htOnItem)
            return {x, y};
    return row.center();
}

} // namespace Bench
