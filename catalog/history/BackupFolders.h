// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folders of the backups (catalog/Backup.h): made with the catalogue folder's mode,
// listed, pruned and removed without ever following a symbolic link, and only when they are
// the program's own.

#include <QString>
#include <QStringList>

namespace Backup::Folders {
// The table files a backup holds, in the order they are copied.
inline const char* const TableFiles[] = {"Group.db", "Docs.db"};
// The recycle bin's file, copied beside them when the catalogue has one.
inline const char* const BinFile = "Bin.db";

// Makes dir (not its parents) with the mode and, where the user may give it, the owner of
// dbDir; true when dir is a real folder afterwards (made now or before).
bool MakeLike(const QString& dir, const QString& dbDir);
// Gives the folder the mode and, where possible, the owner of dbDir.
void TakeModeOf(const QString& dir, const QString& dbDir);
// True when path is a folder itself, not a symbolic link to one.
bool IsRealFolder(const QString& path);
// True when path is a real folder holding both table files as regular files.
bool IsComplete(const QString& path);
// The real folders in root named like a stamp, by stamp.
QStringList Stamps(const QString& root);
// Removes root/name when it is a folder the program made: a real folder of this user's (or of
// root's owner) holding nothing but the table files, the bin's file and their journals, all
// regular files. A link, or a folder holding anything else, is left as it is (false). With
// remove false, only tells whether it would be removed.
bool RemoveOwn(const QString& root, const QString& name, bool remove = true);
// Removes the oldest backups beyond Kept, never one named in keep, and the folders of copies
// cut short a day or more ago. Backups are ordered by their stamps; a stamp later than now
// (a clock that ran ahead, a backup from another machine) tells no usable time and counts as
// older than every other.
void Prune(const QString& root, const QStringList& keep);
} // namespace Backup::Folders
