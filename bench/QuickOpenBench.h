// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick-open box and the window's find on a big catalogue, against a group switch of the
// same run: the box on screen with the focus after its command (the program waiting in the
// tray), the slowest keystroke of typed queries in the box and in the find, Ctrl+F until its
// field shows, and Esc back to the group.
#include <QString>
#include <utility>

namespace Bench {

struct TQuickOpenFigures {
    double Switch = 0;        // a change between two groups of a hundred shortcuts
    double ShowFirst = 0;     // the box shown, the catalogue read into its index (once a run)
    double Show = 0;          // the box shown with the focus, the index read before
    double FirstMatches = 0;  // the first show until its recent ones are listed (index read)
    double Key = 0;           // the box's slowest keystroke, its matches painted
    double FindOpenFirst = 0; // Ctrl+F until its field shows, when nothing was read before
    double FindOpen = 0;      // Ctrl+F until its field shows, the index read before
    double FindKey = 0;       // the find's slowest keystroke, its matches listed
    double FindEsc = 0;       // Esc after a find, back to the group
    double RssGrowthMiB = 0;  // the index's memory: after Ctrl+F minus before it
    bool Wrong = false;
};

// On a window over the catalogue in workDir; the switch goes between the two groups.
TQuickOpenFigures MeasureQuickOpen(const QString& workDir, std::pair<int, int> groups, int runs);

} // namespace Bench
