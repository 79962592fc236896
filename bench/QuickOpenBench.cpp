// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/QuickOpenBench.h"
#include "app/FindController.h"
#include "app/Main.h"
#include "app/QuickOpenBox.h"
#include "app/QuickOpenController.h"
#include "bench/BenchData.h"
#include "bench/BenchWindow.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>

namespace Bench {

namespace {

// The memory the process holds now (VmRSS), in MiB.
double RssNowMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // From "VmRSS:   204800 kB" the cut after six characters and the trim leave "204800 kB"; its
    // first word divided by 1024 gives 200 MiB.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// "xyz" has to stay last: the box's list is checked for no matches right after the loop over the
// queries, while the field still holds the last one.
const QStringList Queries{QStringLiteral("документ 12"), QStringLiteral("отчет"),
                          QStringLiteral("files txt"), QStringLiteral("xyz")};

} // namespace

// The steps share one window and depend on their order: the first Ctrl+F must come before anything
// else that reads the catalogue, and the repeated shows and finds count on the index being there
// already. The first-show figures need a second window, made at the end.
TQuickOpenFigures MeasureQuickOpen(const QString& workDir, std::pair<int, int> groups, int runs) {
    TQuickOpenFigures out;
    auto w = OpenWindow(workDir);
    Settle();
    TGroupTreeView* tree = TreeOf(*w);
    TTreeNode* nodes[2] = {NodeOfGroup(*w, groups.first), NodeOfGroup(*w, groups.second)};
    // Starting on the second group makes the first timed selection, nodes[0], a real change.
    tree->Select(nodes[1]);
    QApplication::processEvents();
    std::vector<double> switches;
    // The count is odd, so the sorted times have a middle one: 3 runs give 7 selections. Only
    // Select itself is timed; no events are handled between two selections.
    for (int i = 0; i < 2 * runs + 1; ++i)
        switches.push_back(TimeMs([&] { tree->Select(nodes[i % 2]); }));
    out.Switch = Median(switches);

    // Ctrl+F before anything read the catalogue
    auto* find = w->findChild<TFindController*>();
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("edFind"));
    const double before = RssNowMiB();
    out.FindOpenFirst = TimeMs([&] {
        find->FindAction()->trigger();
        QApplication::processEvents();
    });
    // The difference covers everything the process took on meanwhile, and it is negative if memory
    // was given back.
    out.RssGrowthMiB = RssNowMiB() - before;
    if (!field->isVisible()) {
        std::fprintf(stderr, "quickopen: Ctrl+F showed no field\n");
        out.Wrong = true;
    }
    find->EndFindAction()->trigger();
    QApplication::processEvents();
    // the program waits in the tray; the index was read
    auto* controller = w->findChild<TQuickOpenController*>();
    TQuickOpenBox* box = controller->Box();
    w->hide();
    QApplication::processEvents();

    std::vector<double> shows, keys, findOpens, findKeys, escs;
    for (int run = 0; run < runs; ++run) {
        // the box on screen with its events handled (the offscreen platform gives a window shown
        // again no activation: the focus is the end-to-end test's, under a window manager)
        shows.push_back(TimeMs([&] {
            controller->QuickOpenAction()->trigger();
            QApplication::processEvents();
        }));
        if (!box->isVisible()) {
            std::fprintf(stderr, "quickopen: the box is not shown\n");
            out.Wrong = true;
        }
        // The search that showing the box starts is waited out here, or its rest would be counted
        // in the first keystroke.
        while (box->Searching())
            QApplication::processEvents();
        // The slowest keystroke over all the queries of this run; the figure is the median of
        // these over the runs.
        double worst = 0;
        for (const QString& query : Queries) {
            box->Field()->clear();
            while (box->Searching())
                QApplication::processEvents();
            // Each step sets a prefix one character longer: "xyz" is typed as "x", "xy", "xyz".
            // Clearing the field and the search it causes stay outside the timing.
            for (qsizetype n = 1; n <= query.size(); ++n)
                worst = std::max(worst, TimeMs([&] {
                                     box->Field()->setText(query.left(n));
                                     // Events are handled at least once even when no search is
                                     // pending, so the painting of the matches is part of the
                                     // time.
                                     do
                                         QApplication::processEvents();
                                     while (box->Searching());
                                 }));
        }
        if (box->Matches()->count() != 0) {
            std::fprintf(stderr, "quickopen: \"xyz\" matched %d\n", int(box->Matches()->count()));
            out.Wrong = true;
        }
        keys.push_back(worst);
        box->Close();
        QApplication::processEvents();
    }
    out.Show = Median(shows);
    out.Key = Median(keys);

    w->show();
    Settle();
    for (int run = 0; run < runs; ++run) {
        // Each run starts from this group, since the check after Esc compares the selection with
        // it.
        tree->Select(nodes[0]);
        QApplication::processEvents();
        findOpens.push_back(TimeMs([&] {
            find->FindAction()->trigger();
            QApplication::processEvents();
        }));
        double worst = 0;
        for (const QString& query : Queries) {
            field->clear();
            QApplication::processEvents();
            for (qsizetype n = 1; n <= query.size(); ++n)
                worst = std::max(worst, TimeMs([&] {
                                     field->setText(query.left(n));
                                     // The search is started directly after the text is set, so
                                     // the time does not hang on when the field would start it by
                                     // itself.
                                     find->RunFind();
                                     do
                                         QApplication::processEvents();
                                     while (find->Searching());
                                 }));
        }
        findKeys.push_back(worst);
        escs.push_back(TimeMs([&] {
            find->EndFindAction()->trigger();
            QApplication::processEvents();
        }));
        if (tree->Selected() != nodes[0]) {
            std::fprintf(stderr, "quickopen: Esc did not go back to the group\n");
            out.Wrong = true;
        }
    }
    out.FindOpen = Median(findOpens);
    out.FindKey = Median(findKeys);
    out.FindEsc = Median(escs);

    // a fresh program's first show: the box first, its index read after it shows
    w.reset();
    // The first window is gone by now, so tree, nodes, find, field, controller and box must not be
    // used below this line.
    auto fresh = OpenWindow(workDir);
    Settle();
    fresh->hide();
    QApplication::processEvents();
    auto* freshController = fresh->findChild<TQuickOpenController*>();
    TQuickOpenBox* freshBox = freshController->Box();
    QElapsedTimer timer;
    // One clock serves both figures, so FirstMatches includes ShowFirst.
    timer.start();
    freshController->QuickOpenAction()->trigger();
    // Read before any further events are handled here: the time of the trigger alone.
    out.ShowFirst = double(timer.nsecsElapsed()) / 1e6;
    while (freshBox->Searching())
        QApplication::processEvents();
    out.FirstMatches = double(timer.nsecsElapsed()) / 1e6;
    freshBox->Close();
    return out;
}

} // namespace Bench
