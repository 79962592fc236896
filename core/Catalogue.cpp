// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Catalogue.h"

#include "catalog/store/Journal.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include <limits>

namespace {

// The columns of the two tables, named here and nowhere above the core.
const QString IdColumn = QStringLiteral("ID");
const QString ParentColumn = QStringLiteral("Parent");
const QString GroupColumn = QStringLiteral("GroupID");
const QString NameColumn = QStringLiteral("Name");
const QString PathColumn = QStringLiteral("Path");
const QString NotesColumn = QStringLiteral("Notes");
// ShownFor and StoredIn build the filter with this text and ListedGroup takes it apart again, so
// the spacing has to stay the same for both. It repeats the name in GroupColumn: a renamed column
// must change in both places. Group 12 gives "GroupID = 12".
const QString GroupFilterHead = QStringLiteral("GroupID = ");

// Which rows the shortcut table shows: a filter on the group, switched on or off.
struct TShown {
    QString Filter;
    bool Filtered;
};

TShown ShownNow(const TTable& shortcuts) {
    return {shortcuts.Filter(), shortcuts.Filtered()};
}

// The rows the node of groupId lists: the group's, or every row for the root. The filter of the
// last group stays when every row is shown, as the table has always kept it.
TShown ShownFor(const TTable& shortcuts, qint32 groupId) {
    // Only the switch goes off for the root; the text may still name a group, so the text alone
    // never tells which rows are shown.
    if (groupId == RootGroupId)
        return {shortcuts.Filter(), false};
    return {GroupFilterHead + QString::number(groupId), true};
}

// Only the rows stored in groupId, the root's own included.
TShown StoredIn(qint32 groupId) {
    // Unlike ShownFor, RootGroupId gets no special case: it is filtered by its own number, which
    // leaves the rows kept at the root instead of the whole catalogue.
    return {GroupFilterHead + QString::number(groupId), true};
}

// Shows other rows while it lives, and puts back the rows shown before at its end; neither reads
// a row, and both end any read the table holds open.
class TShowRows {
public:
    // FBefore is filled in the initializer list, before the body sets the new filter; taken later,
    // it would hold the new filter and nothing would be put back.
    TShowRows(TTable& table, const TShown& shown) : FTable(table), FBefore(ShownNow(table)) {
        FTable.RestoreFilter(shown.Filter, shown.Filtered);
    }
    ~TShowRows() {
        // A destructor is noexcept by default, so an exception leaving it would end the program,
        // even where the scope is being left because of another exception.
        try {
            FTable.RestoreFilter(FBefore.Filter, FBefore.Filtered);
        } catch (...) {
            // the filter was the table's own: putting it back cannot fail on its text
        }
    }
    // A copy would put the old filter back a second time, perhaps after someone else had set a new
    // one.
    TShowRows(const TShowRows&) = delete;
    TShowRows& operator=(const TShowRows&) = delete;

private:
    // Held by reference: the table must outlive this object, so a local table is declared before
    // it.
    TTable& FTable;
    TShown FBefore;
};

qint32 IntegerOr(const TField& field, qint32 otherwise) {
    return field.TryAsInteger().value_or(otherwise);
}

// Reads whatever row the table stands on, so the caller must have located, posted or walked to it
// first. An ID that gives no integer becomes UnaddressableId, and such a group becomes 0, instead
// of failing the whole row.
TShortcutRow CurrentShortcutRow(const TTable& shortcuts) {
    return {IntegerOr(shortcuts.FieldByName(IdColumn), UnaddressableId),
            IntegerOr(shortcuts.FieldByName(GroupColumn), 0),
            shortcuts.FieldByName(NameColumn).AsString(),
            shortcuts.FieldByName(PathColumn).AsString(),
            shortcuts.FieldByName(NotesColumn).AsString()};
}

TGroupRow CurrentGroupRow(const TTable& groups) {
    return {IntegerOr(groups.FieldByName(IdColumn), UnaddressableId),
            IntegerOr(groups.FieldByName(ParentColumn), 0),
            groups.FieldByName(NameColumn).AsString()};
}

// The row is read only after Done, since otherwise the table need not stand on the row asked for;
// Row then keeps its default values. T cannot be deduced from a lambda, so callers name it.
template <class T> TLocated<T> Located(TRowResult result, const std::function<T()>& read) {
    TLocated<T> located;
    located.Result = result;
    if (result == TRowResult::Done)
        located.Row = read();
    return located;
}

// A read whose rows no one takes (it only moves the list's table).
const TListShortcut& OrIgnore(const TListShortcut& row) {
    // Static, because the function returns a reference: a local object would be gone before the
    // caller used it. When row is not empty the caller's own function is returned, which must live
    // as long as the result is used.
    static const TListShortcut ignore = [](const TListedShortcut&) {};
    return row ? row : ignore;
}

// The whole trimmed text must be a number that fits: " 12 " gives 12, while "12x", an empty text
// or a number beyond 32 bits gives 0.
qint32 GroupOf(QByteArrayView text) {
    bool ok = false;
    const qint32 id = text.trimmed().toInt(&ok);
    return ok ? id : 0;
}

} // namespace

// ---- the dialogs' rows ---------------------------------------------------------------------

TDialogEdit::TDialogEdit(TTable& table, TDataSource* source, TRowResult found, TRowEdit edit,
                         qint32 id)
    : FTable(&table), FSource(source), FFound(found), FEdit(edit), FId(id) {
    // FOpen stays false here, so Cancel leaves the table alone and Store hands back the reason the
    // row was not found.
    if (found != TRowResult::Done)
        return;
    // The table must already stand on the row for a change; the catalogue's methods locate it
    // while they build this constructor's arguments.
    StartRowEdit(table, edit);
    FOpen = true;
}

// FOpen makes a repeated call harmless. The destructor calls this after every Store or Cancel, and
// by then another edit may be open on the same table, which must not be dropped.
void TDialogEdit::Cancel() noexcept {
    if (FOpen)
        FTable->CancelQuietly();
    FOpen = false;
}

QString TShortcutEdit::StoredPath() const {
    return FOpen ? FTable->FieldByName(PathColumn).AsString() : QString();
}

TRowResult TShortcutEdit::Store(const QString& path) {
    if (!FOpen)
        return FFound;
    // Cleared before the store, so the destructor does not cancel on the table afterwards, whether
    // the store returns or throws. Leaving nothing in editing is then up to StoreShortcutRow.
    FOpen = false;
    // a new row goes into its group; a changed one keeps the group it has
    return StoreShortcutRow(*FTable, FEdit, FId, FId, path);
}

// Reads the table's current row, not a kept copy, so call it before anything else moves the table.
TShortcutRow TShortcutEdit::Stored() const {
    return CurrentShortcutRow(*FTable);
}

TRowResult TGroupEdit::Store() {
    if (!FOpen)
        return FFound;
    // Cleared first for the same reason as in TShortcutEdit::Store. FId is the parent for a new
    // group and the group's own ID for a changed one; FEdit tells StoreGroupRow which.
    FOpen = false;
    return StoreGroupRow(*FTable, FEdit, FId);
}

TGroupRow TGroupEdit::Stored() const {
    return CurrentGroupRow(*FTable);
}

// ---- the catalogue ---------------------------------------------------------------------------

TCatalogue::TCatalogue(TTable& groups, TTable& shortcuts)
    : FGroups(groups), FShortcuts(shortcuts), FGroupSource(std::make_unique<TDataSource>()),
      FShortcutSource(std::make_unique<TDataSource>()) {
    // The sources belong to the catalogue, but each edit and the bound fields hand out plain
    // pointers to them, so edits and bound controls must be gone before the catalogue is.
    FGroupSource->SetDataSet(&FGroups);
    FShortcutSource->SetDataSet(&FShortcuts);
    // an open table stands on its first row with the read of it still open: it ends here
    for (TTable* table : {&FGroups, &FShortcuts})
        if (table->Active() && table->State() == TDataSetState::Browse)
            table->RestoreFilter(table->Filter(), table->Filtered());
}

// Defined here because the header only declares TDataSource and TTable, and a unique_ptr needs the
// complete type to delete what it owns.
TCatalogue::~TCatalogue() = default;

// The fields returned are dropped: the lookup itself is the check, since it throws for a missing
// column. The groups come first, so their table is the one named when both lack a column.
void TCatalogue::CheckColumns() const {
    for (const QString& name : {IdColumn, ParentColumn, NameColumn})
        FGroups.FieldByName(name);
    for (const QString& name : {IdColumn, GroupColumn, NameColumn, PathColumn, NotesColumn})
        FShortcuts.FieldByName(name);
}

void TCatalogue::CheckReachable() {
    // The number is not used; what counts is that the store has to answer, and a failure reaches
    // the caller as an exception.
    FGroups.RecordCount();
}

bool TCatalogue::Editing() const {
    for (const TTable* table : {&FGroups, &FShortcuts})
        if (table->State() == TDataSetState::Edit || table->State() == TDataSetState::Insert ||
            table->InTransaction())
            return true;
    return false;
}

void TCatalogue::StoreRowsInEditing() {
    // A failure here leaves by exception before the shortcuts are reached, so their row then stays
    // in editing.
    FGroups.CheckBrowseMode();
    FShortcuts.CheckBrowseMode();
}

QString TCatalogue::GroupsFile() const {
    return FGroups.FileName();
}

QString TCatalogue::ShortcutsFile() const {
    return FShortcuts.FileName();
}

std::optional<qint64> TCatalogue::GroupsVersion() {
    return FGroups.DataVersion();
}

std::optional<qint64> TCatalogue::ShortcutsVersion() {
    return FShortcuts.DataVersion();
}

QSet<int> TCatalogue::ServerProcesses() const {
    // A set, so two tables served by one process give a single entry; a process number of 0 means
    // there is none and is left out.
    QSet<int> processes;
    for (const TTable* table : {&FGroups, &FShortcuts})
        if (table->ServerProcess() != 0)
            processes << table->ServerProcess();
    return processes;
}

QVector<TGroupRow> TCatalogue::GroupRows() {
    return ReadGroupRows(FGroups);
}

TLocated<TGroupRow> TCatalogue::LocateGroup(qint32 id) {
    // The leading :: picks the core's function; without it the member functions of the same name
    // would hide it. The locate leaves the group table on the row found, which the lambda then
    // reads.
    return Located<TGroupRow>(::LocateGroup(FGroups, id), [&] { return CurrentGroupRow(FGroups); });
}

TLocated<TGroupRow> TCatalogue::LocateGroup(qint32 id, const QString& shownName) {
    return Located<TGroupRow>(LocateGroupAsShown(FGroups, id, shownName),
                              [&] { return CurrentGroupRow(FGroups); });
}

bool TCatalogue::GroupIsThere(qint32 id) {
    return LocateShownGroup(FGroups, id);
}

bool TCatalogue::GroupHoldsShortcuts(qint32 groupId) {
    // The list's own table is narrowed for the count. The result is computed before this object is
    // destroyed, so the count sees the group's filter and the list gets its rows back afterwards.
    const TShowRows shown(FShortcuts, StoredIn(groupId));
    return FShortcuts.RecordCount() > 0;
}

std::unique_ptr<TGroupEdit> TCatalogue::EditNewGroup(qint32 parentId,
                                                     const QString& shownParentName) {
    // The top level has no row to look up or compare, so parent 0 counts as found.
    const TRowResult parent =
        parentId == 0 ? TRowResult::Done : LocateGroupAsShown(FGroups, parentId, shownParentName);
    // The constructor is protected and TCatalogue is a friend; std::make_unique is not, hence the
    // plain new. The object is returned even when the parent was not found, so the caller tests
    // Found() before opening a dialog.
    return std::unique_ptr<TGroupEdit>(
        new TGroupEdit(FGroups, FGroupSource.get(), parent, TRowEdit::Add, parentId));
}

std::unique_ptr<TGroupEdit> TCatalogue::EditGroup(qint32 id, const QString& shownName) {
    return std::unique_ptr<TGroupEdit>(new TGroupEdit(FGroups, FGroupSource.get(),
                                                      LocateGroupAsShown(FGroups, id, shownName),
                                                      TRowEdit::Change, id));
}

TRowResult TCatalogue::DeleteGroup(qint32 id, const QString& shownName) {
    return ::DeleteGroup(FGroups, id, shownName);
}

TGroupMoveResult TCatalogue::MoveGroup(qint32 moved, qint32 newParent,
                                       const QHash<qint32, qint32>& shownAfter,
                                       const TShownMove& shown) {
    return StoreGroupMove(FGroups, moved, newParent, shownAfter, shown);
}

void TCatalogue::ShortcutsOf(qint32 groupId, const TListShortcut& row, qint64 afterId,
                             TGroupColumn group) {
    // Wrapping the function in a lambda changes its type, so the call goes to the template
    // overload; passing row itself would call this same function without end. An empty function
    // still runs the scan, because the list's table has to move to the last row.
    if (row)
        ShortcutsOf(
            groupId, [&](const TListedShortcut& listed) { row(listed); }, afterId, group);
    else
        ShortcutsOf(
            groupId, [](const TListedShortcut&) {}, afterId, group);
}

void TCatalogue::Scan(qint32 groupId, qint64 afterId, TGroupColumn group, const TScan& scan) {
    // The header's templates mark an unreadable ID with NoId, rows read from the table use
    // UnaddressableId; callers compare both with one value.
    static_assert(NoId == UnaddressableId);
    // TShowRows does not fit here: after a read that succeeds the new filter has to stay, and only
    // a failed one puts the old filter back.
    const TShown before = ShownNow(FShortcuts);
    const TShown shown = ShownFor(FShortcuts, groupId);
    try {
        FShortcuts.RestoreFilter(shown.Filter, shown.Filtered);
        // The order of the columns is the order of values in ShortcutsOf: with the group read,
        // values[0] is the group and values[1] the name; without it, values[0] is the name. Change
        // both places together.
        if (group == TGroupColumn::Read)
            FShortcuts.ScanRows({GroupColumn, NameColumn, NotesColumn, PathColumn}, scan, afterId);
        else
            FShortcuts.ScanRows({NameColumn, NotesColumn, PathColumn}, scan, afterId);
    } catch (...) {
        // A second failure while putting the filter back is swallowed, so the throw below passes
        // on the error of the read itself.
        try {
            FShortcuts.RestoreFilter(before.Filter, before.Filtered);
        } catch (...) {
        }
        throw;
    }
}

// Lets the template in the header reach GroupOf, which is visible in this source file only.
qint32 TCatalogue::GroupOfText(QByteArrayView text) {
    return GroupOf(text);
}

void TCatalogue::ListGroup(qint32 groupId) {
    const TShown shown = ShownFor(FShortcuts, groupId);
    FShortcuts.RestoreFilter(shown.Filter, shown.Filtered);
}

qint32 TCatalogue::ListedGroup() const {
    const QString& filter = FShortcuts.Filter();
    // The switch is tested as well as the text, because showing the root keeps the last group's
    // text. "GroupID = 12" gives 12 while filtered and RootGroupId once the filter is off.
    if (!FShortcuts.Filtered() || !filter.startsWith(GroupFilterHead))
        return RootGroupId;
    bool ok = false;
    const qint32 id = filter.mid(GroupFilterHead.size()).toInt(&ok);
    return ok ? id : RootGroupId;
}

std::optional<TShortcutRow> TCatalogue::CurrentShortcut() const {
    // The state is tested first, so a field is asked for only when the table is not inactive. A
    // null ID is taken as standing on no row.
    if (FShortcuts.State() == TDataSetState::Inactive || FShortcuts.FieldByName(IdColumn).IsNull())
        return std::nullopt;
    return CurrentShortcutRow(FShortcuts);
}

std::optional<bool> TCatalogue::HoldsShortcuts() {
    return ::HoldsShortcuts(FShortcuts);
}

TTable& TCatalogue::Apart() {
    // A second table on the same stored data has its own filter and position, so reading through
    // it does not move the list. It is made once and kept, and opened again below if it was
    // closed.
    if (!FApart) {
        FApart = std::make_unique<TTable>();
        FApart->DatabaseName = FShortcuts.DatabaseName;
        FApart->TableName = FShortcuts.TableName;
    }
    if (!FApart->Active())
        FApart->Open();
    return *FApart;
}

void TCatalogue::EveryShortcut(const TListShortcut& listed) {
    const TListShortcut& row = OrIgnore(listed);
    TTable& apart = Apart();
    // The filter is switched off for this read only, and put back even when the callback throws.
    const TShowRows every(apart, {apart.Filter(), false});
    apart.ScanRows({GroupColumn, NameColumn, NotesColumn, PathColumn}, [&](std::optional<qint32> id,
                                                                           const QByteArrayView*
                                                                               values) {
        row({id.value_or(UnaddressableId), GroupOf(values[0]), values[1], values[2], values[3]});
    });
}

TCatalogue::TShortcutStore TCatalogue::ShortcutStore() const {
    return {FShortcuts.DatabaseName, FShortcuts.TableName};
}

void TCatalogue::EveryShortcutApart(const TShortcutStore& store, const TListShortcut& row,
                                    int blockRows) {
    // Uses no member of a catalogue, only the names in store, so it can run on another thread
    // without touching the catalogue's tables.
    TTable table;
    table.DatabaseName = store.DatabaseName;
    table.TableName = store.TableName;
    table.Open();
    const TShowRows every(table, {table.Filter(), false});
    // A table file is read a block of rows at a time, each its own statement: between them no
    // read holds the file, so the window's writes meanwhile wait for one block at most, never
    // for the whole read (they mark the index changed, and it is read again). A server's rows
    // come in one stream that keeps no writer waiting.
    const bool blocks = !TSession::Default().IsServerAlias(store.DatabaseName);
    // Thrown from the row callback to leave ScanRows early. Being a local type, it cannot be
    // confused with an error of the table or of row, which passes through to the caller.
    struct TBlockEnd {};
    // Lower than any 32-bit ID, so the first pass starts at the first row. With IDs 1 to 120000
    // and blocks of 50000, the passes end at 50000 and 100000; the third reads the last 20000 and
    // returns.
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        int read = 0;
        try {
            table.ScanRows(
                {GroupColumn, NameColumn, NotesColumn, PathColumn},
                [&](std::optional<qint32> id, const QByteArrayView* values) {
                    // The row is handed over before the block can end, and its ID is noted before
                    // the throw; the next pass starts above that ID, so no row is lost or read
                    // twice.
                    row({id.value_or(UnaddressableId), GroupOf(values[0]), values[1], values[2],
                         values[3]});
                    // rows without a whole-number ID come last, all in one block
                    if (id)
                        after = *id;
                    // A row without an ID cannot end a block, as there would be no ID to go on
                    // from. For a server read stays 0 and the scan runs through in one pass.
                    if (blocks && id && ++read >= blockRows)
                        throw TBlockEnd{};
                },
                after);
            // Reached only when the scan came to its end by itself; a full block leaves by the
            // exception and goes round again.
            return;
        } catch (const TBlockEnd&) {
        }
    }
}

TFirstShortcuts TCatalogue::FirstShortcutsIn(qint32 groupId, int limit) {
    TTable& apart = Apart();
    // the rows are walked from the first, and the read ends with this scope even when the walk
    // stops before the last row: an open read would keep other programs from writing
    const TShowRows stored(apart, StoredIn(groupId));
    TFirstShortcuts first;
    // Counts the whole group, whatever the limit: a group of 40 with a limit of 10 gives 10 rows
    // and a total of 40.
    first.Total = apart.RecordCount();
    for (apart.First(); !apart.Eof() && first.Rows.size() < limit; apart.Next())
        first.Rows.append(CurrentShortcutRow(apart));
    // Counting and walking are separate steps, and another program may add rows in between: a
    // count of 3 followed by 4 rows walked gives 4, so the total is never below the rows returned.
    first.Total = qMax(first.Total, int(first.Rows.size()));
    return first;
}

int TCatalogue::ShortcutTotal() {
    TTable& apart = Apart();
    const TShowRows every(apart, {apart.Filter(), false});
    return apart.RecordCount();
}

QVector<TShortcutRow> TCatalogue::ShortcutsById(const QVector<qint32>& ids) {
    TTable& apart = Apart();
    const TShowRows every(apart, {apart.Filter(), false});
    QVector<TShortcutRow> rows;
    // Each ID is located on its own, so an ID given twice gives its row twice. With missing rows
    // left out, the result can be shorter than ids: match rows by Id, not by position.
    for (qint32 id : ids)
        if (::LocateShortcut(apart, id) == TRowResult::Done)
            rows.append(CurrentShortcutRow(apart));
    return rows;
}

std::optional<TGroupRow> TCatalogue::StoredGroup(qint32 id) {
    // Both this table and its connection names are kept for later calls; it is separate from
    // FApart because that one is opened on the shortcuts.
    if (!FApartGroups) {
        FApartGroups = std::make_unique<TTable>();
        FApartGroups->DatabaseName = FGroups.DatabaseName;
        FApartGroups->TableName = FGroups.TableName;
    }
    if (!FApartGroups->Active())
        FApartGroups->Open();
    if (!FApartGroups->Locate(IdColumn, id))
        return std::nullopt;
    return CurrentGroupRow(*FApartGroups);
}

TLocated<TShortcutRow> TCatalogue::LocateShortcut(qint32 id) {
    return Located<TShortcutRow>(::LocateShortcut(FShortcuts, id),
                                 [&] { return CurrentShortcutRow(FShortcuts); });
}

TLocated<TShortcutRow> TCatalogue::LocateShortcut(const TShownShortcut& shown) {
    return Located<TShortcutRow>(LocateShownShortcut(FShortcuts, shown),
                                 [&] { return CurrentShortcutRow(FShortcuts); });
}

std::unique_ptr<TShortcutEdit> TCatalogue::EditNewShortcut(qint32 groupId) {
    // The group is looked up in the group table although the new row goes into the shortcuts. The
    // groupId passed on becomes the edit's FId, which Store uses as the group of the new row.
    const TRowResult group =
        LocateShownGroup(FGroups, groupId) ? TRowResult::Done : TRowResult::Gone;
    return std::unique_ptr<TShortcutEdit>(
        new TShortcutEdit(FShortcuts, FShortcutSource.get(), group, TRowEdit::Add, groupId));
}

std::unique_ptr<TShortcutEdit> TCatalogue::EditShortcut(const TShownShortcut& shown) {
    return std::unique_ptr<TShortcutEdit>(new TShortcutEdit(FShortcuts, FShortcutSource.get(),
                                                            LocateShownShortcut(FShortcuts, shown),
                                                            TRowEdit::Change, shown.Id));
}

std::unique_ptr<TShortcutEdit> TCatalogue::EditShortcut(qint32 id) {
    // The row is found by ID alone, so a change made to it since the caller last read it is not
    // noticed here.
    return std::unique_ptr<TShortcutEdit>(new TShortcutEdit(
        FShortcuts, FShortcutSource.get(), ::LocateShortcut(FShortcuts, id), TRowEdit::Change, id));
}

namespace {
void SetShortcutFields(TTable& shortcuts, const TShortcutRow& row) {
    shortcuts.FieldByName(GroupColumn).SetAsInteger(row.GroupId);
    shortcuts.FieldByName(NameColumn).SetAsString(row.Name);
    shortcuts.FieldByName(PathColumn).SetAsString(row.Path);
    shortcuts.FieldByName(NotesColumn).SetAsString(row.Notes);
}
} // namespace

TShortcutRow TCatalogue::AddShortcut(const TShortcutRow& row) {
    try {
        FShortcuts.Append();
        SetShortcutFields(FShortcuts, row);
        FShortcuts.Post();
    } catch (...) {
        // Without this the half-filled row would stay in the table and Editing() would go on
        // answering true. The quiet form keeps a second failure from replacing the error passed on
        // below.
        FShortcuts.CancelQuietly();
        throw;
    }
    // Read back from the table instead of returning row, so the caller gets the ID the new row was
    // stored under.
    return CurrentShortcutRow(FShortcuts);
}

TRowResult TCatalogue::StoreShortcut(const TShownShortcut& shown, const TShortcutRow& row) {
    const TRowResult found = LocateShownShortcut(FShortcuts, shown);
    // Leaves before Edit, so a row that is gone or changed is never put into editing. After Done
    // the table stands on the row, and that is the one Edit opens.
    if (found != TRowResult::Done)
        return found;
    try {
        FShortcuts.Edit();
        SetShortcutFields(FShortcuts, row);
        FShortcuts.Post();
    } catch (...) {
        FShortcuts.CancelQuietly();
        throw;
    }
    return TRowResult::Done;
}

TBatchResult TCatalogue::DeleteShortcuts(const QVector<TShownShortcut>& shown,
                                         const TBatchStep& step) {
    // The list's filter is left as it is, so a shortcut outside the rows the list shows is not
    // found.
    return ::DeleteShortcuts(FShortcuts, shown, step);
}

TBatchResult TCatalogue::MoveShortcuts(const QVector<TShownShortcut>& shown, qint32 groupId,
                                       const TBatchStep& step) {
    return ::MoveShortcuts(FShortcuts, shown, groupId, step);
}

TBatchResult TCatalogue::DeleteShortcuts(const QVector<qint32>& ids, const TBatchStep& step) {
    // IDs may lie in any group, so the filter goes off for the whole batch; the object lives until
    // the batch has returned or thrown, then the list's rows come back.
    const TShowRows every(FShortcuts, ShownFor(FShortcuts, RootGroupId));
    return ::DeleteShortcuts(FShortcuts, ids, step);
}

TBatchResult TCatalogue::MoveShortcuts(const QVector<qint32>& ids, qint32 groupId,
                                       const TBatchStep& step) {
    const TShowRows every(FShortcuts, ShownFor(FShortcuts, RootGroupId));
    return ::MoveShortcuts(FShortcuts, ids, groupId, step);
}

TBatchResult TCatalogue::RepointShortcuts(const QVector<qint32>& ids, const QStringList& paths,
                                          const TBatchStep& step) {
    const TShowRows every(FShortcuts, ShownFor(FShortcuts, RootGroupId));
    return ::RepointShortcuts(FShortcuts, ids, paths, step);
}

QStringList TCatalogue::AddShortcuts(const QVector<TDroppedPath>& paths, qint32 groupId,
                                     const TBatchStep& step, QVector<qint32>* added) {
    return AddDroppedShortcuts(FShortcuts, paths, groupId, step, added);
}

TShortcutFields TCatalogue::ShortcutFields() const {
    // Only these two are bound to controls. The path goes in through TShortcutEdit::Store and the
    // group comes from the edit itself.
    return {{FShortcutSource.get(), NameColumn}, {FShortcutSource.get(), NotesColumn}};
}

TGroupFields TCatalogue::GroupFields() const {
    return {{FGroupSource.get(), NameColumn}};
}

bool IsShortcutEntry(const TJournalEntry& entry) {
    // Upper and lower case count as the same, so an entry for "DOCS" is a shortcut's too.
    return entry.Table.compare(QLatin1String("Docs"), Qt::CaseInsensitive) == 0;
}

qint32 ShortcutGroupOf(const TJournalEntry& entry, const std::optional<QVariantList>& image) {
    // QVariant::toInt gives 0 for a null value or a text that is no number, the same value the
    // rows read from the table use for no group.
    return entry.Value(image, GroupColumn).toInt();
}
