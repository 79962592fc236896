// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recycle bin of a catalogue folder: deleted shortcuts and groups kept in a file of its own
// beside the two tables, DB/Bin.db, so the tables keep their layout. Each entry holds one
// shortcut, or one group with every group the tree shows below it and all their shortcuts, as
// their rows were, with the time of deletion and where they stood (the group or parent, the
// groups above it then and their names).
//
// A put moves the rows out of the tables and into the bin in one transaction over the files
// (rollback journal, synchronous=FULL: SQLite commits a transaction over attached files
// atomically), so a program killed at any moment leaves each row either in its table or in the
// bin, never in neither and never in both. A restore moves them back the same way, with their
// own IDs. The file is made on the first put; without it the bin is empty. Every failure throws
// EDatabaseError; nothing is changed then.
#include "catalog/store/DatabaseError.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Bin {
// How long entries are kept unless the user chooses otherwise.
inline constexpr int DefaultKeepDays = 30;
extern const char* const SchemaSql;

QString FileName(const QString& dbDir); // dbDir + "/Bin.db"
// Makes the bin's file, empty, when there is none (a restore of a backup that has one).
void Make(const QString& dbDir);

struct TEntry {
    qint64 Id = 0;      // the entry's number in the bin
    QDateTime Deleted;  // UTC
    bool Group = false; // a group with its content, else one shortcut
    qint64 RowId = 0;   // the row's own ID in its table
    QString Name;
    // The group a shortcut was in or the parent of a group, as its row held it; and the groups
    // the tree showed above it then (that group first, up to the top), with their names from
    // the top down ("Работа / Отчёты").
    QVariant Parent;
    QVector<qint64> Ancestors;
    QString Place;
    int Groups = 0; // rows the entry holds
    int Docs = 0;
};

struct TPutResult {
    QVector<qint64> Entries; // the new entries, in the order of the rows put
    QVector<int> Gone;       // positions of the ids whose row no longer exists (not put)
};
// Each shortcut of ids as an entry of its own.
TPutResult PutShortcuts(const QString& dbDir, const QVector<qint32>& ids,
                        const QDateTime& when = QDateTime::currentDateTimeUtc());
// The group with every group the tree shows below it and the shortcuts of all of them, as one
// entry (Gone holds 0 when the group no longer exists).
TPutResult PutGroup(const QString& dbDir, qint32 id,
                    const QDateTime& when = QDateTime::currentDateTimeUtc());

// Every entry, the newest first.
QVector<TEntry> List(const QString& dbDir);

struct TRestored {
    qint64 Entry = 0;
    qint64 RowId = 0;
    bool Group = false;
    qint64 Parent = 0; // where it went: the group (or parent) it had, the nearest surviving
                       // group above it, or 0 (the top)
};
struct TRestoreResult {
    QVector<TRestored> Restored;
    // One message per entry that was not restored (its own ID or one of its rows' IDs taken by
    // another row meanwhile, or the entry gone); the others are restored.
    QStringList Refused;
    // The same refusals as a clause of a sentence, without the entry's name ("номер 3 занят
    // ярлыком «X» другой программы"), for an undo that names the step itself.
    QStringList Reasons;
};
// Puts the entries' rows back into the tables with their own IDs, in one transaction; groups
// first, the latest deleted first, so that a group deleted after its child takes the child back.
TRestoreResult Restore(const QString& dbDir, const QVector<qint64>& entries);

// Deletes the entries for ever; returns how many there were.
int Remove(const QString& dbDir, const QVector<qint64>& entries);
// Deletes every entry; returns how many there were.
int Empty(const QString& dbDir);
// Deletes the entries deleted more than days days before now; returns how many.
int Purge(const QString& dbDir, int days = DefaultKeepDays,
          const QDateTime& now = QDateTime::currentDateTimeUtc());
} // namespace Bin
