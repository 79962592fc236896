// SPDX-License-Identifier: GPL-3.0-or-later
// ferlax-bench: how fast the main window starts, refills the shortcut list, loads the group tree,
// follows a change of group and another program's change of the listed group, a collapse of
// the tree, an edit, a move and a drop, how long the list's interactions take and how much
// memory a big catalogue costs, on real catalogues built with the catalogue API. Each figure is set
// against a floor measured in the same run: the same rows read with the bare SQLite C API, their
// ICU sort keys made and sorted. Prints one "name: value unit" line per figure and a closing line
// of ratios.
//
// The default run lists 100,000 shortcuts; "--full" adds a catalogue of 1,000,000 (the ratios
// named "_1m" come from it; in the default run from the 100,000 one); "--smoke" runs the same on
// tiny catalogues and checks the results (proves it works; the figures mean little). "--tray"
// times the tray menu's shortcuts on a catalogue of many top-level groups alone; "--stores"
// the files beside the tables (bench/StoreBench.h); "--exchange" the export and import of a
// big catalogue through ferlax-db (bench/ExchangeBench.h), which "--full" runs too; "--memory"
// and "--first-edit" the memory of what follows a start and the first edit (bench/BenchOps.h);
// "--quickopen [N]" the quick-open box and the find alone, on 1,000,000 shortcuts or N
// (bench/QuickOpenBench.h); "--foreign" a change of group and another program's change of the
// listed group alone; "--duplicates" the search for shortcuts that name one file.

#include "app/FindController.h"
#include "app/Main.h"
#include "bench/StoreBench.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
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
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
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

#include "bench/BenchData.h"
#include "bench/BenchOps.h"
#include "bench/BenchWindow.h"
#include "bench/ExchangeBench.h"
#include "bench/QuickOpenBench.h"
#include "testbed/Drops.h"

using namespace Bench;

namespace {

struct TSizes {
    int Docs = 100000;     // the catalogue of the list refill, the edit and the collapse
    int BigDocs = 100000;  // the catalogue of the start, the close, the interactions, the memory
    int SmallDocs = 10000; // the small catalogue of the switch
    int Groups = 10000;    // the small tree; the big one has twice as many
    int GroupShortcuts = 100;
    int Runs = 9;
    int Drop = 10000; // files in one drop from the file manager
};

// The box's and the find's figures, and their ratios to the run's group switch.
void PrintQuickOpen(const TQuickOpenFigures& q, const QString& size) {
    Figure(QStringLiteral("switch_") + size + QStringLiteral("_quickopen"), q.Switch, "ms");
    Figure(QStringLiteral("quickopen_show_first_") + size, q.ShowFirst, "ms");
    Figure(QStringLiteral("quickopen_first_matches_") + size, q.FirstMatches, "ms");
    Figure(QStringLiteral("quickopen_show_") + size, q.Show, "ms");
    Figure(QStringLiteral("quickopen_key_") + size, q.Key, "ms");
    Figure(QStringLiteral("find_open_first_") + size, q.FindOpenFirst, "ms");
    Figure(QStringLiteral("find_open_") + size, q.FindOpen, "ms");
    Figure(QStringLiteral("find_key_") + size, q.FindKey, "ms");
    Figure(QStringLiteral("find_esc_") + size, q.FindEsc, "ms");
    Figure(QStringLiteral("find_index_rss_") + size, q.RssGrowthMiB, "MiB");
    std::printf("ratios: quickopen_show_%s_vs_switch=%.2f (goal %.2f) quickopen_key_%s_vs_switch="
                "%.2f (goal %.2f) find_open_%s_ms=%.1f find_key_%s_vs_switch=%.2f "
                "find_esc_%s_vs_switch=%.2f\n",
                qPrintable(size), q.Show / q.Switch, 100 / q.Switch, qPrintable(size),
                q.Key / q.Switch, 30 / q.Switch, qPrintable(size), q.FindOpen, qPrintable(size),
                q.FindKey / q.Switch, qPrintable(size), q.FindEsc / q.Switch);
}

// Another program stores a shortcut in the listed group (groupId) through a connection of its
// own: the median time from its commit until the window lists it, nothing asked of the window.
double ForeignChangeMs(TfmMain& w, const QString& dir, int groupId, int runs, bool& wrong) {
    Settle();
    SQLite::Database other((dir + QStringLiteral("/DB/Docs.db")).toStdString(),
                           SQLite::OPEN_READWRITE);
    other.setBusyTimeout(10000);
    SQLite::Statement insert(other, "INSERT INTO Docs(GroupID, Name, Path) VALUES(?, ?, '/x')");
    std::vector<double> foreigns;
    for (int i = 0; i < runs; ++i) {
        // past the pause the window keeps between two readings of a flood of changes
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const int before = ListOf(w)->Count();
        insert.bind(1, groupId);
        insert.bind(2, "Чужой " + std::to_string(i));
        insert.exec();
        insert.reset();
        QElapsedTimer seen;
        seen.start();
        while (ListOf(w)->Count() == before && seen.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (ListOf(w)->Count() != before + 1) {
            std::fprintf(stderr, "foreign change: %d listed, %d expected\n", ListOf(w)->Count(),
                         before + 1);
            wrong = true;
        }
        foreigns.push_back(double(seen.nsecsElapsed()) / 1e6);
    }
    // the catalogue as it was, for the figures measured on it after these
    const int added = ListOf(w)->Count();
    other.exec("DELETE FROM Docs WHERE Path = '/x' AND Name LIKE 'Чужой %'");
    QElapsedTimer back;
    back.start();
    while (ListOf(w)->Count() == added && back.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return Median(foreigns);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--peak-of") == 0)
        return PeakOf(argc - 2, argv + 2);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("--rss"))
        return ChildRss(args[2], args.value(3) == QStringLiteral("every-style"));
    if (args.size() >= 3 && args[1] == QStringLiteral("--floor")) {
        std::printf("floor_ms: %.3f\n", FloorMs(args[2]));
        return 0;
    }
    if (args.size() >= 5 && args[1] == QStringLiteral("--rss-ops"))
        return OpsRssChild(args[2], args[3].toInt(), args[4].toInt());
    if (args.size() >= 2 && args[1] == QStringLiteral("--ops")) {
        // What a user does next at the root: F5, Enter, an undo and a redo of a drop, the
        // check after a refill, on a catalogue of 1,000,000 shortcuts or the number given.
        const int docs = args.value(2).isEmpty() ? 1000000 : args.value(2).toInt();
        const int runs = args.value(3).isEmpty() ? 3 : args.value(3).toInt();
        QTemporaryDir dir;
        const std::pair<int, int> groups = MakeRealCatalogue(dir.path(), docs, 100);
        const QString size = Count(docs);
        const TOpsFigures ops = MeasureOps(dir.path(), groups, runs, TSizes{}.Drop);
        Figure(QStringLiteral("refill_") + size, ops.Refill, "ms");
        Figure(QStringLiteral("refill_cpu_") + size, ops.RefillCpu, "ms");
        Figure(QStringLiteral("check_cpu_") + size, ops.CheckCpu, "ms");
        Figure(QStringLiteral("f5_") + size, ops.F5, "ms");
        Figure(QStringLiteral("enter_one_") + size, ops.EnterOne, "ms");
        Figure(QStringLiteral("enter_ten_") + size, ops.EnterTen, "ms");
        Figure(QStringLiteral("switch_") + size + QStringLiteral("_catalogue"), ops.Switch, "ms");
        Figure(QStringLiteral("undo_drop_10k_") + size, ops.Undo, "ms");
        Figure(QStringLiteral("redo_drop_10k_") + size, ops.Redo, "ms");
        std::printf("ratios: f5_vs_refill=%.2f enter_vs_switch=%.2f enter_ten_vs_one=%.2f "
                    "undo_drop_10k_vs_refill=%.2f redo_drop_10k_vs_refill=%.2f "
                    "check_cpu_vs_refill=%.2f\n",
                    ops.F5 / ops.Refill, ops.EnterOne / ops.Switch, ops.EnterTen / ops.EnterOne,
                    ops.Undo / ops.Refill, ops.Redo / ops.Refill, ops.CheckCpu / ops.Refill);
        return ops.Wrong ? 1 : 0;
    }
    if (args.size() >= 2 && args[1] == QStringLiteral("--quickopen")) {
        const int docs = args.value(2).isEmpty() ? 1000000 : args.value(2).toInt();
        const int runs = args.value(3).isEmpty() ? 3 : args.value(3).toInt();
        QTemporaryDir dir;
        const std::pair<int, int> groups = MakeRealCatalogue(dir.path(), docs, 100);
        const TQuickOpenFigures q = MeasureQuickOpen(dir.path(), groups, runs);
        PrintQuickOpen(q, Count(docs));
        return q.Wrong ? 1 : 0;
    }
    if (args.size() >= 2 && args[1] == QStringLiteral("--foreign")) {
        // A change of group and another program's change of the listed group alone, on a
        // catalogue of 1,000,000 shortcuts or the number given.
        const int docs = args.value(2).isEmpty() ? 1000000 : args.value(2).toInt();
        const int runs = args.value(3).isEmpty() ? 9 : args.value(3).toInt();
        QTemporaryDir dir;
        const std::pair<int, int> groups = MakeRealCatalogue(dir.path(), docs, 100);
        auto w = OpenWindow(dir.path());
        Trigger(*w, "actionExpandGroups");
        TTreeNode* nodes[2] = {NodeOfGroup(*w, groups.first), NodeOfGroup(*w, groups.second)};
        TreeOf(*w)->Select(nodes[1]);
        Settle();
        std::vector<double> switches;
        for (int i = 0; i < 2 * runs + 1; ++i)
            switches.push_back(TimeMs([&] {
                TreeOf(*w)->Select(nodes[i % 2]);
                QApplication::processEvents();
            }));
        TreeOf(*w)->Select(nodes[0]);
        bool wrong = false;
        const double foreign = ForeignChangeMs(*w, dir.path(), groups.first, runs, wrong);
        const QString size = Count(docs);
        Figure(QStringLiteral("switch_") + size + QStringLiteral("_catalogue"), Median(switches),
               "ms");
        Figure(QStringLiteral("foreign_change_") + size, foreign, "ms");
        std::printf("ratios: foreign_change_vs_switch=%.2f\n", foreign / Median(switches));
        return wrong ? 1 : 0;
    }
    if (args.size() >= 2 && args[1] == QStringLiteral("--duplicates")) {
        // "Найти дубликаты…" on a catalogue of 1,000,000 shortcuts or the number given: from the
        // command until its window shows the sets.
        const int docs = args.value(2).isEmpty() ? 1000000 : args.value(2).toInt();
        QTemporaryDir dir;
        MakeRealCatalogue(dir.path(), docs, 100);
        auto w = OpenWindow(dir.path());
        Settle();
        QElapsedTimer shown;
        double ms = -1;
        int sets = -1;
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QStringLiteral("fmDuplicates"))
                return;
            ms = double(shown.nsecsElapsed()) / 1e6;
            if (auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("twDuplicates")))
                sets = list->topLevelItemCount();
            look.stop();
            dialog->reject();
        });
        look.start();
        shown.start();
        Trigger(*w, "actionFindDuplicates");
        Figure(QStringLiteral("duplicates_") + Count(docs), ms, "ms");
        Figure(QStringLiteral("duplicate_sets_") + Count(docs), sets, "sets");
        Figure(QStringLiteral("duplicates_peak_rss_") + Count(docs), double(PeakRssKb()) / 1024,
               "MiB");
        return ms < 0 ? 1 : 0;
    }
    if (args.size() >= 3 && args[1] == QStringLiteral("--interactions")) {
        // The interactions alone, on the catalogue in a folder (for profiling).
        auto w = OpenWindow(args[2]);
        Settle();
        bool wrong = false;
        for (const auto& [name, ms] : Interactions(*w)) {
            Figure(name, ms, "ms");
            wrong |= ms < 0;
        }
        return wrong ? 1 : 0;
    }

    if (args.size() >= 2 && args[1] == QStringLiteral("--edit")) {
        // The edit and the switch alone, on a catalogue of 100,000 shortcuts or the number
        // given (for profiling); the first edit of the session, which backs the catalogue up
        // before it writes, is a figure of its own.
        const int runs = args.value(2).isEmpty() ? 100 : args.value(2).toInt();
        const int docs = args.value(3).isEmpty() ? TSizes{}.Docs : args.value(3).toInt();
        QTemporaryDir dir;
        const std::pair<int, int> groups = MakeRealCatalogue(dir.path(), docs, 100);
        auto w = OpenWindow(dir.path());
        Settle();
        const TEditRuns measured = EditsAndSwitches(*w, groups, runs);
        const QString size = Count(docs);
        Figure(QStringLiteral("target_check_") + size, measured.CheckMs, "ms");
        if (!measured.Edits.empty())
            Figure(QStringLiteral("edit_first_") + size, measured.Edits.front(), "ms");
        Figure(QStringLiteral("edit_") + size, Median(measured.Edits), "ms");
        Figure(QStringLiteral("switch_") + size, Median(measured.Switches), "ms");
        return measured.Edits.empty() ? 1 : 0;
    }

    if (args.size() >= 2 && args[1] == QStringLiteral("--first-edit")) {
        // The first edit of a run after a few seconds' look, against the later ones, on a
        // catalogue of 1,000,000 shortcuts or the number given.
        const int docs = args.value(2).isEmpty() ? 1000000 : args.value(2).toInt();
        QTemporaryDir dir;
        MakeRealCatalogue(dir.path(), docs, 100);
        const TFirstEdit edit = FirstEdit(dir.path(), 5);
        Figure(QStringLiteral("first_edit_") + Count(docs), edit.First, "ms");
        Figure(QStringLiteral("edit_") + Count(docs), edit.Later, "ms");
        std::printf("ratios: first_edit_vs_edit=%.2f\n", edit.First / edit.Later);
        return edit.First < 0 ? 1 : 0;
    }

    if (args.size() >= 2 && args[1] == QStringLiteral("--memory"))
        // The memory of a start and of what follows it (BenchOps.h), on a catalogue of
        // 1,000,000 shortcuts or the number given.
        return MemoryBench(args.value(2).isEmpty() ? 1000000 : args.value(2).toInt(),
                           TSizes{}.Drop);

    if (args.size() >= 2 && args[1] == QStringLiteral("--drop")) {
        // Drops of 10,000 files from the file manager alone, each on a fresh catalogue, against
        // the bare store of the same rows (for profiling).
        const int runs = args.value(2).isEmpty() ? 5 : args.value(2).toInt();
        std::vector<double> drops, bares;
        for (int r = 0; r < runs; ++r) {
            QTemporaryDir dir;
            const TDropRun run = DropRun(dir.path(), TSizes{}.Drop);
            drops.push_back(run.Drop);
            bares.push_back(run.Bare);
        }
        Figure(QStringLiteral("drop_10k"), Median(drops), "ms");
        Figure(QStringLiteral("drop_bare_10k"), Median(bares), "ms");
        return 0;
    }

    if (args.size() >= 2 && args[1] == QStringLiteral("--exchange"))
        // Export as JSON, XBEL and CSV and import of each export, through the real ferlax-db
        // (or the one given), on a catalogue of 1,000,000 shortcuts or the number given.
        return Bench::ExchangeBench(args.value(2).isEmpty() ? 1000000 : args.value(2).toInt(),
                                    args.value(3));

    if (args.size() >= 2 && args[1] == QStringLiteral("--stores"))
        // The recycle bin and the record of use on a catalogue of 1,000,000 shortcuts or the
        // number given.
        return Bench::StoreBench(args.value(2).isEmpty() ? 1000000 : args.value(2).toInt());

    if (args.size() >= 2 && args[1] == QStringLiteral("--tray")) {
        // The tray's "Ярлыки" opened on a catalogue of 50,000 top-level groups or the number
        // given: how long the menu takes to fill and how far the peak memory rises.
        const int count = args.value(2).isEmpty() ? 50000 : args.value(2).toInt();
        QTemporaryDir dir;
        Catalog::CreateTables(dir.path() + QStringLiteral("/DB"));
        {
            SQLite::Database db((dir.path() + QStringLiteral("/DB/Group.db")).toStdString(),
                                SQLite::OPEN_READWRITE);
            SQLite::Transaction batch(db);
            SQLite::Statement st(db, "INSERT INTO \"Group\"(Parent, Name) VALUES(0, ?)");
            for (int i = 0; i < count; ++i) {
                st.bind(1, "Группа " + std::to_string(i));
                st.exec();
                st.reset();
            }
            batch.commit();
        }
        auto w = OpenWindow(dir.path());
        Settle();
        auto* tray = w->findChild<QSystemTrayIcon*>(QStringLiteral("RxTrayIcon"));
        QMenu* menu = tray->contextMenu()->findChild<QMenu*>(QStringLiteral("pmTrayShortcuts"));
        const long before = PeakRssKb();
        const double ms = TimeMs([&] {
            Q_EMIT menu->aboutToShow();
            QApplication::processEvents();
        });
        const QString size = Count(count);
        Figure(QStringLiteral("tray_open_") + size, ms, "ms");
        Figure(QStringLiteral("tray_peak_rss_rise_") + size, double(PeakRssKb() - before) / 1024,
               "MiB");
        Figure(QStringLiteral("tray_items_") + size, double(menu->actions().size()), "items");
        return menu->actions().isEmpty() ? 1 : 0;
    }

    TSizes sizes;
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    if (smoke)
        sizes = TSizes{600, 600, 300, 100, 20, 3, 200};
    if (args.contains(QStringLiteral("--full")))
        sizes.BigDocs = 1000000;
    const bool bigApart = sizes.BigDocs != sizes.Docs;
    const QString home = QDir::currentPath();
    bool wrong = false;

    // Memory of an empty catalogue first, then build the catalogues.
    QTemporaryDir emptyDir, midDir, bigStore, smallDir, tree1Dir, tree2Dir;
    Catalog::CreateTables(emptyDir.path() + QStringLiteral("/DB"));
    const double rssEmpty = RssMiB(emptyDir.path());

    const auto [midA, midB] = MakeRealCatalogue(midDir.path(), sizes.Docs, sizes.GroupShortcuts);
    std::pair<int, int> bigGroups = {midA, midB};
    if (bigApart)
        bigGroups = MakeRealCatalogue(bigStore.path(), sizes.BigDocs, sizes.GroupShortcuts);
    const QString bigDir = bigApart ? bigStore.path() : midDir.path();
    const auto [smallA, smallB] =
        MakeRealCatalogue(smallDir.path(), sizes.SmallDocs, sizes.GroupShortcuts);
    MakeGroupCatalogue(tree1Dir.path(), sizes.Groups);
    MakeGroupCatalogue(tree2Dir.path(), 2 * sizes.Groups);
    const int bigRuns = bigApart ? std::min(sizes.Runs, 3) : sizes.Runs;

    // Each pair of figures that a ratio compares is measured in alternating runs, so that a
    // change of the machine's load during the run falls on both alike.

    // The list refill with every shortcut (the root selected), icons on, against its floor and
    // the item-model reference. Each time includes the events the refill leaves (deferred
    // work, paint).
    double doclist = 0, floor = 0, itemModel = 0, collapse = 0, edit = 0, switchMid = 0,
           targetCheck = 0;
    {
        auto w = OpenWindow(midDir.path());
        w->LoadDocList();
        Settle();
        wrong |= !CheckCount("doclist", *w, sizes.Docs);
        std::vector<double> runs, floors, models;
        for (int i = 0; i < sizes.Runs; ++i) {
            runs.push_back(TimeMs([&] {
                w->LoadDocList();
                QApplication::processEvents();
            }));
            floors.push_back(FloorApartMs(midDir.path()));
            if (i < 3)
                models.push_back(ItemModelMs(midDir.path()));
        }
        doclist = Median(runs);
        floor = Median(floors);
        itemModel = Median(models);

        // "Свернуть дерево" with the root selected: the selection stays, so the list is kept.
        std::vector<double> collapses;
        for (int i = 0; i < sizes.Runs; ++i) {
            Trigger(*w, "actionExpandGroups");
            QApplication::processEvents();
            collapses.push_back(TimeMs([&] {
                Trigger(*w, "actionCollapseGroups");
                QApplication::processEvents();
            }));
        }
        collapse = Median(collapses);

        // OK in the shortcut dialog with the root listing every shortcut, against a change
        // between two groups of the same catalogue.
        const TEditRuns editRuns = EditsAndSwitches(*w, {midA, midB}, sizes.Runs);
        if (editRuns.Edits.empty() || editRuns.Listed != sizes.Docs) {
            std::fprintf(stderr, "edit: %d shortcuts listed, %d expected\n", editRuns.Listed,
                         sizes.Docs);
            wrong = true;
        }
        edit = Median(editRuns.Edits);
        switchMid = Median(editRuns.Switches);
        targetCheck = editRuns.CheckMs;
    }

    // A change of group to one of a hundred shortcuts, in a big and a small catalogue; leaving
    // the root of the big one for a group.
    double switchBig = 0, switchSmall = 0, leaveRoot = 0, foreignChange = 0;
    {
        struct TSwitch {
            std::unique_ptr<TfmMain> W;
            TTreeNode* Nodes[2];
            std::vector<double> Runs;
        };
        const auto open = [&](const QString& dir, std::pair<int, int> groups) {
            TSwitch s;
            s.W = OpenWindow(dir);
            Trigger(*s.W, "actionExpandGroups");
            s.Nodes[0] = NodeOfGroup(*s.W, groups.first);
            s.Nodes[1] = NodeOfGroup(*s.W, groups.second);
            TreeOf(*s.W)->Select(s.Nodes[1]);
            QApplication::processEvents();
            return s;
        };
        TSwitch big = open(bigDir, bigGroups);
        TSwitch small = open(smallDir.path(), {smallA, smallB});
        for (int i = 0; i < 2 * sizes.Runs + 1; ++i)
            for (TSwitch* s : {&big, &small})
                s->Runs.push_back(TimeMs([&] {
                    TreeOf(*s->W)->Select(s->Nodes[i % 2]);
                    QApplication::processEvents();
                }));
        for (TSwitch* s : {&big, &small})
            wrong |= !CheckCount("switch", *s->W, sizes.GroupShortcuts);
        switchBig = Median(big.Runs);
        switchSmall = Median(small.Runs);
        std::vector<double> leaves;
        for (int i = 0; i < bigRuns; ++i) {
            TreeOf(*big.W)->Select(TreeOf(*big.W)->NodeAt(0));
            Settle();
            wrong |= !CheckCount("root", *big.W, sizes.BigDocs);
            leaves.push_back(TimeMs([&] {
                TreeOf(*big.W)->Select(big.Nodes[i % 2]);
                QApplication::processEvents();
            }));
        }
        leaveRoot = Median(leaves);

        // Another program stores a shortcut in the listed group of the big catalogue.
        TreeOf(*big.W)->Select(big.Nodes[0]);
        foreignChange = ForeignChangeMs(*big.W, bigDir, bigGroups.first, 2 * sizes.Runs + 1, wrong);
    }

    // The start on the big catalogue until the window shows the root's list, the list's
    // interactions there, and the close; the big refill against its floor.
    double start = 0, close = 0, doclistBig = 0, floorBig = 0;
    std::vector<std::pair<QString, double>> interactions;
    {
        std::vector<double> starts, closes, refills, floors;
        for (int i = 0; i < bigRuns; ++i) {
            std::unique_ptr<TfmMain> w;
            starts.push_back(TimeMs([&] {
                w = OpenWindow(bigDir);
                QApplication::processEvents();
            }));
            wrong |= !CheckCount("start", *w, sizes.BigDocs);
            floors.push_back(FloorApartMs(bigDir));
            refills.push_back(TimeMs([&] {
                w->LoadDocList();
                QApplication::processEvents();
            }));
            if (i == 0)
                interactions = Interactions(*w);
            closes.push_back(TimeMs([&] {
                // what the close does after its question: the window goes, the list is freed
                w->hide();
                QApplication::processEvents();
                w.reset();
            }));
            QDir::setCurrent(home);
        }
        start = Median(starts);
        close = Median(closes);
        doclistBig = Median(refills);
        floorBig = Median(floors);
    }

    // The tree load, on a tree that holds the root alone as it does at start.
    double tree1 = 0, tree2 = 0;
    {
        auto w1 = OpenWindow(tree1Dir.path());
        auto w2 = OpenWindow(tree2Dir.path());
        const auto loadMs = [](TfmMain& w) {
            TGroupTreeView* tree = TreeOf(w);
            tree->hide();
            while (tree->topLevelItemCount() > 1)
                tree->DeleteNode(
                    static_cast<TTreeNode*>(tree->topLevelItem(tree->topLevelItemCount() - 1)));
            tree->show();
            QApplication::processEvents();
            return TimeMs([&] {
                w.LoadGroupTree();
                QApplication::processEvents();
            });
        };
        std::vector<double> runs1, runs2;
        for (int i = 0; i < sizes.Runs; ++i) {
            runs1.push_back(loadMs(*w1));
            runs2.push_back(loadMs(*w2));
        }
        tree1 = Median(runs1);
        tree2 = Median(runs2);
    }

    // A drop of many real files from the file manager onto a group of an empty catalogue (the
    // rows stored in one transaction and listed with their icons), then a move of them all to
    // another group; each against the bare store of the same rows. A fresh catalogue each run.
    double drop = 0, dropBare = 0, move = 0, moveBare = 0;
    {
        std::vector<double> drops, dropBares, moves, moveBares;
        for (int r = 0; r < std::min(sizes.Runs, 3); ++r) {
            QTemporaryDir dir;
            TDropRun run = DropRun(dir.path(), sizes.Drop);
            std::unique_ptr<TfmMain>& w = run.W;
            const int dropGroup = run.DropGroup, moveGroup = run.MoveGroup;
            drops.push_back(run.Drop);
            dropBares.push_back(run.Bare);
            wrong |= !CheckCount("drop", *w, sizes.Drop);
            moveBares.push_back(BareUpdateMs(dir.path(), dropGroup, moveGroup));
            // The move as the user makes it: every shortcut dragged from the list onto the
            // other group in the tree, which then shows that group with them.
            QAbstractItemView* view = ListOf(*w)->ActiveView();
            view->selectAll();
            std::unique_ptr<QMimeData> dragged(
                view->model()->mimeData(view->selectionModel()->selectedRows(0)));
            const QPoint onNode = PointOnNode(*TreeOf(*w), NodeOfGroup(*w, moveGroup));
            moves.push_back(TimeMs([&] {
                SendDrop(TreeOf(*w)->viewport(), dragged.get(), onNode);
                QApplication::processEvents();
            }));
            wrong |= !CheckCount("move", *w, sizes.Drop);
            wrong |= TreeOf(*w)->Selected() != NodeOfGroup(*w, moveGroup);
            w.reset();
            QDir::setCurrent(home);
        }
        drop = Median(drops);
        dropBare = Median(dropBares);
        move = Median(moves);
        moveBare = Median(moveBares);
    }

    const double rssBig = RssMiB(bigDir);
    const double rssBigStyles = RssMiB(bigDir, true);
    // ten refills, F5 and the undo of a drop: the drop's rows are gone again after it
    const double rssBigOps = OpsRssMiB(bigDir, bigGroups.first, sizes.Drop);
    QDir::setCurrent(home);
    const double bytesPerDoc = (rssBig - rssEmpty) * 1024 * 1024 / sizes.BigDocs;
    const double bytesPerDocStyles = (rssBigStyles - rssEmpty) * 1024 * 1024 / sizes.BigDocs;
    const double bytesPerDocOps = (rssBigOps - rssEmpty) * 1024 * 1024 / sizes.BigDocs;

    // What a user does next at the root of the big catalogue (its last use: the redo of the
    // drop leaves the drop's rows in it).
    const TOpsFigures ops = MeasureOps(bigDir, bigGroups, bigRuns, sizes.Drop);
    wrong |= ops.Wrong;
    QDir::setCurrent(home);
    const TFirstEdit firstEdit = FirstEdit(bigDir, bigRuns);
    wrong |= firstEdit.First < 0;
    QDir::setCurrent(home);
    // Export and import of the big catalogue (the drop's rows in it), in --full
    TExchangeFigures exchange;
    if (bigApart) {
        SQLite::Database docs((bigDir + QStringLiteral("/DB/Docs.db")).toStdString());
        const int held = docs.execAndGet("SELECT count(*) FROM Docs").getInt();
        exchange = MeasureExchange(bigDir, held, Count(sizes.BigDocs), QString());
        wrong |= exchange.Wrong;
    }

    // The quick-open box and the find at the root of the big catalogue.
    const TQuickOpenFigures quick = MeasureQuickOpen(bigDir, bigGroups, bigRuns);
    wrong |= quick.Wrong;
    QDir::setCurrent(home);

    // Finding in the big catalogue: the slowest keystroke of typed queries, each keystroke the
    // search and the list of its matches with the events they leave.
    double search = 0;
    {
        auto w = OpenWindow(midDir.path());
        auto* find = w->findChild<TFindController*>();
        find->FindAction()->trigger();
        auto* edFind = w->findChild<QLineEdit*>(QStringLiteral("edFind"));
        QApplication::processEvents();
        const QStringList queries{QStringLiteral("документ 12"), QStringLiteral("отчет"),
                                  QStringLiteral("files txt"), QStringLiteral("xyz")};
        std::vector<double> slowest;
        for (int run = 0; run < sizes.Runs; ++run) {
            double worst = 0;
            for (const QString& query : queries) {
                edFind->clear();
                QApplication::processEvents();
                for (qsizetype n = 1; n <= query.size(); ++n)
                    worst = std::max(worst, TimeMs([&] {
                                         edFind->setText(query.left(n));
                                         find->RunFind();
                                         // a big catalogue's search runs in slices
                                         do
                                             QApplication::processEvents();
                                         while (find->Searching());
                                     }));
            }
            slowest.push_back(worst);
        }
        search = Median(slowest);
    }

    Figure(QStringLiteral("doclist_") + Count(sizes.Docs), doclist, "ms");
    Figure(QStringLiteral("floor_") + Count(sizes.Docs), floor, "ms");
    Figure(QStringLiteral("itemmodel_reference_") + Count(sizes.Docs), itemModel, "ms");
    Figure(QStringLiteral("doclist_") + Count(sizes.BigDocs), doclistBig, "ms");
    Figure(QStringLiteral("floor_") + Count(sizes.BigDocs), floorBig, "ms");
    Figure(QStringLiteral("start_") + Count(sizes.BigDocs), start, "ms");
    Figure(QStringLiteral("close_") + Count(sizes.BigDocs), close, "ms");
    Figure(QStringLiteral("leave_root_") + Count(sizes.BigDocs), leaveRoot, "ms");
    Figure(QStringLiteral("collapse_") + Count(sizes.Docs), collapse, "ms");
    Figure(QStringLiteral("edit_") + Count(sizes.Docs), edit, "ms");
    Figure(QStringLiteral("target_check_") + Count(sizes.Docs), targetCheck, "ms");
    Figure(QStringLiteral("tree_") + Count(sizes.Groups), tree1, "ms");
    Figure(QStringLiteral("tree_") + Count(2 * sizes.Groups), tree2, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.SmallDocs), switchSmall, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.Docs), switchMid, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.BigDocs) + QStringLiteral("_catalogue"),
           switchBig, "ms");
    Figure(QStringLiteral("foreign_change_") + Count(sizes.BigDocs), foreignChange, "ms");
    Figure(QStringLiteral("drop_") + Count(sizes.Drop), drop, "ms");
    Figure(QStringLiteral("search_") + Count(sizes.Docs), search, "ms");
    Figure(QStringLiteral("drop_bare_") + Count(sizes.Drop), dropBare, "ms");
    Figure(QStringLiteral("move_") + Count(sizes.Drop), move, "ms");
    Figure(QStringLiteral("move_bare_") + Count(sizes.Drop), moveBare, "ms");
    double slowest = 0;
    for (const auto& [name, ms] : interactions) {
        Figure(name + QLatin1Char('_') + Count(sizes.BigDocs), ms, "ms");
        wrong |= ms < 0;
        if (!name.startsWith(QLatin1String("layout_background")))
            slowest = std::max(slowest, ms);
    }
    Figure(QStringLiteral("interaction_max_") + Count(sizes.BigDocs), slowest, "ms");
    Figure(QStringLiteral("rss_empty"), rssEmpty, "MiB");
    Figure(QStringLiteral("rss_") + Count(sizes.BigDocs), rssBig, "MiB");
    // a second, labelled figure: after the list was shown in every view style
    Figure(QStringLiteral("rss_") + Count(sizes.BigDocs) + QStringLiteral("_every_style"),
           rssBigStyles, "MiB");
    Figure(QStringLiteral("bytes_per_doc_") + Count(sizes.BigDocs) + QStringLiteral("_every_style"),
           bytesPerDocStyles, "B");
    Figure(QStringLiteral("rss_") + Count(sizes.BigDocs) + QStringLiteral("_after_ops"), rssBigOps,
           "MiB");
    const QString big = Count(sizes.BigDocs);
    Figure(QStringLiteral("refill_root_") + big, ops.Refill, "ms");
    Figure(QStringLiteral("f5_") + big, ops.F5, "ms");
    Figure(QStringLiteral("enter_one_") + big, ops.EnterOne, "ms");
    Figure(QStringLiteral("enter_ten_") + big, ops.EnterTen, "ms");
    Figure(QStringLiteral("switch_") + big + QStringLiteral("_ops"), ops.Switch, "ms");
    Figure(QStringLiteral("undo_drop_") + Count(sizes.Drop) + QLatin1Char('_') + big, ops.Undo,
           "ms");
    Figure(QStringLiteral("redo_drop_") + Count(sizes.Drop) + QLatin1Char('_') + big, ops.Redo,
           "ms");
    Figure(QStringLiteral("refill_cpu_") + big, ops.RefillCpu, "ms");
    Figure(QStringLiteral("check_cpu_") + big, ops.CheckCpu, "ms");
    Figure(QStringLiteral("first_edit_") + big, firstEdit.First, "ms");
    Figure(QStringLiteral("edit_") + big, firstEdit.Later, "ms");
    PrintQuickOpen(quick, big);
    std::printf("ratios: doclist_vs_floor=%.2f doclist_1m_vs_floor=%.2f "
                "start_1m_vs_doclist_1m=%.2f leave_root_1m_vs_switch=%.2f "
                "switch_1m_vs_10k=%.2f tree_20k_vs_10k=%.2f bytes_per_doc_1m=%.0f "
                "edit_100k_vs_switch=%.2f move_10k_vs_floor=%.2f drop_10k_vs_floor=%.2f "
                "collapse_100k_vs_switch=%.2f close_1m_vs_floor=%.2f f5_1m_vs_refill=%.2f "
                "enter_1m_vs_switch=%.2f undo_drop_10k_1m_vs_refill=%.2f "
                "redo_drop_10k_1m_vs_refill=%.2f check_cpu_1m_vs_refill=%.2f "
                "bytes_per_doc_1m_after_ops=%.0f first_edit_1m_vs_edit=%.2f "
                "export_1m_peak_mb=%.0f import_1m_peak_mb=%.0f foreign_change_1m_vs_switch=%.2f\n",
                doclist / floor, doclistBig / floorBig, start / doclistBig, leaveRoot / switchBig,
                switchBig / switchSmall, tree2 / tree1, bytesPerDoc, edit / switchMid,
                move / moveBare, drop / dropBare, collapse / switchMid, close / floorBig,
                ops.F5 / ops.Refill, ops.EnterOne / ops.Switch, ops.Undo / ops.Refill,
                ops.Redo / ops.Refill, ops.CheckCpu / ops.Refill, bytesPerDocOps,
                firstEdit.First / firstEdit.Later, exchange.ExportPeakMiB, exchange.ImportPeakMiB,
                foreignChange / switchBig);
    // the goals the figures are held to; a ratio past its goal is named on the last line
    const std::pair<const char*, std::pair<double, double>> goals[] = {
        {"doclist_vs_floor", {doclist / floor, 1.25}},
        {"doclist_1m_vs_floor", {doclistBig / floorBig, 1.25}},
        {"f5_1m_vs_refill", {ops.F5 / ops.Refill, 1.2}},
        {"enter_1m_vs_switch", {ops.EnterOne / ops.Switch, 2}},
        {"undo_drop_10k_1m_vs_refill", {ops.Undo / ops.Refill, 1.5}},
        {"redo_drop_10k_1m_vs_refill", {ops.Redo / ops.Refill, 1.5}},
        {"check_cpu_1m_vs_refill", {ops.CheckCpu / ops.Refill, 0.3}},
        {"bytes_per_doc_1m_after_ops", {bytesPerDocOps, 200}},
        {"first_edit_1m_vs_edit", {firstEdit.First / firstEdit.Later, 2}},
        {"export_1m_peak_mb", {bigApart ? exchange.ExportPeakMiB : 0, 100}},
        {"import_1m_peak_mb", {bigApart ? exchange.ImportPeakMiB : 0, 100}},
        // the box: on screen with the focus in 100 ms, a keystroke's matches in 30 ms, as
        // ratios to the run's group switch
        {"quickopen_show_1m_vs_switch", {quick.Show / quick.Switch, 100 / quick.Switch}},
        {"quickopen_key_1m_vs_switch", {quick.Key / quick.Switch, 30 / quick.Switch}},
        {"find_open_1m_ms", {quick.FindOpen, 100}},
        {"find_key_1m_vs_switch", {quick.FindKey / quick.Switch, 3}},
        {"find_esc_1m_vs_switch", {quick.FindEsc / quick.Switch, 2}},
        {"foreign_change_1m_vs_switch", {foreignChange / switchBig, 3}}};
    QString goalLine, missed;
    for (const auto& [name, figure] : goals) {
        goalLine += QStringLiteral(" %1<=%2").arg(QLatin1String(name)).arg(figure.second);
        if (!(figure.first <= figure.second))
            missed += QLatin1Char(' ') + QLatin1String(name);
    }
    std::printf("goals:%s\nmissed:%s\n", qPrintable(goalLine), qPrintable(missed));
    return wrong ? 1 : 0;
}
