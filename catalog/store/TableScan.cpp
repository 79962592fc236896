// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the visible rows of a table in one pass, for lists that show many rows at once.

#include "catalog/store/TableImpl.h"

#include <QByteArrayView>
#include <QStringList>

using namespace TableDetail;

// Hands every visible row with an ID above afterId to the callback in ID order, then leaves the
// table on its last row with Eof set. A server table is walked with First and Next, while a table
// file gets one raw SQLite statement that bypasses the current row until the scan is over. The
// values passed are views into buffers that the following row reuses, so a callback must copy what
// it wants to keep. The closing steps read the last row back by ID, since the scan itself never
// loads one.
void TTable::ScanRows(const QStringList& fields, const TScanRow& row, qint64 afterId) {
    CheckActive();
    TImpl& d = *FImpl;
    if (d.Pg) {
        // A table on a server is read through its own row stream, which ends the same way.
        std::vector<TField*> named;
        for (const QString& name : fields)
            named.push_back(&FieldByName(name));
        TField& idField = FieldByName(QStringLiteral("ID"));
        std::vector<QByteArray> bytes(named.size());
        std::vector<QByteArrayView> values(named.size());
        First();
        while (!Eof()) {
            bool whole = false;
            // The walk starts at the first row, so the lower bound is applied here: with afterId
            // 10, rows 9 and 10 are skipped and 11 is passed on. The ID is compared as 64 bits;
            // one that is not a number is passed on.
            const qint64 stored = idField.AsString().toLongLong(&whole);
            if (!whole || stored > afterId) {
                for (size_t i = 0; i < named.size(); ++i) {
                    if (named[i]->IsNull()) {
                        values[i] = QByteArrayView();
                    } else {
                        bytes[i] = named[i]->AsString().toUtf8();
                        values[i] = bytes[i];
                    }
                }
                row(idField.TryAsInteger(), values.data());
            }
            Next();
        }
        return;
    }
    // ID leads the list, so requested field i sits in result column i + 1.
    std::string list = Quote(QStringLiteral("ID"));
    for (const QString& name : fields) {
        FieldByName(name); // an unknown name throws as it does everywhere
        list += ", " + Quote(name);
    }
    Guard(d.File, [&] {
        CheckBrowseMode();
        const bool filtered = FFiltered;
        // A statement of its own: the stream of First/Next keeps its place.
        const std::string sql = "SELECT " + list + " FROM " + d.Table + " WHERE ID > ?8" +
                                d.FilterClause(filtered) + " ORDER BY ID";
        sqlite3* db = d.Db->getHandle();
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr);
        // Owns the statement before the result is checked, so it is finalised on every way out,
        // also when the callback throws. Finalising a null statement does nothing.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK)
            throw SQLite::Exception(db, prepared);
        // FilterClause has a fixed ?9, so the lower bound takes ?8. The test for binding ?9 must
        // match the one in FilterClause: left unbound it would be NULL and no row would match.
        sqlite3_bind_int64(raw, 8, static_cast<sqlite3_int64>(afterId));
        if (filtered && d.FilterField >= 0)
            sqlite3_bind_int64(raw, 9, static_cast<sqlite3_int64>(d.FilterValue));
        const int count = int(fields.size());
        std::vector<QByteArrayView> values(static_cast<size_t>(count));
        std::vector<QByteArray> numbers(static_cast<size_t>(count));
        bool any = false;
        qint64 lastId = 0;
        for (;;) {
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE)
                break;
            // Rows already handed over stay handed over when a later step fails; the table's own
            // stream and current row are still untouched then.
            if (rc != SQLITE_ROW)
                throw SQLite::Exception(db, rc);
            any = true;
            // Kept in 64 bits apart from the callback's 32-bit id: for ID 3000000000 the callback
            // gets no id, yet the row can still be read back at the end.
            lastId = sqlite3_column_int64(raw, 0);
            std::optional<qint32> id;
            if (sqlite3_column_type(raw, 0) == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(raw, 0);
                if (v >= std::numeric_limits<qint32>::min() &&
                    v <= std::numeric_limits<qint32>::max())
                    id = qint32(v);
            } else {
                TValue v;
                if (sqlite3_column_type(raw, 0) != SQLITE_NULL) {
                    v.K = TValue::Text;
                    v.Str = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                        sqlite3_column_bytes(raw, 0));
                }
                // A text ID goes through the same reading as a field: " 42 " gives 42, while "abc"
                // leaves the id empty.
                qint64 value = 0;
                if (ReadInt(v, value) == TIntRead::Ok)
                    id = qint32(value);
            }
            for (int i = 0; i < count; ++i) {
                const int c = i + 1;
                switch (sqlite3_column_type(raw, c)) {
                case SQLITE_NULL:
                    values[size_t(i)] = QByteArrayView();
                    break;
                case SQLITE_INTEGER:
                    // The digits need an owner that outlives this statement, as the view only
                    // points at them.
                    numbers[size_t(i)] = QByteArray::number(sqlite3_column_int64(raw, c));
                    values[size_t(i)] = numbers[size_t(i)];
                    break;
                case SQLITE_FLOAT: {
                    // The text is asked for first: that call converts the number, and the byte
                    // count then belongs to the converted text.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                    values[size_t(i)] = QByteArrayView(text, sqlite3_column_bytes(raw, c));
                    break;
                }
                default: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, c));
                    values[size_t(i)] = QByteArrayView(bytes, sqlite3_column_bytes(raw, c));
                    break;
                }
                }
            }
            row(id, values.data());
        }
        // The table stands as after a walk with Next to its end: the last row current, Eof.
        d.StopStream();
        // With IDs 1 to 5 and afterId 5 the callback never runs, and this finds 5. "WHERE 1" gives
        // the filter's " AND ..." something to follow.
        if (!any) {
            // nothing above afterId: the last visible row of them all
            SQLite::Statement& last =
                d.Prepare("SELECT ID FROM " + d.Table + " WHERE 1" + d.FilterClause(filtered) +
                          " ORDER BY ID DESC LIMIT 1");
            TResetOnExit reset{last};
            d.BindFilter(last, filtered);
            if (last.executeStep()) {
                any = true;
                lastId = last.getColumn(0).getInt64();
            }
            last.tryReset();
        }
        // The row may have been deleted since the scan passed it; the table then has no current
        // row, but still stands at Eof.
        if (any && d.ReadById(lastId)) {
            FEof = true;
        } else {
            d.HasRow = false;
            d.ClearRow();
            FEof = true;
        }
    });
    NotifyRecordChanged();
}
