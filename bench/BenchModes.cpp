// SPDX-License-Identifier: GPL-3.0-or-later
// The single-purpose runs of ferlax-bench (bench/BenchModes.h).

#include "bench/BenchModes.h"
#include "app/Main.h"
#include "bench/BenchData.h"
#include "bench/BenchOps.h"
#include "bench/BenchWindow.h"
#include "bench/ExchangeBench.h"
#include "bench/StoreBench.h"
#include "catalog/store/Catalog.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdio>
#include <string>
#include <vector>

namespace Bench {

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

std::optional<int> RunMode(const QStringList& args) {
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
    return std::nullopt;
}

} // namespace Bench
