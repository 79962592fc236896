// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/TableImpl.h"

using namespace TableDetail;

// ---- TTable ------------------------------------------------------------------------------

TTable::TTable(QObject* owner) : QObject(owner), FImpl(std::make_unique<TImpl>()) {}

// The sources may outlive the table, so their pointers to it are cleared first. Close() is not
// called: an unposted edit is dropped and no link is notified during destruction.
TTable::~TTable() {
    for (TDataSource* source : FSources)
        source->FDataSet = nullptr;
    FSources.clear();
    FState = TDataSetState::Inactive;
    FImpl.reset();
}

// FImpl also exists while the table is closed, since Close puts an empty one in place. That is why
// methods may use it without a null test.
bool TTable::Active() const {
    return FImpl->Active();
}

QString TTable::FileName() const {
    return FImpl->File;
}

int TTable::ServerProcess() const {
    return FImpl->Pg ? FImpl->Pg->BackendPid() : 0;
}

// An empty result means "cannot be told now", not "unchanged". SQLite's data_version changes when
// another connection commits, not through writes of this one, so two differing values show a
// change from outside. A server table has no SQLite handle and gives no version.
std::optional<qint64> TTable::DataVersion() {
    if (!Active() || !FImpl->Db)
        return std::nullopt;
    sqlite3* db = FImpl->Db->getHandle();
    // inside a read or a transaction the version is that of its snapshot
    if (!sqlite3_get_autocommit(db))
        return std::nullopt;
    // A statement that has been stepped but not reset, such as the one behind Next, holds a read
    // snapshot even outside a transaction.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st))
            return std::nullopt;
    std::optional<qint64> version;
    // a file another program holds is asked about again later, never waited for
    sqlite3_busy_handler(db, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    // Finalizing a null statement, as a failed prepare leaves it, does nothing. The plain C calls
    // throw no exception, so the busy handler is put back on every path from here.
    sqlite3_finalize(st);
    sqlite3_busy_handler(db, &TBusyWait::Handler, &FImpl->Busy);
    return version;
}

void TTable::CheckActive() const {
    if (!Active())
        throw EDatabaseError(
            QStringLiteral("%1: cannot perform this operation on a closed table").arg(TableName));
}

void TTable::CheckEditing() const {
    // Comes first so that a closed table is reported as closed and not as one outside edit mode.
    CheckActive();
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        throw EDatabaseError(QStringLiteral("%1: table not in edit or insert mode").arg(TableName));
}

// DatabaseName is tried as a server alias, then as a folder alias, then as an absolute folder. An
// open table is left as it is, even if DatabaseName or TableName has changed since.
void TTable::Open() {
    if (Active())
        return;
    if (TSession::Default().IsServerAlias(DatabaseName)) {
        OpenOnServer();
        return;
    }
    QString folder;
    if (TSession::Default().IsAlias(DatabaseName))
        folder = TSession::Default().AliasPath(DatabaseName);
    else if (QDir::isAbsolutePath(DatabaseName))
        folder = DatabaseName;
    else
        throw EDatabaseError(QStringLiteral("Unknown database alias \"%1\"").arg(DatabaseName));
    const QString file = folder + QLatin1Char('/') + TableName;
    // Only regular files are read: a FIFO or a device as the table or beside it as its journal
    // would block the first read for good.
    CheckTableFiles(file);
    // The file keeps the suffix and the SQL name loses it: TableName Docs.db means the table Docs
    // in the file Docs.db.
    QString sqlName = TableName;
    if (sqlName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        sqlName.chop(3);

    // All is built in this local object and handed over by Opened at the end. An exception on the
    // way destroys it and leaves this table closed.
    auto impl = std::make_unique<TImpl>();
    impl->File = file;
    Guard(file, [&] {
        // Reading and writing, never creating: a missing file is an error, not a new table.
        impl->Db = std::make_unique<SQLite::Database>(NativeFileName(file), SQLite::OPEN_READWRITE);
        // SQLite opens a write-protected file read-only without an error, so this has to be asked.
        if (sqlite3_db_readonly(impl->Db->getHandle(), "main") == 1)
            throw EDatabaseError(QStringLiteral("%1: the table file cannot be written").arg(file));
        // The handler keeps the address of Busy. It stays valid when impl is moved later, because
        // only the pointer moves and not the object.
        sqlite3_busy_handler(impl->Db->getHandle(), &TBusyWait::Handler, &impl->Busy);
        // Per connection, nothing is stored in the file: a committed row reaches the disk
        // before the commit returns (rollback journal, the default mode).
        impl->Db->exec("PRAGMA synchronous = FULL");
        impl->Db->exec("PRAGMA trusted_schema = OFF");
        // The tables are data, not code: a file that carries a trigger (which would run with
        // every insert, update or delete) is not opened.
        SQLite::Statement trigger(*impl->Db,
                                  "SELECT name FROM sqlite_master WHERE type = 'trigger' LIMIT 1");
        if (trigger.executeStep())
            throw EDatabaseError(
                QStringLiteral("%1: the table file holds the trigger \"%2\"; a table with "
                               "triggers is not opened")
                    .arg(file, QString::fromUtf8(trigger.getColumn(0).getText())));
        // A statement still open would hold its read lock and stand in the way of the journal mode
        // change in LeaveWal.
        trigger.reset();
        LeaveWal(*impl->Db, &impl->Busy);
        SQLite::Statement info(*impl->Db, "SELECT name, type, pk, dflt_value IS NOT NULL FROM "
                                          "pragma_table_info(?1) ORDER BY cid");
        info.bind(1, sqlName.toStdString());
        static const QRegularExpression width(QStringLiteral("\\(\\s*([0-9]+)\\s*\\)"));
        while (info.executeStep()) {
            const QString name = QString::fromUtf8(info.getColumn(0).getText());
            const QString type = QString::fromUtf8(info.getColumn(1).getText()).toUpper();
            const bool pk = info.getColumn(2).getInt() != 0;
            const bool integer = type.contains(QLatin1String("INT"));
            const auto m = width.match(type);
            // VARCHAR(40) gives 40. A type with two numbers, such as DECIMAL(10,2), does not match
            // and gives 0, as do integer types.
            const int size = (!integer && m.hasMatch()) ? m.captured(1).toInt() : 0;
            const int index = int(impl->Owned.size());
            // In SQLite a sole primary key declared exactly INTEGER is the row's own id. Seek,
            // Next and Locate order and find rows by it, so a table without one is refused below.
            if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 && pk &&
                type == QLatin1String("INTEGER"))
                impl->IdIndex = index;
            impl->Owned.emplace_back(new TField(this, index, name, size, integer));
            impl->SelectList += (index ? ", " : "") + Quote(name);
            impl->Affinity.push_back(TImpl::AffinityOf(type));
            // One bit for each field whose column has a default: field 3 sets the value 8. The
            // mask has 64 bits, so fields from index 64 on are not marked.
            if (info.getColumn(3).getInt() != 0 && index < 64)
                impl->Defaulted |= quint64(1) << index;
        }
        if (impl->Owned.empty())
            throw EDatabaseError(
                QStringLiteral("%1: no table \"%2\" in the file").arg(file, sqlName));
        if (impl->IdIndex < 0)
            throw EDatabaseError(
                QStringLiteral("%1: table \"%2\" has no INTEGER PRIMARY KEY field ID")
                    .arg(file, sqlName));
    });
    impl->Table = Quote(sqlName);
    impl->SqlName = sqlName;
    Opened(std::move(impl));
}

// Does for a server table what the rest of Open does for a file: reads the columns, makes a field
// for each, demands an ID and ends in Opened.
void TTable::OpenOnServer() {
    const QString connInfo = TSession::Default().AliasConnInfo(DatabaseName);
    QString sqlName = TableName;
    if (sqlName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        sqlName.chop(3);
    auto impl = std::make_unique<TImpl>();
    // Not a path on disk but a label of alias and table, used where messages name the file.
    impl->File = DatabaseName + QLatin1Char('/') + sqlName;
    for (const TImpl::TPgColumn& c : impl->PgOpen(connInfo, sqlName)) {
        const int index = int(impl->Owned.size());
        if (c.Id && impl->IdIndex < 0)
            impl->IdIndex = index;
        impl->Owned.emplace_back(new TField(this, index, c.Name, c.Size, c.Integer));
        impl->SelectList += (index ? ", " : "") + Quote(c.Name);
    }
    if (impl->IdIndex < 0)
        throw EDatabaseError(QStringLiteral("%1: table \"%2\" has no INTEGER PRIMARY KEY field "
                                            "ID drawn from an identity column")
                                 .arg(impl->File, sqlName));
    impl->Table = Quote(sqlName);
    impl->SqlName = sqlName;
    Opened(std::move(impl));
}

// Takes over a finished TImpl and turns the table active. Row and Assigned get one entry per
// field, so a field's index serves for them and for FFieldList alike.
void TTable::Opened(std::unique_ptr<TImpl> impl) {
    impl->Row.resize(impl->Owned.size());
    impl->Assigned.assign(impl->Owned.size(), false);
    FImpl = std::move(impl);
    FFieldList.clear();
    for (const auto& f : FImpl->Owned)
        FFieldList << f.get();
    FState = TDataSetState::Browse;
    FModified = false;
    try {
        // The state must already be Browse here, because SetFilter ends in First, which checks for
        // a pending edit.
        SetFilter(FFilterText); // resolves the filter's field; also makes the first row current
    } catch (...) {
        // A stored filter that names an absent field, or a failed first read, leaves the table
        // closed rather than half open.
        Close();
        throw;
    }
}

// Drops an unposted edit without asking the links for their data. The fields belong to the old
// TImpl, so pointers from FindField are invalid afterwards. The filter text and FFiltered stay and
// apply again at the next Open.
void TTable::Close() {
    FImpl = std::make_unique<TImpl>();
    FFieldList.clear();
    FState = TDataSetState::Inactive;
    FEof = true;
    FModified = false;
    NotifyRecordChanged();
}

// Makes the first row with an ID above afterId current and leaves the query open, so that Next can
// go on with it. When there is no such row it sets FEof and leaves it to the caller what the
// current row becomes: First clears it, Next restores the old one.
void TTable::Seek(qint64 afterId) {
    TImpl& d = *FImpl;
    d.StopStream();
    const bool filtered = FFiltered;
    if (d.Pg) {
        FEof = !d.PgSeek(afterId, filtered);
        if (FEof)
            d.StopStream();
        return;
    }
    SQLite::Statement& st = d.Prepare(d.Select(" WHERE ID > ?1" + d.FilterClause(filtered)));
    st.bind(1, static_cast<int64_t>(afterId));
    d.BindFilter(st, filtered);
    d.Stream = &st;
    bool found = false;
    try {
        found = st.executeStep();
    } catch (...) {
        // A failed step must not leave Stream pointing at a statement that Next would take for a
        // live one.
        d.StopStream();
        throw;
    }
    if (found) {
        d.Load(st);
        FEof = false;
    } else {
        d.StopStream();
        FEof = true;
    }
}

void TTable::First() {
    CheckActive();
    Guard(FImpl->File, [&] {
        // A pending edit is settled before the move. If posting it fails, the exception leaves the
        // position unchanged.
        CheckBrowseMode();
        // The lowest possible start lets rows with zero or negative IDs in too.
        Seek(std::numeric_limits<qint64>::min());
        if (FEof) {
            FImpl->HasRow = false;
            FImpl->ClearRow();
        }
    });
    // Sent for an empty table as well, so that the links stop showing the former row.
    NotifyRecordChanged();
}

// Goes on with the open query if the current row came from it, else starts a new one after the
// current ID. At the end FEof is set while the last row stays current, so a loop must test FEof
// and not the row.
void TTable::Next() {
    CheckActive();
    Guard(FImpl->File, [&] {
        CheckBrowseMode();
        TImpl& d = *FImpl;
        if (FEof || !d.HasRow) {
            FEof = true;
            return;
        }
        // With rows 1, 2 and 5 and a Locate that found 2, the query is stopped; the new one asks
        // for IDs above 2 and gives 5.
        if (!d.StreamLive()) {
            // Re-seek after the current row: the last row the stream gave was not current.
            const std::vector<TValue> keep = d.Row;
            const qint64 id = d.CurrentId;
            Seek(id);
            if (FEof) {
                d.Row = keep; // the last row stays current at the end of the table
                d.CurrentId = id;
            }
            return;
        }
        bool more = false;
        try {
            more = d.Pg ? d.PgStreamNext() : d.Stream->executeStep();
        } catch (...) {
            d.StopStream();
            throw;
        }
        if (more) {
            if (!d.Pg)
                d.Load(*d.Stream);
        } else {
            d.StopStream();
            FEof = true;
        }
    });
    // At the end the current row is still the same, so there is nothing to announce.
    if (!FEof)
        NotifyRecordChanged();
}

TField* TTable::FindField(const QString& name) {
    // Names are mostly spelled as the table spells them: compare exactly first.
    for (TField* f : FFieldList)
        if (f->FieldName() == name)
            return f;
    // Reached when no name matches exactly. On a server two columns may differ only in case, and
    // then the exact pass has already picked the right one.
    for (TField* f : FFieldList)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

const TField* TTable::FindField(const QString& name) const {
    // Casting const away is harmless here because the other overload changes nothing.
    return const_cast<TTable*>(this)->FindField(name);
}

const TField& TTable::FieldByName(const QString& name) const {
    return const_cast<TTable*>(this)->FieldByName(name);
}

// For fields that must exist: it throws where FindField returns null.
TField& TTable::FieldByName(const QString& name) {
    if (TField* f = FindField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(TableName, name));
}

// Makes the matching row with the lowest ID current, within the filter if that is on. When nothing
// matches, the current row and FEof stay as they were, and Next starts a new query from that row.
bool TTable::Locate(const QString& fieldName, const QVariant& value) {
    CheckActive();
    bool found = false;
    Guard(FImpl->File, [&] {
        CheckBrowseMode();
        TField& field = FieldByName(fieldName);
        // A null value matches nothing. The test comes after the field lookup, so a wrong field
        // name throws even then.
        if (value.isNull())
            return;
        TImpl& d = *FImpl;
        d.StopStream();
        const bool filtered = FFiltered;
        if (d.Pg) {
            found = d.PgLocate(field, field.FInteger, value, filtered);
            if (found)
                FEof = false;
            return;
        }
        SQLite::Statement& st = d.Prepare(
            d.Select(" WHERE " + Quote(field.FieldName()) + " = ?1" + d.FilterClause(filtered),
                     " ORDER BY ID LIMIT 1"));
        TResetOnExit reset{st};
        bool isInt = false;
        const qint64 n = value.toLongLong(&isInt);
        // A string that looks like a number is bound as one only for an integer field: "007"
        // searches an integer field for 7 but a text field for the text 007.
        if (isInt && (value.typeId() != QMetaType::QString || field.FInteger))
            st.bind(1, static_cast<int64_t>(n));
        else
            st.bind(1, value.toString().toStdString());
        d.BindFilter(st, filtered);
        found = st.executeStep();
        if (found) {
            d.Load(st);
            FEof = false;
        }
        st.tryReset();
    });
    if (found)
        NotifyRecordChanged();
    return found;
}

// The text is parsed before anything changes, so a malformed one throws and the old filter stays.
// On a closed table the text is merely stored, and whether its field exists is checked by Open.
// The filter takes effect only while FFiltered is set.
void TTable::SetFilter(const QString& filterText) {
    QString fieldName;
    qint64 value = 0;
    if (!filterText.trimmed().isEmpty()) {
        const std::optional<TFilterTerm> term = ParseFilter(filterText);
        if (!term)
            throw BadFilter(TableName, filterText);
        fieldName = term->Field;
        value = term->Value;
    }
    if (!Active()) {
        FFilterText = filterText;
        return;
    }
    // Minus one stands for no filter; RecordCount tests for it.
    int index = -1;
    if (!fieldName.isEmpty()) {
        TField* f = FindField(fieldName);
        if (!f)
            throw EDatabaseError(
                QStringLiteral("%1: Field '%2' not found").arg(TableName, fieldName));
        index = FFieldList.indexOf(f);
    }
    // The pending edit is posted while the old filter still holds. If that fails, the new filter
    // is not taken over.
    Guard(FImpl->File, [&] { CheckBrowseMode(); });
    FFilterText = filterText;
    FImpl->StopStream();
    FImpl->FilterField = index;
    FImpl->FilterValue = value;
    First();
}

void TTable::SetFiltered(bool on) {
    if (!Active()) {
        FFiltered = on;
        return;
    }
    // As in SetFilter, a failed post leaves the setting unchanged. Afterwards the table stands on
    // the first row, even if on equals the former value.
    Guard(FImpl->File, [&] { CheckBrowseMode(); });
    FImpl->StopStream();
    FFiltered = on;
    First();
}

// Does not settle a pending edit, so a row being inserted is not counted until it is posted.
int TTable::RecordCount() {
    CheckActive();
    return Guard(FImpl->File, [&] {
        TImpl& d = *FImpl;
        const bool filtered = FFiltered && d.FilterField >= 0;
        if (d.Pg)
            return d.PgCount(filtered);
        // The constant condition WHERE 1 gives the filter clause something to follow, as the ID
        // condition does in Seek.
        SQLite::Statement& st =
            d.Prepare("SELECT COUNT(*) FROM " + d.Table + " WHERE 1" + d.FilterClause(filtered));
        TResetOnExit reset{st};
        d.BindFilter(st, filtered);
        // COUNT returns one row even for an empty table, so the result of the step needs no test.
        st.executeStep();
        const int n = st.getColumn(0).getInt();
        st.tryReset();
        return n;
    });
}

// For callers that must not throw: a fault while cancelling is swallowed.
void TTable::CancelQuietly() noexcept {
    try {
        if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
            Cancel();
    } catch (...) {
    }
}

// Ends an open edit or insert before the table moves, is searched or gets another filter. A
// changed row is posted, an untouched one is cancelled, so an insert nobody filled in leaves no
// row. An error from posting reaches the caller.
void TTable::CheckBrowseMode() {
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        return;
    // Must precede the test of FModified, because a link may hand over its value only now and
    // thereby mark the row as modified.
    NotifyUpdateData();
    if (FModified)
        PostRow();
    else
        CancelRow();
}

void TTable::NotifyRecordChanged() {
    // The loops run over copies, so a callback that changes FSources or FLinks does not disturb
    // the iteration.
    const QVector<TDataSource*> sources = FSources;
    for (TDataSource* source : sources) {
        const QVector<TDataLink*> links = source->FLinks;
        for (TDataLink* link : links)
            link->RecordChanged();
    }
}

// The counterpart of NotifyRecordChanged: there the links are told of a new row, here they are
// asked to put what they hold into the current one.
void TTable::NotifyUpdateData() {
    const QVector<TDataSource*> sources = FSources;
    for (TDataSource* source : sources) {
        const QVector<TDataLink*> links = source->FLinks;
        for (TDataLink* link : links)
            link->UpdateData();
    }
}
