// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Deletes into the recycle bin as steps of the history: undoing one restores the step's entries
// from the bin with their own IDs (into their group, the nearest group above it still there, or
// the top), redoing it puts the same rows into the bin again.
#include "catalog/history/Bin.h"

class TUndoStack;

namespace BinStep {
// The catalogue folder whose bin takes the deletes of these two tables: both files of one
// folder, named as the catalogue names them; empty otherwise (a server catalogue deletes at
// once).
QString FolderOf(const QString& groupsFile, const QString& shortcutsFile);

// Puts the shortcuts into the bin of dbDir; when any went, one step of the history (none when
// it is null). names are the shortcuts' names, in the order of ids, for the step's text.
Bin::TPutResult PutShortcuts(TUndoStack* history, const QString& dbDir, const QVector<qint32>& ids,
                             const QStringList& names);
// Puts the group with everything below it into the bin as one step. The step of an empty
// group's delete refuses its redo when another program put something into the group meanwhile;
// one made withContent takes what is there then.
Bin::TPutResult PutGroup(TUndoStack* history, const QString& dbDir, qint32 id, const QString& name,
                         bool withContent);
} // namespace BinStep
