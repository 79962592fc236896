// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single-purpose runs of ferlax-bench (one figure or a few, for profiling or for one
// measure alone: --ops, --quickopen, --foreign, --duplicates, --interactions, --edit,
// --first-edit, --memory, --drop, --exchange, --stores, --tray) and what the full run shares
// with them: the catalogues' sizes, another program's change of the listed group, the box's
// figures printed.

#include "bench/QuickOpenBench.h"
#include <QString>
#include <QStringList>
#include <optional>

class TfmMain;

namespace Bench {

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
void PrintQuickOpen(const TQuickOpenFigures& q, const QString& size);
// Another program stores a shortcut in the listed group (groupId) through a connection of its
// own: the median time from its commit until the window lists it, nothing asked of the window.
double ForeignChangeMs(TfmMain& w, const QString& dir, int groupId, int runs, bool& wrong);
// When the arguments name a single-purpose run: runs it and answers its exit code; otherwise
// answers nothing.
std::optional<int> RunMode(const QStringList& args);

} // namespace Bench
