// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Export and import of a big catalogue through the real ferlax-db, each run in a process of its
// own whose peak memory is read from outside (the rusage wait4 returns).

#include <QString>

namespace Bench {

// Exports the generated catalogue of `docs` shortcuts as JSON, XBEL and CSV and imports each
// export into an empty catalogue, with the ferlax-db at `tool` (empty: the one built beside
// this program). Prints each run's time and peak memory and a line of goals; 1 when a run
// failed or an import did not bring every shortcut back.
int ExchangeBench(int docs, const QString& tool);

// --peak-of PEAKFILE TOOL ARGS...: runs the tool, its output this process's, and writes its
// peak memory in KiB to PEAKFILE; exits with the tool's status. Runs before any Qt object is
// made, so that this process stays small.
int PeakOf(int argc, char** argv);

struct TExchangeFigures {
    double ExportPeakMiB = 0, ImportPeakMiB = 0; // the highest of the three formats
    bool Wrong = false;
};
// The same runs on the catalogue in the folder `catalogue`, which holds `docs` shortcuts; the
// figures' names carry `size`. Prints each run's figures, returns the peaks.
TExchangeFigures MeasureExchange(const QString& catalogue, int docs, const QString& size,
                                 const QString& tool);

} // namespace Bench
