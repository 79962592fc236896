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
// listed group alone; "--duplicates" the search for shortcuts that name one file. Those runs of
// one measure live in bench/BenchModes.cpp; this file holds the default run.

#include "app/FindController.h"
#include "app/Main.h"
#include "catalog/store/Catalog.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchModes.h"
#include "bench/BenchOps.h"
#include "bench/BenchWindow.h"
#include "bench/ExchangeBench.h"
#include "bench/QuickOpenBench.h"
#include "testbed/Drops.h"

using namespace Bench;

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
    if (const std::optional<int> code = RunMode(args))
        return *code;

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
