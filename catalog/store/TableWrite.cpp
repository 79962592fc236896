// SPDX-License-Identifier: GPL-3.0-or-later
// The table's writes of its current row: append, edit, post (one committed transaction, whose
// before and after images go to the undo journal), cancel and delete.
#include "catalog/store/TableImpl.h"

using namespace TableDetail;

// Moves the table between browsing, inserting and editing, and writes the current row to its file
// or server. Append and Edit clear the Assigned marks, and Post stores just the fields marked
// since. Each operation stops the First/Next stream before it touches the row, because that stream
// shares the current row. After a write or a cancel the row is read again from the table, so what
// is shown is what is stored. With a journal, a file write outside a batch runs in its own
// transaction and is handed over only after the commit.
void TTable::Append() {
    CheckActive();
    Guard(FImpl->File, [&] { CheckBrowseMode(); });
    TImpl& d = *FImpl;
    d.StopStream();
    // ClearRow empties the values but leaves HasRow and CurrentId alone, so CancelRow needs these
    // copies to know where the insert began.
    d.ReturnHadRow = d.HasRow;
    d.ReturnId = d.CurrentId;
    d.ClearRow();
    d.Assigned.assign(d.Assigned.size(), false);
    FState = TDataSetState::Insert;
    FModified = false;
    FEof = false;
    NotifyRecordChanged();
}

void TTable::Edit() {
    CheckActive();
    // A second call keeps the fields assigned so far instead of reading over them.
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return;
    if (!FImpl->HasRow) {
        Append(); // editing an empty table starts a new row
        return;
    }
    // Editing starts from the row as stored now, not as it was when last loaded. If it is gone,
    // the throw comes before the state changes.
    Guard(FImpl->File, [&] {
        FImpl->StopStream();
        if (!FImpl->ReadById(FImpl->CurrentId))
            throw EDatabaseError(
                QStringLiteral("%1: the current row no longer exists").arg(FImpl->File));
    });
    FImpl->Assigned.assign(FImpl->Assigned.size(), false);
    FState = TDataSetState::Edit;
    FModified = false;
    NotifyRecordChanged();
}

void TTable::Post() {
    CheckActive();
    if (FState == TDataSetState::Browse)
        return;
    // Comes before PostRow gathers the assigned fields, so a value set during this call is still
    // stored.
    NotifyUpdateData();
    Guard(FImpl->File, [&] { PostRow(); });
    NotifyRecordChanged();
}

void TTable::PostRow() {
    const auto firstWrite = TSession::Default().BeforeWrite();
    TImpl& d = *FImpl;
    d.StopStream();
    qint64 id = d.CurrentId;
    // Only the fields written since Append or Edit are named.
    std::vector<int> written;
    // The ID is never written, even when assigned. With fields ID, Name, Qty and just Qty
    // assigned, written holds the single index 2.
    for (int i = 0; i < int(d.Owned.size()); ++i)
        if (i != d.IdIndex && d.Assigned[size_t(i)])
            written.push_back(i);
    if (d.Pg) {
        // a table on a server: no journal of undo (it keeps the table files' rows)
        if (FState == TDataSetState::Insert) {
            id = d.PgInsert(written);
        } else if (!written.empty()) {
            if (d.PgUpdate(written, id) != 1)
                throw EDatabaseError(
                    QStringLiteral("%1: the row being edited no longer exists").arg(d.File));
        } else if (!d.ReadById(id)) {
            throw EDatabaseError(
                QStringLiteral("%1: the row being edited no longer exists").arg(d.File));
        }
        FState = TDataSetState::Browse;
        FModified = false;
        FEof = false;
        if (!d.ReadById(id))
            throw EDatabaseError(
                QStringLiteral("%1: the stored row cannot be read back").arg(d.File));
        return;
    }
    const bool insert = FState == TDataSetState::Insert;
    // An edit that assigned nothing writes nothing, so it needs neither images nor a transaction.
    const bool journal = FJournal && (insert || !written.empty());
    // Inside a batch a transaction is already open, and SQLite refuses a nested BEGIN. Otherwise
    // the write lock is taken before the first image is read, so no other connection can change
    // the row in between. Any throw before Commit rolls back.
    TOwnTransaction own(*d.Db, journal && !d.InTransaction);
    std::optional<TRowImage> before;
    if (journal && !insert)
        before = d.ReadImage(id);
    if (insert) {
        std::string names, marks;
        for (int i : written) {
            names += (names.empty() ? "" : ", ") + Quote(d.Owned[size_t(i)]->FieldName());
            marks += marks.empty() ? "?" : ", ?";
        }
        // SQL has no insert with an empty column list, hence DEFAULT VALUES when no field was
        // assigned.
        SQLite::Statement& st = d.Prepare(
            written.empty() ? "INSERT INTO " + d.Table + " DEFAULT VALUES"
                            : "INSERT INTO " + d.Table + " (" + names + ") VALUES (" + marks + ")");
        // Declared later than the transaction, so after a throw the statement is reset before the
        // rollback runs.
        TResetOnExit reset{st};
        int pos = 1;
        for (int i : written)
            BindValue(st, pos++, d.Row[size_t(i)]);
        st.exec(); // one statement: one committed transaction
        st.tryReset();
        // The engine's last rowid serves as the new ID, which relies on ID being the table's
        // integer primary key.
        id = d.Db->getLastInsertRowid();
    } else if (!written.empty()) {
        std::string sets;
        for (int i : written)
            sets += (sets.empty() ? "" : ", ") + Quote(d.Owned[size_t(i)]->FieldName()) + " = ?";
        SQLite::Statement& st = d.Prepare("UPDATE " + d.Table + " SET " + sets + " WHERE ID = ?");
        TResetOnExit reset{st};
        int pos = 1;
        for (int i : written)
            BindValue(st, pos++, d.Row[size_t(i)]);
        // The ID takes the last mark: after two assigned fields pos is 3.
        st.bind(pos, static_cast<int64_t>(id));
        // SQLite counts matched rows even when the values stay the same, so 0 means the row is
        // gone. The throw leaves the table in Edit state.
        const int changed = st.exec();
        st.tryReset();
        if (changed != 1)
            throw EDatabaseError(
                QStringLiteral("%1: the row being edited no longer exists").arg(d.File));
    } else if (!d.ReadById(id)) {
        throw EDatabaseError(
            QStringLiteral("%1: the row being edited no longer exists").arg(d.File));
    }
    // The after image is read before the commit, while the lock still keeps other writers out, so
    // it shows this write alone.
    std::optional<TJournalEntry> entry;
    if (journal)
        entry = EntryOf(d, id, std::move(before), d.ReadImage(id));
    own.Commit();
    Hand(d, FJournal, std::move(entry));
    // The row is stored by now, so the state changes before the read-back: if that fails, another
    // Post cannot insert the row twice.
    FState = TDataSetState::Browse;
    FModified = false;
    FEof = false;
    if (!d.ReadById(id))
        throw EDatabaseError(QStringLiteral("%1: the stored row cannot be read back").arg(d.File));
}

void TTable::Cancel() {
    CheckActive();
    if (FState == TDataSetState::Browse)
        return;
    Guard(FImpl->File, [&] { CancelRow(); });
    NotifyRecordChanged();
}

void TTable::CancelRow() {
    TImpl& d = *FImpl;
    d.StopStream();
    const bool wasInsert = FState == TDataSetState::Insert;
    FState = TDataSetState::Browse;
    FModified = false;
    // An insert returns to the row noted by Append, an edit to its own row. After Append on row 7,
    // the row to return to is 7.
    const bool hadRow = wasInsert ? d.ReturnHadRow : d.HasRow;
    const qint64 id = wasInsert ? d.ReturnId : d.CurrentId;
    FEof = false;
    if (hadRow && d.ReadById(id))
        return;
    // The row to return to is gone: the nearest visible row, else none.
    if (hadRow && (d.ReadNeighbour(id, true, FFiltered) || d.ReadNeighbour(id, false, FFiltered)))
        return;
    // The table had no current row when the insert began, but rows may have appeared since; the
    // lowest possible bound finds the first visible one.
    if (!hadRow && d.ReadNeighbour(std::numeric_limits<qint64>::min(), true, FFiltered))
        return;
    d.HasRow = false;
    d.ClearRow();
    FEof = true;
}

void TTable::Delete() {
    CheckActive();
    // A row being inserted was never stored, so dropping it is all there is to do.
    if (FState == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (!FImpl->HasRow)
        throw EDatabaseError(
            QStringLiteral("%1: cannot perform this operation on an empty table").arg(TableName));
    Guard(FImpl->File, [&] {
        TImpl& d = *FImpl;
        d.StopStream();
        // Copied because the neighbour reads below search from this ID and replace CurrentId when
        // they find a row.
        const qint64 id = d.CurrentId;
        const auto firstWrite = TSession::Default().BeforeWrite();
        if (d.Pg) {
            d.PgDelete(id);
        } else {
            std::optional<TJournalEntry> entry;
            {
                // The block ends the transaction before the entry is handed over, so a failed
                // delete leaves nothing in the journal.
                TOwnTransaction own(*d.Db, FJournal && !d.InTransaction);
                std::optional<TRowImage> before;
                if (FJournal)
                    before = d.ReadImage(id);
                SQLite::Statement& st = d.Prepare("DELETE FROM " + d.Table + " WHERE ID = ?1");
                TResetOnExit reset{st};
                st.bind(1, static_cast<int64_t>(id));
                st.exec(); // one statement: one committed transaction
                st.tryReset();
                if (FJournal)
                    entry = EntryOf(d, id, std::move(before), std::nullopt);
                own.Commit();
            }
            Hand(d, FJournal, std::move(entry));
        }
        // Deleting during an edit also ends the edit. The search that follows starts from the
        // deleted ID: of 3, 5 and 8, deleting 5 moves to 8, and deleting 8 moves to 5.
        FState = TDataSetState::Browse;
        FModified = false;
        FEof = false;
        // The next visible row becomes current, else the previous one.
        if (d.ReadNeighbour(id, true, FFiltered) || d.ReadNeighbour(id, false, FFiltered))
            return;
        d.HasRow = false;
        d.ClearRow();
        FEof = true;
    });
    // The early return above leaves only the guarded body, so this runs whether or not a neighbour
    // was found.
    NotifyRecordChanged();
}
