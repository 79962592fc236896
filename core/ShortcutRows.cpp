// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ShortcutRows.h"
#include <limits>

#include "catalog/store/Table.h"
#include <algorithm>
#include <exception>

namespace {

// Writes, deletes, moves and adds rows of the shortcut table, either one edited row at a time or
// as a batch. The batch commands that take IDs or shown rows first turn down input with an
// unaddressable ID, then run their loop inside InTransaction, which commits once at the end or
// undoes the whole loop. Rows that vanished or changed are collected by position in TBatchResult
// and do not stop the rest. Result therefore stays Done even when some rows were skipped, and a
// caller has to look at Gone and Changed too.
bool AnyUnaddressable(const QVector<qint32>& ids) {
    return std::find(ids.begin(), ids.end(), UnaddressableId) != ids.end();
}

// Runs body as one transaction: a failure rolls back (dropping a row in editing) and goes on.
template <class Body> void InTransaction(TTable& docs, Body body) {
    try {
        docs.StartTransaction();
        body();
        docs.Commit();
    } catch (...) {
        // The rollback undoes the rows already written; the cancel then takes the table out of
        // editing, which matters for a body that calls Edit, as RepointShortcuts does.
        docs.Rollback();
        docs.CancelQuietly();
        throw;
    }
}

// Stores the row of every position of ids as one transaction: store(i) is false for a row
// another program deleted, which is noted in result.Gone and not stepped on.
template <class Store>
void StoreEach(TTable& docs, const QVector<qint32>& ids, const TBatchStep& step,
               TBatchResult& result, Store store) {
    InTransaction(docs, [&] {
        for (int i = 0; i < ids.size(); ++i) {
            if (!store(i)) {
                // Positions are noted, not IDs: for ids {5, 7, 9} with 7 deleted, Gone becomes
                // {1}, the other two rows are committed and step runs twice.
                result.Gone << i;
                continue;
            }
            // An empty std::function throws when called, hence the test. The step runs inside the
            // transaction, so an exception from it undoes the batch.
            if (step)
                step();
        }
    });
}

bool AnyUnaddressable(const QVector<TShownShortcut>& shown) {
    return std::any_of(shown.begin(), shown.end(),
                       [](const TShownShortcut& s) { return s.Id == UnaddressableId; });
}

// As StoreEach, over shown rows: a row that is gone or no longer what was shown is noted and
// not written.
template <class Store>
void StoreEachShown(TTable& docs, const QVector<TShownShortcut>& shown, const TBatchStep& step,
                    TBatchResult& result, Store store) {
    InTransaction(docs, [&] {
        for (int i = 0; i < shown.size(); ++i) {
            const TRowResult found = LocateShownShortcut(docs, shown[i]);
            // A row can match and still be gone by the time store runs, so both cases end in Gone.
            // A successful store falls through to the last branch and steps. Unaddressable would
            // land there too, which is why callers rule it out beforehand.
            if (found == TRowResult::Done && !store(shown[i].Id))
                result.Gone << i;
            else if (found == TRowResult::Gone)
                result.Gone << i;
            else if (found == TRowResult::Changed)
                result.Changed << i;
            else if (step)
                step();
        }
    });
}

} // namespace

TRowResult LocateShownShortcut(TTable& docs, const TShownShortcut& shown) {
    const TRowResult found = LocateShortcut(docs, shown.Id);
    if (found != TRowResult::Done)
        return found;
    // An empty GroupId skips the group test, but a shown group of 0 is a value and is compared.
    const bool same = docs.FieldByName(QStringLiteral("Name")).AsString() == shown.Name &&
                      docs.FieldByName(QStringLiteral("Path")).AsString() == shown.Path &&
                      (!shown.GroupId ||
                       docs.FieldByName(QStringLiteral("GroupID")).TryAsInteger() == shown.GroupId);
    return same ? TRowResult::Done : TRowResult::Changed;
}

TRowResult LocateShortcut(TTable& docs, qint32 id) {
    if (id == UnaddressableId)
        return TRowResult::Unaddressable;
    return docs.Locate(QStringLiteral("ID"), id) ? TRowResult::Done : TRowResult::Gone;
}

TRowResult StoreShortcutRow(TTable& docs, TRowEdit edit, qint32 id, qint32 groupId,
                            const QString& path) {
    try {
        // Only a new row gets its group here; a changed row keeps the one it has, and groupId is
        // ignored.
        if (edit == TRowEdit::Add)
            docs.FieldByName(QStringLiteral("GroupID")).SetAsInteger(groupId);
        docs.FieldByName(QStringLiteral("Path")).SetAsString(path);
        docs.Post();
    } catch (const EDatabaseError&) {
        // Leaves editing before the Locate below moves the table to look for the row.
        docs.CancelQuietly();
        bool gone = false;
        try {
            // Only a change can find its row gone. If this lookup fails as well, gone stays false
            // and the original error is rethrown, not the lookup's.
            gone = edit == TRowEdit::Change && !docs.Locate(QStringLiteral("ID"), id);
        } catch (...) {
        }
        if (!gone)
            throw;
        return TRowResult::Gone;
    } catch (...) {
        docs.CancelQuietly();
        throw;
    }
    return TRowResult::Done;
}

TBatchResult DeleteShortcuts(TTable& docs, const QVector<qint32>& ids, const TBatchStep& step) {
    TBatchResult result;
    if (AnyUnaddressable(ids)) {
        result.Result = TRowResult::Unaddressable;
        return result;
    }
    InTransaction(docs, [&] {
        for (int i = 0; i < ids.size(); ++i) {
            // Unlike in StoreEach, a gone row still steps, so the step runs once per ID.
            if (!docs.DeleteById(ids[i]))
                result.Gone << i;
            if (step)
                step();
        }
    });
    return result;
}

TBatchResult DeleteShortcuts(TTable& docs, const QVector<TShownShortcut>& shown,
                             const TBatchStep& step) {
    TBatchResult result;
    if (AnyUnaddressable(shown)) {
        result.Result = TRowResult::Unaddressable;
        return result;
    }
    StoreEachShown(docs, shown, step, result, [&](qint32 id) { return docs.DeleteById(id); });
    return result;
}

TBatchResult MoveShortcuts(TTable& docs, const QVector<TShownShortcut>& shown, qint32 groupId,
                           const TBatchStep& step) {
    TBatchResult result;
    // The target group is checked along with the rows, before a transaction starts, so nothing is
    // written on refusal.
    if (groupId == UnaddressableId || AnyUnaddressable(shown)) {
        result.Result = TRowResult::Unaddressable;
        return result;
    }
    const QString groupField = QStringLiteral("GroupID");
    StoreEachShown(docs, shown, step, result,
                   [&](qint32 id) { return docs.SetIntegerById(id, groupField, groupId); });
    return result;
}

TBatchResult MoveShortcuts(TTable& docs, const QVector<qint32>& ids, qint32 groupId,
                           const TBatchStep& step) {
    TBatchResult result;
    if (groupId == UnaddressableId || AnyUnaddressable(ids)) {
        result.Result = TRowResult::Unaddressable;
        return result;
    }
    const QString groupField = QStringLiteral("GroupID");
    StoreEach(docs, ids, step, result,
              [&](int i) { return docs.SetIntegerById(ids[i], groupField, groupId); });
    return result;
}

TBatchResult RepointShortcuts(TTable& docs, const QVector<qint32>& ids, const QStringList& paths,
                              const TBatchStep& step) {
    TBatchResult result;
    // Lists of different length are refused the same way, since the loop reads paths[i] with an
    // index bounded only by ids.
    if (AnyUnaddressable(ids) || ids.size() != paths.size()) {
        result.Result = TRowResult::Unaddressable;
        return result;
    }
    StoreEach(docs, ids, step, result, [&](int i) {
        if (!docs.Locate(QStringLiteral("ID"), ids[i]))
            return false;
        docs.Edit();
        docs.FieldByName(QStringLiteral("Path")).SetAsString(paths[i]);
        docs.Post();
        return true;
    });
    return result;
}

QStringList AddDroppedShortcuts(TTable& docs, const QVector<TDroppedPath>& paths, qint32 groupId,
                                const TBatchStep& step, QVector<qint32>* added) {
    // Collected locally and handed over after the commit, so a failed batch leaves the caller's
    // vector untouched.
    QVector<qint32> ids;
    QStringList refused;
    const QStringList fields{QStringLiteral("GroupID"), QStringLiteral("Name"),
                             QStringLiteral("Path")};
    InTransaction(docs, [&] {
        for (const TDroppedPath& path : paths) {
            if (!path.Storable) {
                refused << path.Path;
                continue;
            }
            const qint64 id =
                docs.AppendValues(fields, {groupId, FileNamePart(path.Path), path.Path});
            // The row is stored either way. An ID such as 2147483648 does not fit qint32 and is
            // left out, so added may be shorter than the number of rows stored.
            if (id >= std::numeric_limits<qint32>::min() &&
                id <= std::numeric_limits<qint32>::max())
                ids.append(qint32(id));
            if (step)
                step();
        }
    });
    if (added)
        *added = ids;
    return refused;
}

std::optional<bool> HoldsShortcuts(TTable& docs) {
    // Switching the filter and moving to the first row would disturb an edit or a running
    // transaction, so the question goes unanswered then.
    if (docs.State() != TDataSetState::Browse || docs.InTransaction())
        return std::nullopt;
    const QString filter = docs.Filter();
    const bool filtered = docs.Filtered();
    try {
        // With the filter off, Eof right after First means the whole table is empty, not just the
        // listed group.
        docs.SetFiltered(false);
        docs.First();
        const bool holds = !docs.Eof();
        // The filter goes back before the second First, which leaves the table on the first listed
        // row; the row that was current before is not restored.
        docs.RestoreFilter(filter, filtered);
        docs.First();
        return holds;
    } catch (const std::exception&) {
        docs.RestoreFilter(filter, filtered);
        return std::nullopt;
    }
}
