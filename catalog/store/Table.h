// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A table of the catalogue with one current row, over one SQLite file per table.
//
// The folder an alias names holds one file per table: table name "Group.db" is the file
// Group.db holding the SQL table "Group". Rows are visited in ID order. A table is browsing or
// holds one row in editing (after Append or Edit); a move to another row (First, Next, Locate,
// a filter change) first stores a changed row in editing and drops an unchanged one. Every Post
// and Delete is one committed transaction, unless a batch is open (StartTransaction): then
// they are committed together by Commit, or all dropped by Rollback. Every failure throws
// EDatabaseError; a file another program keeps locked past the session's busy timeout throws
// "Каталог занят другой программой: <file>".

#include "catalog/store/DatabaseError.h"
#include "catalog/store/RowId.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class TTable;
class TDataSource;
class TJournal;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// One field of the current row.
class TField {
public:
    const QString& FieldName() const { return FName; }
    // Width in characters from the declared type (VARCHAR(n)); 0 when unlimited.
    int Size() const { return FSize; }
    bool IsNull() const;
    // Empty reads as 0 / "". A text that is not a number throws.
    qint32 AsInteger() const;
    // The value as a 32-bit integer, or nothing when it is not one (text that is no number, a
    // fraction, a number out of range); empty reads as 0, as with AsInteger.
    std::optional<qint32> TryAsInteger() const noexcept;
    QString AsString() const;
    // Only while the row is in editing; text is cut to Size() characters (code points).
    void SetAsInteger(qint32 value);
    void SetAsString(const QString& value);

private:
    friend class TTable;
    TField(TTable* table, int index, QString name, int size, bool integer)
        : FTable(table), FIndex(index), FName(std::move(name)), FSize(size), FInteger(integer) {}
    TTable* FTable;
    int FIndex;
    QString FName;
    int FSize;
    bool FInteger;
};

class TTable : public QObject {
    Q_OBJECT
public:
    explicit TTable(QObject* owner = nullptr);
    ~TTable() override;

    QString DatabaseName; // the alias
    QString TableName;    // "Group.db"

    // Opens for reading and writing, not exclusively; the file must exist and hold the table.
    void Open();
    void Close();
    bool Active() const;
    TDataSetState State() const { return FState; }
    // True when a field of the row in editing was written (or a bound control changed).
    bool Modified() const { return FModified; }

    void First();
    void Next();
    bool Eof() const { return FEof; }

    // A name the table lacks throws "Field 'X' not found".
    TField& FieldByName(const QString& name);
    TField* FindField(const QString& name);
    const TField& FieldByName(const QString& name) const;
    const TField* FindField(const QString& name) const;

    // Exact match on "ID" among the visible rows; the row becomes current when found.
    bool Locate(const QString& fieldName, const QVariant& value);

    // "GroupID = " followed by a decimal number; any other text throws (it is parsed, never
    // pasted into SQL). Either change makes the first visible row current.
    void SetFilter(const QString& filterText);
    const QString& Filter() const { return FFilterText; }
    void SetFiltered(bool on);
    bool Filtered() const { return FFiltered; }

    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Rows visible through the filter.
    int RecordCount();

    // Stores a changed row in editing, drops an unchanged one (the move rule).
    void CheckBrowseMode();
    // Drops a row left in editing by a failed command; a failure of the cancel itself is
    // swallowed, so the failure being reported stays the one the user sees.
    void CancelQuietly() noexcept;

    // A batch of rows stored as one transaction. StartTransaction takes the file's write lock at
    // once (waiting for another program as any write does), so a batch that cannot be stored
    // fails before its first row. Commit stores the whole batch; a failed commit drops it.
    // Rollback drops every row posted or deleted since StartTransaction, and a row in editing;
    // the table shows the rows as they were at the next move (First, Locate, a filter change).
    void StartTransaction();
    void Commit();
    void Rollback() noexcept;
    bool InTransaction() const;

    // Writes of a long batch, one statement each: the row is found by ID among the visible rows
    // (as Locate finds it), written, and handed to the journal as Post and Delete hand theirs,
    // without being read into the current row. Values are stored as the fields' setters store
    // them (text cut to the field's width). The current row is left as it was last read: a
    // caller moves (First, Locate) before reading it again. A row in editing is stored or
    // dropped first, as any move does.
    // The visible row of `id` gets `value` in the field; false when there is no such row.
    bool SetIntegerById(qint64 id, const QString& fieldName, qint32 value);
    // A new row with these fields' values, the other columns at their defaults; returns its ID.
    qint64 AppendValues(const QStringList& fieldNames, const QVariantList& values);
    // The visible row of `id` deleted; false when there is no such row.
    bool DeleteById(qint64 id);

    // Sets the filter and its switch without reading a row (a refill that failed puts back
    // what it came from): the rows it names show from the next move on.
    void RestoreFilter(const QString& filterText, bool filtered);

    // The visible rows in ID order read through one statement, only the named fields: `row`
    // gets the row's ID when it is a 32-bit integer and each field's value as UTF-8 text as
    // AsString shows it (an integer in decimal, NULL empty). The table ends on its last row, at
    // Eof, as a walk with Next leaves it.
    using TScanRow = std::function<void(std::optional<qint32> id, const QByteArrayView* values)>;
    // Only rows with an ID above `afterId`, when given, are read; the table then still ends on
    // its last visible row.
    void ScanRows(const QStringList& fields, const TScanRow& row,
                  qint64 afterId = std::numeric_limits<qint64>::min());

    // The file behind the table (after Open); for a table on a server, "alias/table".
    QString FileName() const;
    // A number that differs from the one the last call answered when another connection (of
    // another program, or of this one) committed a change of the table's file in between; this
    // table's own writes leave it as it is. Nothing for a table on a server or a closed one,
    // while this table holds a read or a batch open, or while another program holds the file
    // locked: it is asked again later. Never waits.
    std::optional<qint64> DataVersion();
    // The server process of a table on a server (0 for a table file, or while not connected):
    // it names this table's changes on the catalogue's notification channel.
    int ServerProcess() const;

    // Every committed write of a row is handed to the journal with the row's images before and
    // after it (nullptr: none, the default). Each such write is one transaction of its own that
    // reads the images, so that they are the rows the write replaced and stored.
    void SetJournal(TJournal* journal) { FJournal = journal; }

private:
    friend class TField;
    friend class TDataSource;
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TDataSetState FState = TDataSetState::Inactive;
    bool FEof = true;
    bool FModified = false;
    QString FFilterText;
    bool FFiltered = false;
    QVector<TField*> FFieldList;
    QVector<TDataSource*> FSources;
    TJournal* FJournal = nullptr;
    void NotifyRecordChanged();
    void NotifyUpdateData();
    void CheckActive() const;
    void CheckEditing() const;
    void PostRow();
    void CancelRow();
    void Seek(qint64 afterId);
    void OpenOnServer();
    void Opened(std::unique_ptr<TImpl> impl);
};

// A control bound to a field through a data source.
class TDataLink {
public:
    virtual ~TDataLink() = default;
    // The current row changed (or the table entered editing): show the field's value.
    virtual void RecordChanged() = 0;
    // The row is about to be posted: write the control's text into the field when changed.
    virtual void UpdateData() = 0;
};

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr) : QObject(owner) {}
    ~TDataSource() override;
    TTable* DataSet() const { return FDataSet; }
    // Binds the source to a table (or none); every link then shows the table's current row.
    void SetDataSet(TTable* table);
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    // A bound control's text was changed: the row in editing counts as modified.
    void DataChanged();

private:
    friend class TTable;
    TTable* FDataSet = nullptr;
    QVector<TDataLink*> FLinks;
};
