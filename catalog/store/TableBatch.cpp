// SPDX-License-Identifier: GPL-3.0-or-later
// Batches of rows in one transaction, and putting back a filter without reading.
#include "catalog/store/Session.h"
#include "catalog/store/TableImpl.h"
#include <algorithm>
#include <bit>

using namespace TableDetail;

// Active() is tested first, so a closed table answers false without reading FImpl.
bool TTable::InTransaction() const {
    return Active() && FImpl->InTransaction;
}

void TTable::StartTransaction() {
    CheckActive();
    if (FImpl->InTransaction)
        throw EDatabaseError(QStringLiteral("%1: a batch is already open").arg(TableName));
    Guard(FImpl->File, [&] {
        // A row still in editing is stored here, before BEGIN and with InTransaction still false,
        // so it is committed by itself and a later Rollback does not take it back.
        CheckBrowseMode();
        // the backup of a run is taken before its first write, a batch's included
        const auto firstWrite = TSession::Default().BeforeWrite();
        // The running row stream is ended before the transaction begins, since SQLite ties an
        // unfinished SELECT to the connection's transaction.
        FImpl->StopStream();
        if (FImpl->Pg)
            FImpl->Pg->Begin();
        else
            FImpl->Db->exec("BEGIN IMMEDIATE");
    });
    // Reached only when the begin succeeded: if Guard throws, InTransaction stays false and no
    // batch counts as open. The change lists start empty so that Commit reports this batch's rows
    // alone.
    FImpl->Batch.clear();
    FImpl->PgBatchChanges.clear();
    FImpl->InTransaction = true;
}

void TTable::Commit() {
    CheckActive();
    if (!FImpl->InTransaction)
        throw EDatabaseError(QStringLiteral("%1: no batch is open").arg(TableName));
    try {
        Guard(FImpl->File, [&] {
            // Inside the batch: a changed row still in editing is stored as its last row, and if
            // storing it fails the whole batch is dropped by the catch below.
            CheckBrowseMode();
            FImpl->StopStream();
            if (FImpl->Pg) {
                // Must come before the server's COMMIT, so that the notifications belong to the
                // same transaction as the rows they announce.
                FImpl->PgNotifyBatch();
                FImpl->Pg->Commit();
            } else
                FImpl->Db->exec("COMMIT");
        });
    } catch (...) {
        // Rollback clears InTransaction and both change lists, so after a failed commit the table
        // is out of the batch and StartTransaction may be called again. It cannot throw, so the
        // commit's own error reaches the caller.
        Rollback();
        throw;
    }
    FImpl->InTransaction = false;
    // The entries are moved out before Record is called, so Batch is already empty should Record
    // throw. This stands outside the try block on purpose: the rows are committed by now and a
    // journal failure must not lead to Rollback.
    const QVector<TJournalEntry> entries = std::exchange(FImpl->Batch, {});
    if (FJournal && !entries.isEmpty())
        FJournal->Record(entries);
}

void TTable::Rollback() noexcept {
    // Without an open batch the call does nothing, so it may be repeated or follow a failed
    // Commit.
    if (!Active() || !FImpl->InTransaction)
        return;
    FImpl->InTransaction = false;
    FImpl->Batch.clear();
    FImpl->PgBatchChanges.clear();
    FImpl->StopStream();
    // The row in editing is dropped by resetting the state directly; nothing is posted, and no
    // data link is told until the table moves.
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

void TTable::RestoreFilter(const QString& filterText, bool filtered) {
    // -1 stands for no filter field. It stays so for blank text, and for a closed table, where
    // there are no fields to look the name up in.
    int index = -1;
    qint64 value = 0;
    if (!filterText.trimmed().isEmpty()) {
        // Text is parsed and checked before any member changes, so a bad filter throws and leaves
        // the old one in force. For "GroupID = 5" the term gives value 5, and index becomes the
        // position of GroupID in FFieldList.
        const std::optional<TFilterTerm> term = ParseFilter(filterText);
        TField* f = term && Active() ? FindField(term->Field) : nullptr;
        if (!term || (Active() && !f))
            throw BadFilter(TableName, filterText);
        value = term->Value;
        index = f ? int(FFieldList.indexOf(f)) : -1;
    }
    FFilterText = filterText;
    FFiltered = filtered;
    if (!Active())
        return;
    // A stream that is still running was started under the previous filter, so it is ended before
    // the new field and value are set.
    FImpl->StopStream();
    FImpl->FilterField = index;
    FImpl->FilterValue = value;
}

namespace {
// The value a field's setter would store (SetAsInteger for a number, SetAsString for text).
TValue StoredValue(bool integerField, int width, const QString& fieldName, const QVariant& value) {
    TValue v;
    // Numbers take this path without a text round trip. In a text field the decimal form is cut
    // like any text: 12345 in a field of width 3 is stored as "123".
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        const qint32 n = qint32(value.toLongLong());
        if (integerField) {
            v.K = TValue::Integer;
            v.Int = n;
        } else {
            v.K = TValue::Text;
            v.Str = CutToWidth(QString::number(n), width);
        }
        return v;
    }
    const QString text = value.toString();
    if (!integerField) {
        v.K = TValue::Text;
        v.Str = CutToWidth(text, width);
        return v;
    }
    // Text for an integer field is trimmed first: " 42 " stores 42, blank text returns the default
    // TValue with no number in it, and "abc" or "4.5" throws.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return v;
    bool ok = false;
    const qint32 n = t.toInt(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                 .arg(text, fieldName));
    v.K = TValue::Integer;
    v.Int = n;
    return v;
}
} // namespace

bool TTable::SetIntegerById(qint64 id, const QString& fieldName, qint32 value) {
    CheckActive();
    bool found = false;
    Guard(FImpl->File, [&] {
        CheckBrowseMode();
        TImpl& d = *FImpl;
        TField& field = FieldByName(fieldName);
        // Rows are ordered and found by ID, so it may not be rewritten here.
        if (field.FIndex == d.IdIndex)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(fieldName));
        const auto firstWrite = TSession::Default().BeforeWrite();
        d.StopStream();
        const bool filtered = FFiltered;
        const TValue stored =
            StoredValue(field.FInteger, field.FSize, field.FieldName(), QVariant(value));
        if (d.Pg) {
            // The visible row is located first; a return inside this lambda leaves only the
            // lambda, with found still false.
            if (!d.PgLocate(*FindField(QStringLiteral("ID")), true, QVariant(id), filtered))
                return;
            // The new value goes through the row buffer, from which the server's update is fed, so
            // the buffer no longer holds the row that was current before the call.
            d.Row[size_t(field.FIndex)] = stored;
            found = d.PgUpdate({field.FIndex}, id) == 1;
            return;
        }
        // A transaction of its own is needed only with a journal and outside a batch, to hold the
        // image reads and the write together. A lone UPDATE is already atomic in SQLite, and
        // within a batch the open transaction covers both.
        TOwnTransaction own(*d.Db, FJournal && !d.InTransaction);
        // the journal's before image: the row as the table shows it, none when its filter hides it
        std::optional<TRowImage> before = FJournal ? d.ReadImage(id, filtered) : std::nullopt;
        if (FJournal && !before)
            return;
        // The statement is identified by its kind, a bit for the field and the filter switch:
        // field index 3 gives the mask 8. The switch matters because the WHERE clause differs with
        // it.
        SQLite::Statement& st = d.Prepare(
            d.BatchSql(TImpl::TBatchSql::Update, quint64(1) << field.FIndex, filtered, [&] {
                return "UPDATE " + d.Table + " SET " + Quote(field.FieldName()) +
                       " = ?2 WHERE ID = ?1" + d.FilterClause(filtered);
            }));
        TResetOnExit reset{st};
        st.bind(1, static_cast<int64_t>(id));
        BindValue(st, 2, stored);
        d.BindFilter(st, filtered);
        // exec() returns the number of changed rows. Zero means no row has this ID or the filter
        // hides it, which without a journal is the only test for that.
        if (st.exec() != 1)
            return;
        st.tryReset();
        std::optional<TJournalEntry> entry;
        if (FJournal) {
            // A number in an integer column is stored as that number; any other value is read
            // back as the column's affinity stored it.
            std::optional<TRowImage> after;
            if (field.FInteger && stored.K != TValue::Text) {
                after = before;
                (*after)[field.FIndex] =
                    stored.K == TValue::Integer ? QVariant(qint64(stored.Int)) : QVariant();
            } else {
                after = d.ReadImage(id);
            }
            entry = EntryOf(d, id, std::move(before), std::move(after));
        }
        // Commit comes before Hand, so outside a batch the journal never hears of a row whose
        // commit failed.
        own.Commit();
        Hand(d, FJournal, std::move(entry));
        found = true;
    });
    return found;
}

qint64 TTable::AppendValues(const QStringList& fieldNames, const QVariantList& values) {
    CheckActive();
    if (fieldNames.size() != values.size())
        throw EDatabaseError(QStringLiteral("%1: %2 fields and %3 values")
                                 .arg(TableName)
                                 .arg(fieldNames.size())
                                 .arg(values.size()));
    qint64 id = 0;
    Guard(FImpl->File, [&] {
        CheckBrowseMode();
        TImpl& d = *FImpl;
        std::vector<int> written;
        std::vector<TValue> stored;
        // Every name and value is checked and converted before the insert, so a bad third value
        // throws with nothing of the new row written.
        for (qsizetype i = 0; i < fieldNames.size(); ++i) {
            TField& field = FieldByName(fieldNames[i]);
            if (field.FIndex == d.IdIndex)
                throw EDatabaseError(
                    QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
            written.push_back(field.FIndex);
            stored.push_back(
                StoredValue(field.FInteger, field.FSize, field.FieldName(), values[i]));
        }
        const auto firstWrite = TSession::Default().BeforeWrite();
        d.StopStream();
        if (d.Pg) {
            // The server's insert takes the values from the row buffer; the row read last is
            // put back after it.
            const std::vector<TValue> keep = d.Row;
            for (size_t i = 0; i < written.size(); ++i)
                d.Row[size_t(written[i])] = stored[i];
            try {
                id = d.PgInsert(written);
            } catch (...) {
                d.Row = keep;
                throw;
            }
            d.Row = keep;
            return;
        }
        // One bit per named field: indexes 1 and 3 give 2 + 8 = 10.
        quint64 mask = 0;
        for (int i : written)
            mask |= quint64(1) << i;
        TOwnTransaction own(*d.Db, FJournal && !d.InTransaction);
        // The fields in their order of the call: the same set named in another order is
        // another statement.
        const bool ordered = std::is_sorted(written.begin(), written.end());
        const auto make = [&] {
            std::string names, marks;
            // The marks are unnumbered, so SQLite counts them from 1 in the order of the names,
            // matching the binding loop below. With no fields named, the row is made of defaults
            // alone.
            for (int i : written) {
                names += (names.empty() ? "" : ", ") + Quote(d.Owned[size_t(i)]->FieldName());
                marks += marks.empty() ? "?" : ", ?";
            }
            return written.empty()
                       ? "INSERT INTO " + d.Table + " DEFAULT VALUES"
                       : "INSERT INTO " + d.Table + " (" + names + ") VALUES (" + marks + ")";
        };
        // The mask knows neither order nor repeats, so it may stand for the statement only when
        // the indexes ascend without duplicates. Indexes 3, 1 fail the order test; 3, 3 pass it
        // but have one bit for two fields. Both get freshly made text.
        SQLite::Statement& st =
            d.Prepare(ordered && written.size() == size_t(std::popcount(mask))
                          ? d.BatchSql(TImpl::TBatchSql::Insert, mask, false, make)
                          : make());
        TResetOnExit reset{st};
        for (size_t i = 0; i < stored.size(); ++i)
            BindValue(st, int(i) + 1, stored[i]);
        st.exec();
        st.tryReset();
        // Read straight after the insert, because another insert on this connection would replace
        // the value.
        id = d.Db->getLastInsertRowid();
        std::optional<TJournalEntry> entry;
        if (FJournal) {
            std::optional<TRowImage> after = d.InsertedImage(id, written, stored);
            // An entry without a before image describes a new row. The after image is built from
            // the stored values where InsertedImage can do so, and otherwise read back from the
            // table.
            entry = EntryOf(d, id, std::nullopt, after ? std::move(after) : d.ReadImage(id));
        }
        own.Commit();
        Hand(d, FJournal, std::move(entry));
    });
    return id;
}

bool TTable::DeleteById(qint64 id) {
    CheckActive();
    bool found = false;
    Guard(FImpl->File, [&] {
        CheckBrowseMode();
        TImpl& d = *FImpl;
        const auto firstWrite = TSession::Default().BeforeWrite();
        d.StopStream();
        const bool filtered = FFiltered;
        if (d.Pg) {
            // The lookup applies the filter, so a row it hides is reported as not found and is not
            // deleted.
            if (!d.PgLocate(*FindField(QStringLiteral("ID")), true, QVariant(id), filtered))
                return;
            d.PgDelete(id);
            found = true;
            return;
        }
        TOwnTransaction own(*d.Db, FJournal && !d.InTransaction);
        // The image has to be taken before the DELETE, as the row cannot be read afterwards.
        std::optional<TRowImage> before = FJournal ? d.ReadImage(id, filtered) : std::nullopt;
        if (FJournal && !before)
            return;
        // A delete names no columns, hence the mask 0; only the filter switch tells its two forms
        // apart.
        SQLite::Statement& st = d.Prepare(d.BatchSql(TImpl::TBatchSql::Delete, 0, filtered, [&] {
            return "DELETE FROM " + d.Table + " WHERE ID = ?1" + d.FilterClause(filtered);
        }));
        TResetOnExit reset{st};
        st.bind(1, static_cast<int64_t>(id));
        d.BindFilter(st, filtered);
        if (st.exec() != 1)
            return;
        st.tryReset();
        std::optional<TJournalEntry> entry;
        // An entry without an after image describes a deleted row.
        if (FJournal)
            entry = EntryOf(d, id, std::move(before), std::nullopt);
        own.Commit();
        Hand(d, FJournal, std::move(entry));
        found = true;
    });
    return found;
}
