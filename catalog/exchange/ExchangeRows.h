// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What export reads from the tables: the groups as the window's forest (held whole; a
// catalogue has far fewer groups than shortcuts) and the shortcuts as one stream of rows in
// the order a format writes them, sorted by the engine (on disk when they are many), so that
// no more than one row is held at a time.

#include "catalog/exchange/Exchange.h"
#include <QHash>
#include <functional>
#include <memory>

class TTable;
struct sqlite3_stmt;
namespace SQLite {
class Database;
}

namespace Exchange {

// The catalogue folder as one absolute, clean path.
QString Absolute(const QString& dbDir);
// The table of this file of the catalogue folder, opened (and so checked) by the store.
std::unique_ptr<TTable> OpenTable(const QString& dbDir, const char* name);

struct TCatalogueGroups {
    explicit TCatalogueGroups(const QString& dbDir);
    // In tree order, every group after its parent.
    QVector<TGroupEntry> Groups;
    QHash<qint32, int> IndexOfId;
    // Depth first without recursion: opened(g) as a group opens (before its subgroups),
    // closed(g) as a node closes (after them; -1, the top, last of all).
    void Walk(const std::function<void(int)>& opened, const std::function<void(int)>& closed) const;
    // The place of each node (0 the top, g + 1 the group g) in the order the nodes close.
    QVector<int> ClosingOrder() const;

private:
    QVector<QVector<int>> FChildren; // of each node, as ClosingOrder numbers them
};

class TShortcutRows {
public:
    enum class TOrder {
        Table,      // the table's order (by ID); Key is the group's index + 1, 0 for none
        NodeClosing // by the place of their node in ClosingOrder, then by ID; Key is that place
    };
    TShortcutRows(const QString& dbDir, const TCatalogueGroups& groups, TOrder order);
    ~TShortcutRows();
    bool Valid() const { return FValid; }
    void Next();
    int Key() const { return FKey; }
    const QString& Name() const { return FName; }
    const QString& Path() const { return FPath; }
    const QString& Notes() const { return FNotes; }
    qint64 Count() const { return FCount; }
    // Told the count of rows read as each row comes; may throw to give up.
    void SetProgress(std::function<void(qint64)> progress) { FProgress = std::move(progress); }

private:
    struct TKeys {
        const QHash<qint32, int>* IndexOfId;
        QVector<int> KeyOfNode; // empty: the group's index + 1
    };
    QString FFile;
    std::unique_ptr<TTable> FTable; // open for its checks while the rows are read
    std::unique_ptr<SQLite::Database> FDb;
    sqlite3_stmt* FStatement = nullptr;
    std::unique_ptr<TKeys> FKeys;
    struct TBusy;
    std::unique_ptr<TBusy> FBusy;
    bool FValid = false;
    int FKey = 0;
    QString FName, FPath, FNotes;
    qint64 FCount = 0;
    std::function<void(qint64)> FProgress;
};

} // namespace Exchange
