// SPDX-License-Identifier: GPL-3.0-or-later
// Batches of rows in one transaction, and putting back a filter without reading.
#include "catalog/Session.h"
#include "catalog/TableImpl.h"

using namespace TableDetail;

// Opens, commits and rolls back a batch on one of two backends: FImpl->Pg when it is set, else the
// SQLite handle in FImpl->Db. Batch is emptied when a batch opens and when it ends, and its
// entries reach the journal only after a commit has gone through. RestoreFilter stands apart from
// this: it checks a filter text and installs the result without fetching a row.
bool TTable::InTransaction() const {
    return Active() && FImpl->InTransaction;
}

void TTable::StartTransaction() {
    CheckActive();
    if (FImpl->InTransaction)
        throw EDatabaseError(QStringLiteral("%1: a batch is already open").arg(TableName));
    Guard(FImpl->File, [&] {
        CheckBrowseMode();
        // the backup of a run is taken before its first write, a batch's included
        TSession::Default().BeforeWrite();
        FImpl->StopStream();
        if (FImpl->Pg)
            FImpl->Pg->Begin();
        else
            FImpl->Db->exec("BEGIN IMMEDIATE");
    });
    // A throw above skips these two lines, so a BEGIN that failed does not leave the table marked
    // as inside a batch.
    FImpl->Batch.clear();
    FImpl->InTransaction = true;
}

void TTable::Commit() {
    CheckActive();
    if (!FImpl->InTransaction)
        throw EDatabaseError(QStringLiteral("%1: no batch is open").arg(TableName));
    try {
        Guard(FImpl->File, [&] {
            CheckBrowseMode();
            FImpl->StopStream();
            if (FImpl->Pg)
                FImpl->Pg->Commit();
            else
                FImpl->Db->exec("COMMIT");
        });
    } catch (...) {
        // Rollback is noexcept, so the error rethrown below is still the one that broke the
        // commit.
        Rollback();
        throw;
    }
    FImpl->InTransaction = false;
    // Taken out before the journal is called, so Batch is already empty should Record throw. The
    // rows are committed by then; without a journal the entries are dropped.
    const QVector<TJournalEntry> entries = std::exchange(FImpl->Batch, {});
    if (FJournal && !entries.isEmpty())
        FJournal->Record(entries);
}

// Does nothing when no batch is open. The flag and Batch are cleared before the backend is asked,
// so the table is out of the batch even if ROLLBACK fails. An edit in progress is given up too.
void TTable::Rollback() noexcept {
    if (!Active() || !FImpl->InTransaction)
        return;
    FImpl->InTransaction = false;
    FImpl->Batch.clear();
    FImpl->StopStream();
    FState = TDataSetState::Browse;
    FModified = false;
    if (FImpl->Pg) {
        FImpl->Pg->Rollback();
        return;
    }
    try {
        FImpl->Db->exec("ROLLBACK");
    } catch (...) {
        // A failed statement may have ended the transaction already: nothing is left to drop.
    }
}

// The checks come before the first assignment, so a refused text leaves the old filter as it was.
// On an inactive table the form and the number are still checked, but the field is not looked up.
// Blank text gives the field index -1.
void TTable::RestoreFilter(const QString& filterText, bool filtered) {
    int index = -1;
    qint64 value = 0;
    if (!filterText.trimmed().isEmpty()) {
        const auto m = FilterPattern().match(filterText);
        bool ok = false;
        if (m.hasMatch())
            value = m.captured(2).toLongLong(&ok);
        TField* f = ok && Active() ? FindField(m.captured(1)) : nullptr;
        if (!ok || (Active() && !f))
            throw EDatabaseError(
                QStringLiteral("%1: filter \"%2\" is not of the form \"Field = number\"")
                    .arg(TableName, filterText));
        index = f ? int(FFieldList.indexOf(f)) : -1;
    }
    FFilterText = filterText;
    FFiltered = filtered;
    if (!Active())
        return;
    FImpl->StopStream();
    FImpl->FilterField = index;
    FImpl->FilterValue = value;
}
