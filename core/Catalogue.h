// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue as the window's commands see it: shortcuts and groups as rows of their own types,
// found by ID, listed, added, stored, deleted and moved, over the store's two tables (files or a
// server alike). No caller names a column, writes a filter or keeps a read open: which
// shortcuts the list's table shows (the group the list shows, or every shortcut) is this
// object's state, set by the read that fills the list, and every call leaves no read open.
//
// The commands are the core's rules (ShortcutRows, GroupRows, GroupMoves) bound to the tables:
// a batch is one transaction with a step a row, a row is compared with what was shown before it
// is written, and a failure of the store throws EDatabaseError with nothing stored and no row
// left in editing.

#include "catalog/store/GroupForest.h"
#include "catalog/store/RowId.h"
#include "core/GroupMoves.h"
#include "core/GroupRows.h"
#include "core/RowResult.h"
#include "core/ShortcutRows.h"
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QVector>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

class TDataSource;
class TTable;
struct TJournalEntry;

// A shortcut as stored. Id is UnaddressableId when the stored ID is no 32-bit integer; GroupId
// is 0 when the stored group cannot be read (it names no group), RootGroupId for a shortcut
// kept at the root.
struct TShortcutRow {
    qint32 Id = 0;
    qint32 GroupId = 0;
    QString Name;
    QString Path;
    QString Notes;
    friend bool operator==(const TShortcutRow&, const TShortcutRow&) = default;
};

// A group's row is catalog/GroupForest.h's TGroupRow {ID, Parent, Name}: the rows the tree and
// the export build their forest of.

// A row found by its ID: Row holds it when Result is Done.
template <class T> struct TLocated {
    TRowResult Result = TRowResult::Gone;
    T Row;
    explicit operator bool() const { return Result == TRowResult::Done; }
};

// A shortcut as a read of many rows hands it over: the texts are UTF-8 views valid during the
// call only (the list keeps them in its own arena). Id is UnaddressableId when the stored ID is
// no 32-bit integer. GroupId is the stored group when the read asks for it (0 when the stored
// value names no group), else the group read (0 for every shortcut).
struct TListedShortcut {
    qint32 Id;
    qint32 GroupId;
    QByteArrayView Name;
    QByteArrayView Notes;
    QByteArrayView Path;
};
// An empty function reads the rows and takes none (the read only moves the list's table).
using TListShortcut = std::function<void(const TListedShortcut&)>;
// A function object a read calls with each row (a TListShortcut goes through its own overload).
template <class Row>
concept CListRow = std::invocable<Row&, const TListedShortcut&> &&
    !std::same_as<std::remove_cvref_t<Row>, TListShortcut>;
// Whether a read of many rows reads each row's group (the whole catalogue's find does; the list
// of one group knows it).
enum class TGroupColumn { Skip, Read };

// The first rows of a group, and how many it holds.
struct TFirstShortcuts {
    QVector<TShortcutRow> Rows;
    int Total = 0;
};

// The row a data-aware dialog edits: a new row or a stored one, put into editing by the
// catalogue (the dialog's controls are bound to Source() by the fields of ShortcutFields or
// GroupFields) and dropped at the end of this object unless stored.
class TDialogEdit {
public:
    TDialogEdit(const TDialogEdit&) = delete;
    TDialogEdit& operator=(const TDialogEdit&) = delete;
    ~TDialogEdit() { Cancel(); }
    // Done: the row is in editing. Gone, Changed or Unaddressable: nothing is.
    TRowResult Found() const { return FFound; }
    explicit operator bool() const { return FFound == TRowResult::Done; }
    TDataSource* Source() const { return FSource; }
    // Drops the row (the dialog was cancelled); a failure of the drop is swallowed.
    void Cancel() noexcept;

protected:
    friend class TCatalogue;
    TDialogEdit(TTable& table, TDataSource* source, TRowResult found, TRowEdit edit, qint32 id);
    TTable* FTable;
    TDataSource* FSource;
    TRowResult FFound;
    TRowEdit FEdit;
    qint32 FId;         // the edited row; for a new row its group (shortcuts) or parent (groups)
    bool FOpen = false; // a row is in editing
};

class TShortcutEdit : public TDialogEdit {
public:
    // The stored path of the edited shortcut (empty for a new one), for the file-name edit.
    QString StoredPath() const;
    // Stores the row the dialog edited with this path. Gone when the edited shortcut's row was
    // deleted while the dialog was open; any other failure throws. Nothing stays in editing.
    TRowResult Store(const QString& path);
    // The stored row, after a Store that was Done.
    TShortcutRow Stored() const;

private:
    friend class TCatalogue;
    using TDialogEdit::TDialogEdit;
};

class TGroupEdit : public TDialogEdit {
public:
    // Stores the group the dialog edited (a new one under the parent given, a changed one as
    // its own row). Gone when the changed group's row was deleted while the dialog was open; any
    // other failure throws. Nothing stays in editing.
    TRowResult Store();
    // The stored row, after a Store that was Done.
    TGroupRow Stored() const;

private:
    friend class TCatalogue;
    using TDialogEdit::TDialogEdit;
};

// A field of a data-aware dialog: the source and the field a control is bound to.
struct TBoundField {
    TDataSource* Source;
    QString Field;
};
struct TShortcutFields {
    TBoundField Name, Notes;
};
struct TGroupFields {
    TBoundField Name;
};

class TCatalogue {
public:
    // Over the two tables, which the caller keeps (and closes after this object is gone); a
    // read an open table holds is ended.
    TCatalogue(TTable& groups, TTable& shortcuts);
    ~TCatalogue();
    TCatalogue(const TCatalogue&) = delete;
    TCatalogue& operator=(const TCatalogue&) = delete;

    // Throws "<table>: Field 'X' not found" when either table lacks a column of the
    // catalogue's.
    void CheckColumns() const;
    // Throws when the store does not answer (a server gone away): a cheap question asked
    // before the window empties its views for a reload.
    void CheckReachable();
    // Whether a row is in editing (a dialog is open) or a batch is under way in either table.
    bool Editing() const;
    // Stores a changed row left in editing and drops an unchanged one, in both tables (as any
    // move would), before a command that reads the files behind the tables.
    void StoreRowsInEditing();
    // The files behind the tables ("alias/table" for tables on a server).
    QString GroupsFile() const;
    QString ShortcutsFile() const;
    // The server processes of the two tables (none for table files): they name this program's
    // own changes on the catalogue's notification channel.
    QSet<int> ServerProcesses() const;
    // Of each table file: a number that changes when another connection committed a change of
    // it (TTable::DataVersion); nothing on a server, or when it cannot be told now.
    std::optional<qint64> GroupsVersion();
    std::optional<qint64> ShortcutsVersion();

    // ---- groups ----
    // Every group row in ID order.
    QVector<TGroupRow> GroupRows();
    TLocated<TGroupRow> LocateGroup(qint32 id);
    // Changed when the stored name is not the name the tree showed.
    TLocated<TGroupRow> LocateGroup(qint32 id, const QString& shownName);
    // Whether the group a node shows is still there for a command that puts something into
    // it: the root (RootGroupId) always is.
    bool GroupIsThere(qint32 id);
    // Whether any shortcut is stored in the group (a group that holds one is not deleted).
    bool GroupHoldsShortcuts(qint32 groupId);
    // A new group for the dialog, under parentId (0: the top level; a group must still hold
    // shownParentName).
    std::unique_ptr<TGroupEdit> EditNewGroup(qint32 parentId, const QString& shownParentName);
    // The group's own row for the dialog, when it still holds the name shown.
    std::unique_ptr<TGroupEdit> EditGroup(qint32 id, const QString& shownName);
    // Deletes the group's row when it still holds the name shown.
    TRowResult DeleteGroup(qint32 id, const QString& shownName);
    // Moves a group under newParent (0: the top level), in one transaction (StoreGroupMove).
    TGroupMoveResult MoveGroup(qint32 moved, qint32 newParent,
                               const QHash<qint32, qint32>& shownAfter, const TShownMove& shown);

    // ---- the shortcut list ----
    // Reads the shortcuts the node of groupId lists, in ID order: those stored in the group,
    // or every shortcut of the catalogue for the root (RootGroupId); only the rows with an ID
    // above afterId when given. The list's table then shows these rows (ListedGroup()) and
    // stands on the last of them, as a refill leaves it; a read that fails leaves it showing
    // what it showed, and throws.
    // A function object is called as the table's scan is (the list's refill of a million rows
    // pays no call more than the scan's own); an empty TListShortcut reads the rows and takes
    // none.
    template <CListRow Row>
    void ShortcutsOf(qint32 groupId, Row&& row, qint64 afterId = std::numeric_limits<qint64>::min(),
                     TGroupColumn group = TGroupColumn::Skip);
    void ShortcutsOf(qint32 groupId, const TListShortcut& row,
                     qint64 afterId = std::numeric_limits<qint64>::min(),
                     TGroupColumn group = TGroupColumn::Skip);
    // Makes the list's table show the node of groupId's shortcuts without reading a row (the
    // list is filled later).
    void ListGroup(qint32 groupId);
    // The group whose shortcuts the list's table shows; RootGroupId for every shortcut.
    qint32 ListedGroup() const;
    // The shortcut the list's table stands on (the last row the list read or the last one
    // located); none when it stands on no row.
    std::optional<TShortcutRow> CurrentShortcut() const;
    // Whether the catalogue holds any shortcut at all (HoldsShortcuts): nothing while a row is
    // in editing, a batch is open, or the table cannot be read.
    std::optional<bool> HoldsShortcuts();

    // ---- reads apart from the list (its table keeps what it shows and its current row) ----
    // Every shortcut of the catalogue with its group, in ID order.
    void EveryShortcut(const TListShortcut& row);
    // Where the shortcuts are stored, for a read on another thread: EveryShortcutApart opens its
    // own table there (its own connection to the file or the server) and reads every shortcut
    // as EveryShortcut does (a table file blockRows rows at a time, each block its own read);
    // it throws as a read does.
    struct TShortcutStore {
        QString DatabaseName, TableName;
    };
    TShortcutStore ShortcutStore() const;
    static void EveryShortcutApart(const TShortcutStore& store, const TListShortcut& row,
                                   int blockRows = 50000);
    // The first `limit` shortcuts stored in the group (RootGroupId: those kept at the root),
    // in ID order, and how many it holds.
    TFirstShortcuts FirstShortcutsIn(qint32 groupId, int limit);
    // How many shortcuts the catalogue holds, counted apart from the list's table.
    int ShortcutTotal();
    // The stored rows of these shortcuts, wherever they are stored, each with its group, in the
    // order asked; a row that is not there is left out.
    QVector<TShortcutRow> ShortcutsById(const QVector<qint32>& ids);
    // The group's row as stored now, read apart from the group table (which may hold the row
    // in editing); none when it is not there.
    std::optional<TGroupRow> StoredGroup(qint32 id);

    // ---- shortcuts: the row by ID among those the list's table shows ----
    TLocated<TShortcutRow> LocateShortcut(qint32 id);
    // Changed when the row is no longer what the list showed.
    TLocated<TShortcutRow> LocateShortcut(const TShownShortcut& shown);
    // A new shortcut in groupId for the dialog; Gone (nothing in editing) when the group is.
    std::unique_ptr<TShortcutEdit> EditNewShortcut(qint32 groupId);
    // The shortcut's row for the dialog, when it is still what the list showed.
    std::unique_ptr<TShortcutEdit> EditShortcut(const TShownShortcut& shown);
    // The row of id for the dialog (the list showed nothing to compare it with).
    std::unique_ptr<TShortcutEdit> EditShortcut(qint32 id);
    // A new shortcut with the row's group, name, path and notes (its Id is not read), stored
    // at once; returns the stored row.
    TShortcutRow AddShortcut(const TShortcutRow& row);
    // Stores the row's group, name, path and notes as the shortcut shown, when it is still
    // what was shown.
    TRowResult StoreShortcut(const TShownShortcut& shown, const TShortcutRow& row);

    // ---- shortcut batches: one transaction each, a step a row stored ----
    // The shown rows that are still what was shown, among those the list's table shows.
    TBatchResult DeleteShortcuts(const QVector<TShownShortcut>& shown, const TBatchStep& step);
    TBatchResult MoveShortcuts(const QVector<TShownShortcut>& shown, qint32 groupId,
                               const TBatchStep& step);
    // Rows by ID wherever they are stored (whatever the list shows).
    TBatchResult DeleteShortcuts(const QVector<qint32>& ids, const TBatchStep& step);
    TBatchResult MoveShortcuts(const QVector<qint32>& ids, qint32 groupId, const TBatchStep& step);
    TBatchResult RepointShortcuts(const QVector<qint32>& ids, const QStringList& paths,
                                  const TBatchStep& step);
    // A shortcut in groupId for every storable path; returns the paths refused.
    // added, when given, gets the IDs of the rows stored.
    QStringList AddShortcuts(const QVector<TDroppedPath>& paths, qint32 groupId,
                             const TBatchStep& step, QVector<qint32>* added = nullptr);

    // ---- the dialogs' bound fields ----
    TShortcutFields ShortcutFields() const;
    TGroupFields GroupFields() const;

private:
    // The table's scan of the list's rows: the ID (none when no 32-bit integer), then the
    // group's text when read, the name, the notes and the path.
    using TScan = std::function<void(std::optional<qint32> id, const QByteArrayView* values)>;
    void Scan(qint32 groupId, qint64 afterId, TGroupColumn group, const TScan& scan);
    // The group a stored text names; 0 when it names none.
    static qint32 GroupOfText(QByteArrayView text);
    static constexpr qint32 NoId = std::numeric_limits<qint32>::min(); // UnaddressableId
    TTable& FGroups;
    TTable& FShortcuts;
    std::unique_ptr<TDataSource> FGroupSource;
    std::unique_ptr<TDataSource> FShortcutSource;
    std::unique_ptr<TTable> FApart; // the reads apart from the list, opened at the first
    TTable& Apart();
    std::unique_ptr<TTable> FApartGroups; // the group rows read apart, opened at the first
};

template <CListRow Row>
void TCatalogue::ShortcutsOf(qint32 groupId, Row&& row, qint64 afterId, TGroupColumn group) {
    if (group == TGroupColumn::Read) {
        Scan(groupId, afterId, group, [&](std::optional<qint32> id, const QByteArrayView* values) {
            row(TListedShortcut{id.value_or(NoId), GroupOfText(values[0]), values[1], values[2],
                                values[3]});
        });
        return;
    }
    const qint32 readGroup = groupId == RootGroupId ? 0 : groupId;
    Scan(groupId, afterId, group, [&](std::optional<qint32> id, const QByteArrayView* values) {
        row(TListedShortcut{id.value_or(NoId), readGroup, values[0], values[1], values[2]});
    });
}

// Of an undo step's journal entries: whether the entry is a shortcut's, and the group its image
// names (0 when none).
bool IsShortcutEntry(const TJournalEntry& entry);
qint32 ShortcutGroupOf(const TJournalEntry& entry, const std::optional<QVariantList>& image);
