// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list's read of every shortcut through the typed catalogue against the table's own scan,
// and the files beside the tables on a big catalogue: the record of use (notes, the last opened,
// the records of a page of matches and their order, forgetting rows that are gone) and the
// recycle bin (a put and a restore), each against the bare SQLite work it stands for.

namespace Bench {
// Runs on a catalogue of `docs` shortcuts; prints one "name: value unit" line per figure and
// returns non-zero when a result is wrong.
int StoreBench(int docs);
} // namespace Bench
