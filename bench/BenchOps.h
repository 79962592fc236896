// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a user does next at the root of a big catalogue, each against a figure of the same run:
// F5 and Enter, an undo and a redo of a big drop, the check of the listed files after a refill,
// and the memory a start keeps after ten refills, F5 and an undo of a drop.

#include <QString>
#include <utility>

class TfmMain;

namespace Bench {

struct TOpsFigures {
    double Refill = 0;   // the root's refill, events included
    double F5 = 0;       // F5 at the root
    double EnterOne = 0; // Enter on one selected shortcut of the root
    double EnterTen = 0; // Enter on ten
    double Switch = 0;   // a change between two groups of a hundred shortcuts
    double Undo = 0;     // Ctrl+Z of a drop at the root
    double Redo = 0;     // Ctrl+Y of it
    double CheckCpu = 0; // CPU time of the check of the listed files after a refill (not the first)
    double RefillCpu = 0; // CPU time of the refill itself
    int DropCount = 0;
    bool Wrong = false;
};

// On a window over the catalogue in workDir (its root listing every shortcut), `runs` times each;
// the drop of `drop` files lands on the group `groups.first`, the switch goes between the two.
TOpsFigures MeasureOps(const QString& workDir, std::pair<int, int> groups, int runs, int drop);
// The peak memory, in a process of its own (this program with --rss-ops), of a start on the
// catalogue in workDir followed by ten refills, F5, a drop of `drop` files and its undo.
double OpsRssMiB(const QString& workDir, int group, int drop);
int OpsRssChild(const QString& workDir, int group, int drop);
// The memory of a start and of OpsRssMiB on a catalogue of `docs` shortcuts, against an
// empty catalogue's start, each step's memory said on stderr.
int MemoryBench(int docs, int drop);
// The first edit of a run on a window over the catalogue in workDir, at its root, after the
// user looked at it for a few seconds (the backup made as it opens has had its time), against
// the later edits' median.
struct TFirstEdit {
    double First = -1, Later = -1;
};
TFirstEdit FirstEdit(const QString& workDir, int runs);
// The process's CPU time so far, all threads, in milliseconds.
double CpuMs();

} // namespace Bench
