// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/Bin.h"
#include "catalog/history/BinExtra.h"
#include "catalog/store/GroupForest.h"
#include "catalog/store/SideFile.h"
#include "catalog/store/TableImpl.h"
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <tuple>

using namespace TableDetail;

namespace Bin {

// The rows keep their values exactly as the tables held them: the columns of BinGroup and
// BinDocs declare no type, so nothing is converted. Extra holds the values of the columns another
// tool added to the table (none: NULL), so a restored row has them again.
const char* const SchemaSql =
    "CREATE TABLE BinEntry (ID INTEGER PRIMARY KEY AUTOINCREMENT, Deleted INTEGER NOT NULL, "
    "Kind TEXT NOT NULL CHECK (Kind IN ('group', 'doc')), RowID INTEGER NOT NULL, Name, Parent, "
    "Ancestors TEXT NOT NULL DEFAULT '', Place TEXT NOT NULL DEFAULT '');\n"
    "CREATE INDEX BinEntryDeleted ON BinEntry (Deleted);\n"
    "CREATE TABLE BinGroup (Entry INTEGER NOT NULL, ID INTEGER NOT NULL, Parent, Name, Extra, "
    "PRIMARY KEY (Entry, ID)) WITHOUT ROWID;\n"
    "CREATE TABLE BinDocs (Entry INTEGER NOT NULL, ID INTEGER NOT NULL, GroupID, Name, Path, "
    "Notes, Extra, PRIMARY KEY (Entry, ID)) WITHOUT ROWID";

namespace {
const char* const Tables[] = {"BinEntry", "BinGroup", "BinDocs", nullptr};

std::unique_ptr<SideFile::TConnection> Connect(const QString& dbDir, bool create) {
    return SideFile::Open(dbDir, "Bin.db", Tables, SchemaSql, create);
}

// Runs body in one transaction on the connection; a failure rolls everything back.
template <class Body> void Transaction(SideFile::TConnection& c, Body body) {
    c.Begin();
    try {
        Guard(c.File(), body);
        c.Commit();
    } catch (...) {
        c.Rollback();
        throw;
    }
}

std::optional<qint32> AsId(const SQLite::Column& c) {
    if (c.getType() == SQLITE_INTEGER) {
        const qint64 v = c.getInt64();
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
            return qint32(v);
        return std::nullopt;
    }
    if (c.getType() == SQLITE_NULL)
        return 0;
    bool ok = false;
    const QString text = QString::fromUtf8(c.getText()).trimmed();
    const qint32 v = text.isEmpty() ? 0 : text.toInt(&ok);
    return text.isEmpty() || ok ? std::optional<qint32>(v) : std::nullopt;
}

// The group rows as the tree shows them, read inside the transaction.
TGroupForest ReadForest(SQLite::Database& db) {
    QVector<TGroupRow> rows;
    SQLite::Statement st(db, "SELECT ID, Parent, Name FROM grp.\"Group\" ORDER BY ID");
    while (st.executeStep())
        rows.append({AsId(st.getColumn(0)).value_or(UnaddressableId),
                     AsId(st.getColumn(1)).value_or(0),
                     QString::fromUtf8(st.getColumn(2).getText())});
    return TGroupForest(std::move(rows));
}

// One transaction over the bin and both tables (attached), given the group forest as the tree
// shows it.
template <class Body> void OverTables(const QString& dbDir, Body body) {
    const auto c = Connect(dbDir, true);
    c->AttachGroups();
    c->AttachDocs();
    Transaction(*c, [&] {
        SQLite::Database& db = c->Db();
        body(db, ReadForest(db));
    });
}

int RowOf(const TGroupForest& forest, qint32 id) {
    for (int i = 0; i < forest.Count(); ++i)
        if (forest.Row(i).ID == id)
            return i;
    return TGroupForest::TopLevel;
}

// The groups shown above row (row itself first when withSelf), to the top.
void Above(const TGroupForest& forest, int row, bool withSelf, QVector<qint64>& ids,
           QString& place) {
    QStringList names;
    for (int at = withSelf ? row : forest.ParentRow(row); at != TGroupForest::TopLevel;
         at = forest.ParentRow(at)) {
        ids << forest.Row(at).ID;
        names.prepend(forest.Row(at).Name);
    }
    place = names.join(QStringLiteral(" / "));
}

QString JoinIds(const QVector<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

qint64 NewEntry(SQLite::Database& db, qint64 when, bool group, qint64 rowId,
                const SQLite::Column& name, const SQLite::Column& parent,
                const QVector<qint64>& ancestors, const QString& place) {
    SQLite::Statement st(db, "INSERT INTO main.BinEntry (Deleted, Kind, RowID, Name, Parent, "
                             "Ancestors, Place) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    st.bind(1, static_cast<int64_t>(when));
    st.bind(2, group ? "group" : "doc");
    st.bind(3, static_cast<int64_t>(rowId));
    BindImageValue(st, 4, ImageValue(name));
    BindImageValue(st, 5, ImageValue(parent));
    st.bind(6, JoinIds(ancestors).toStdString());
    st.bind(7, place.toStdString());
    st.exec();
    return db.getLastInsertRowid();
}

// Moves the shortcuts of the statement's rows (ID, GroupID, Name, Path, Notes, *) into entry.
void MoveDocs(SQLite::Database& db, SQLite::Statement& rows, qint64 entry) {
    SQLite::Statement keep(db, "INSERT INTO main.BinDocs (Entry, ID, GroupID, Name, Path, Notes, "
                               "Extra) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    SQLite::Statement del(db, "DELETE FROM docs.Docs WHERE ID = ?1");
    // read first, then written: no row of the table changes under the statement reading it
    std::vector<std::pair<TRowImage, QByteArray>> read;
    while (rows.executeStep())
        read.emplace_back(ImageOf(rows, 5), PackExtra(rows, 5));
    rows.reset();
    for (const auto& [image, extra] : read) {
        keep.reset();
        keep.bind(1, static_cast<int64_t>(entry));
        for (int i = 0; i < 5; ++i)
            BindImageValue(keep, i + 2, image[i]);
        BindExtra(keep, 7, extra);
        keep.exec();
        del.reset();
        BindImageValue(del, 1, image[0]);
        del.exec();
    }
}

int Count(SQLite::Database& db, const char* sql) {
    SQLite::Statement st(db, sql);
    return st.executeStep() ? st.getColumn(0).getInt() : 0;
}
} // namespace

QString FileName(const QString& dbDir) {
    return dbDir + QStringLiteral("/Bin.db");
}

void Make(const QString& dbDir) {
    Connect(dbDir, true);
}

TPutResult PutShortcuts(const QString& dbDir, const QVector<qint32>& ids, const QDateTime& when) {
    TPutResult result;
    OverTables(dbDir, [&](SQLite::Database& db, const TGroupForest& forest) {
        SQLite::Statement row(db, "SELECT ID, GroupID, Name, Path, Notes, * FROM docs.Docs "
                                  "WHERE ID = ?1");
        for (int i = 0; i < ids.size(); ++i) {
            row.reset();
            row.bind(1, static_cast<int64_t>(ids[i]));
            if (ids[i] == UnaddressableId || !row.executeStep()) {
                result.Gone << i;
                continue;
            }
            QVector<qint64> ancestors;
            QString place;
            const std::optional<qint32> group = AsId(row.getColumn(1));
            const int groupRow = group && *group ? RowOf(forest, *group) : TGroupForest::TopLevel;
            if (groupRow != TGroupForest::TopLevel)
                Above(forest, groupRow, true, ancestors, place);
            const qint64 entry = NewEntry(db, when.toMSecsSinceEpoch(), false, ids[i],
                                          row.getColumn(2), row.getColumn(1), ancestors, place);
            row.reset();
            row.bind(1, static_cast<int64_t>(ids[i]));
            MoveDocs(db, row, entry);
            result.Entries << entry;
        }
    });
    return result;
}

TPutResult PutGroup(const QString& dbDir, qint32 id, const QDateTime& when) {
    TPutResult result;
    OverTables(dbDir, [&](SQLite::Database& db, const TGroupForest& forest) {
        const int top = id == UnaddressableId ? TGroupForest::TopLevel : RowOf(forest, id);
        if (top == TGroupForest::TopLevel) {
            result.Gone << 0;
            return;
        }
        QVector<qint64> ancestors;
        QString place;
        Above(forest, top, false, ancestors, place);
        SQLite::Statement topRow(db, "SELECT Name, Parent FROM grp.\"Group\" WHERE ID = ?1");
        topRow.bind(1, static_cast<int64_t>(id));
        topRow.executeStep();
        const qint64 entry = NewEntry(db, when.toMSecsSinceEpoch(), true, id, topRow.getColumn(0),
                                      topRow.getColumn(1), ancestors, place);
        topRow.reset();
        // the group and everything the tree shows below it, a parent before its children
        QVector<int> subtree{top};
        for (int i = 0; i < subtree.size(); ++i)
            subtree += forest.Children(subtree[i]);
        SQLite::Statement read(db, "SELECT ID, Parent, Name, * FROM grp.\"Group\" WHERE ID = ?1");
        SQLite::Statement keep(db, "INSERT INTO main.BinGroup (Entry, ID, Parent, Name, Extra) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5)");
        SQLite::Statement del(db, "DELETE FROM grp.\"Group\" WHERE ID = ?1");
        SQLite::Statement docs(db, "SELECT ID, GroupID, Name, Path, Notes, * FROM docs.Docs "
                                   "WHERE GroupID = ?1 ORDER BY ID");
        for (int row : subtree) {
            const qint64 groupId = forest.Row(row).ID;
            read.reset();
            read.bind(1, static_cast<int64_t>(groupId));
            if (!read.executeStep())
                continue;
            keep.reset();
            keep.bind(1, static_cast<int64_t>(entry));
            for (int i = 0; i < 3; ++i)
                BindImageValue(keep, i + 2, ImageValue(read.getColumn(i)));
            BindExtra(keep, 5, PackExtra(read, 3));
            keep.exec();
            read.reset();
            del.reset();
            del.bind(1, static_cast<int64_t>(groupId));
            del.exec();
            docs.reset();
            docs.bind(1, static_cast<int64_t>(groupId));
            MoveDocs(db, docs, entry);
        }
        result.Entries << entry;
    });
    return result;
}

QVector<TEntry> List(const QString& dbDir) {
    QVector<TEntry> out;
    const auto c = Connect(dbDir, false);
    if (!c)
        return out;
    Guard(c->File(), [&] {
        SQLite::Statement st(
            c->Db(), "SELECT e.ID, e.Deleted, e.Kind, e.RowID, e.Name, e.Parent, e.Ancestors, "
                     "e.Place, (SELECT count(*) FROM BinGroup g WHERE g.Entry = e.ID), "
                     "(SELECT count(*) FROM BinDocs d WHERE d.Entry = e.ID) "
                     "FROM BinEntry e ORDER BY e.Deleted DESC, e.ID DESC");
        while (st.executeStep()) {
            TEntry e;
            e.Id = st.getColumn(0).getInt64();
            e.Deleted =
                QDateTime::fromMSecsSinceEpoch(st.getColumn(1).getInt64(), QTimeZone::utc());
            e.Group = st.getColumn(2).getString() == "group";
            e.RowId = st.getColumn(3).getInt64();
            e.Name = QString::fromUtf8(st.getColumn(4).getText());
            e.Parent = ImageValue(st.getColumn(5));
            for (const QString& part : QString::fromUtf8(st.getColumn(6).getText())
                                           .split(QLatin1Char(','), Qt::SkipEmptyParts))
                e.Ancestors << part.toLongLong();
            e.Place = QString::fromUtf8(st.getColumn(7).getText());
            e.Groups = st.getColumn(8).getInt();
            e.Docs = st.getColumn(9).getInt();
            out << e;
        }
    });
    return out;
}

namespace {
struct TStored {
    qint64 Id = 0;
    bool Group = false;
    qint64 RowId = 0;
    QString Name;
    QVector<qint64> Ancestors;
};

bool GroupExists(SQLite::Database& db, const SQLite::Column& id) {
    const std::optional<qint32> n = AsId(id);
    if (!n || *n == 0)
        return false;
    SQLite::Statement st(db, "SELECT 1 FROM grp.\"Group\" WHERE ID = ?1");
    st.bind(1, static_cast<int64_t>(*n));
    return st.executeStep();
}

// Why the entry's rows cannot go back: an ID one of them had is taken by another row. Sets
// reason to the same as a clause without the entry's name.
QString Taken(SQLite::Database& db, const TStored& e, QString& reason) {
    SQLite::Statement groups(db, "SELECT b.ID, g.Name FROM main.BinGroup b JOIN grp.\"Group\" g "
                                 "ON g.ID = b.ID WHERE b.Entry = ?1 ORDER BY b.ID LIMIT 1");
    groups.bind(1, static_cast<int64_t>(e.Id));
    if (groups.executeStep()) {
        const qint64 id = groups.getColumn(0).getInt64();
        const QString other = QString::fromUtf8(groups.getColumn(1).getText());
        reason =
            QString::fromUtf8("номер %1 занят группой «%2» другой программы").arg(id).arg(other);
        return QString::fromUtf8("Узел «%1» не восстановлен: номер %2 занят узлом «%3».")
            .arg(e.Name)
            .arg(id)
            .arg(other);
    }
    SQLite::Statement docs(db, "SELECT b.ID, d.Name FROM main.BinDocs b JOIN docs.Docs d "
                               "ON d.ID = b.ID WHERE b.Entry = ?1 ORDER BY b.ID LIMIT 1");
    docs.bind(1, static_cast<int64_t>(e.Id));
    if (!docs.executeStep())
        return QString();
    const qint64 id = docs.getColumn(0).getInt64();
    const QString other = QString::fromUtf8(docs.getColumn(1).getText());
    reason = QString::fromUtf8("номер %1 занят ярлыком «%2» другой программы").arg(id).arg(other);
    if (e.Group)
        return QString::fromUtf8("Узел «%1» не восстановлен: номер %2 его ярлыка занят ярлыком "
                                 "«%3».")
            .arg(e.Name)
            .arg(id)
            .arg(other);
    return QString::fromUtf8("Ярлык «%1» не восстановлен: номер %2 занят ярлыком «%3».")
        .arg(e.Name)
        .arg(id)
        .arg(other);
}

void DropEntry(SQLite::Database& db, qint64 entry) {
    for (const char* sql :
         {"DELETE FROM main.BinGroup WHERE Entry = ?1", "DELETE FROM main.BinDocs WHERE Entry = ?1",
          "DELETE FROM main.BinEntry WHERE ID = ?1"}) {
        SQLite::Statement st(db, sql);
        st.bind(1, static_cast<int64_t>(entry));
        st.exec();
    }
}

// Puts the entry's rows back; returns the group (or parent) the entry's own row got.
qint64 PutBack(SQLite::Database& db, const TStored& e) {
    SQLite::Statement parent(db, "SELECT Parent FROM main.BinEntry WHERE ID = ?1");
    parent.bind(1, static_cast<int64_t>(e.Id));
    parent.executeStep();
    // a row goes back where it was when that group is there, or when it stood at the top;
    // else under the nearest group above it that is still there, else at the top
    std::optional<qint64> moved;
    if (!GroupExists(db, parent.getColumn(0)) && !e.Ancestors.isEmpty()) {
        moved = 0;
        SQLite::Statement has(db, "SELECT 1 FROM grp.\"Group\" WHERE ID = ?1");
        for (qint64 id : e.Ancestors) {
            has.reset();
            has.bind(1, static_cast<int64_t>(id));
            if (has.executeStep()) {
                moved = id;
                break;
            }
        }
    }
    const qint64 place = moved ? *moved : AsId(parent.getColumn(0)).value_or(0);
    parent.reset();
    for (const char* sql : {"INSERT INTO grp.\"Group\" (ID, Parent, Name) SELECT ID, Parent, "
                            "Name FROM main.BinGroup WHERE Entry = ?1 ORDER BY ID",
                            "INSERT INTO docs.Docs (ID, GroupID, Name, Path, Notes) SELECT ID, "
                            "GroupID, Name, Path, Notes FROM main.BinDocs WHERE Entry = ?1 "
                            "ORDER BY ID"}) {
        SQLite::Statement st(db, sql);
        st.bind(1, static_cast<int64_t>(e.Id));
        st.exec();
    }
    // the columns another tool added, where the table still has them
    for (const auto& [bin, table, schema, name] :
         {std::tuple{"main.BinGroup", "grp.\"Group\"", "grp", "Group"},
          std::tuple{"main.BinDocs", "docs.Docs", "docs", "Docs"}}) {
        SQLite::Statement extra(db, std::string("SELECT ID, Extra FROM ") + bin +
                                        " WHERE Entry = ?1 AND Extra IS NOT NULL");
        extra.bind(1, static_cast<int64_t>(e.Id));
        QStringList columns;
        while (extra.executeStep()) {
            if (columns.isEmpty()) {
                SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?1, ?2)");
                info.bind(1, name);
                info.bind(2, schema);
                while (info.executeStep())
                    columns << QString::fromUtf8(info.getColumn(0).getText()).toLower();
            }
            const SQLite::Column packed = extra.getColumn(1);
            for (const auto& [column, value] : UnpackExtra(
                     QByteArray(static_cast<const char*>(packed.getBlob()), packed.getBytes()))) {
                if (!columns.contains(column.toLower()))
                    continue;
                SQLite::Statement set(db, std::string("UPDATE ") + table + " SET " + Quote(column) +
                                              " = ?1 WHERE ID = ?2");
                BindImageValue(set, 1, value);
                set.bind(2, extra.getColumn(0).getInt64());
                set.exec();
            }
        }
    }
    if (moved) {
        SQLite::Statement st(db, e.Group ? "UPDATE grp.\"Group\" SET Parent = ?1 WHERE ID = ?2"
                                         : "UPDATE docs.Docs SET GroupID = ?1 WHERE ID = ?2");
        st.bind(1, static_cast<int64_t>(*moved));
        st.bind(2, static_cast<int64_t>(e.RowId));
        st.exec();
    }
    DropEntry(db, e.Id);
    return place;
}
} // namespace

TRestoreResult Restore(const QString& dbDir, const QVector<qint64>& entries) {
    TRestoreResult result;
    const auto c = Connect(dbDir, false);
    if (!c) {
        for (qint64 id : entries) {
            result.Refused << QString::fromUtf8("Записи %1 нет в корзине.").arg(id);
            result.Reasons << QString::fromUtf8("в корзине нет записи %1").arg(id);
        }
        return result;
    }
    c->AttachGroups();
    c->AttachDocs();
    Transaction(*c, [&] {
        SQLite::Database& db = c->Db();
        QVector<TStored> stored;
        SQLite::Statement read(db, "SELECT Kind, RowID, Name, Ancestors FROM main.BinEntry "
                                   "WHERE ID = ?1");
        for (qint64 id : QSet<qint64>(entries.begin(), entries.end())) {
            read.reset();
            read.bind(1, static_cast<int64_t>(id));
            if (!read.executeStep()) {
                result.Refused << QString::fromUtf8("Записи %1 нет в корзине.").arg(id);
                result.Reasons << QString::fromUtf8("в корзине нет записи %1").arg(id);
                continue;
            }
            TStored e;
            e.Id = id;
            e.Group = read.getColumn(0).getString() == "group";
            e.RowId = read.getColumn(1).getInt64();
            e.Name = QString::fromUtf8(read.getColumn(2).getText());
            for (const QString& part : QString::fromUtf8(read.getColumn(3).getText())
                                           .split(QLatin1Char(','), Qt::SkipEmptyParts))
                e.Ancestors << part.toLongLong();
            stored << e;
        }
        // groups first, the latest deleted first: a group deleted after a group below it is
        // there when that one goes back
        std::sort(stored.begin(), stored.end(), [](const TStored& a, const TStored& b) {
            return a.Group != b.Group ? a.Group : a.Id > b.Id;
        });
        for (const TStored& e : stored) {
            QString reason;
            const QString why = Taken(db, e, reason);
            if (!why.isEmpty()) {
                result.Refused << why;
                result.Reasons << reason;
                continue;
            }
            result.Restored << TRestored{e.Id, e.RowId, e.Group, PutBack(db, e)};
        }
    });
    return result;
}

int Remove(const QString& dbDir, const QVector<qint64>& entries) {
    const auto c = Connect(dbDir, false);
    if (!c)
        return 0;
    int removed = 0;
    Transaction(*c, [&] {
        SQLite::Statement has(c->Db(), "SELECT 1 FROM main.BinEntry WHERE ID = ?1");
        for (qint64 id : QSet<qint64>(entries.begin(), entries.end())) {
            has.reset();
            has.bind(1, static_cast<int64_t>(id));
            if (!has.executeStep())
                continue;
            has.reset();
            DropEntry(c->Db(), id);
            ++removed;
        }
    });
    return removed;
}

int Empty(const QString& dbDir) {
    const auto c = Connect(dbDir, false);
    if (!c)
        return 0;
    int removed = 0;
    Transaction(*c, [&] {
        removed = Count(c->Db(), "SELECT count(*) FROM main.BinEntry");
        c->Db().exec("DELETE FROM main.BinGroup; DELETE FROM main.BinDocs; "
                     "DELETE FROM main.BinEntry");
    });
    return removed;
}

int Purge(const QString& dbDir, int days, const QDateTime& now) {
    const auto c = Connect(dbDir, false);
    if (!c)
        return 0;
    const qint64 before = now.toMSecsSinceEpoch() - qint64(std::max(days, 0)) * 86400000;
    int removed = 0;
    Transaction(*c, [&] {
        SQLite::Database& db = c->Db();
        for (const char* sql :
             {"DELETE FROM main.BinGroup WHERE Entry IN (SELECT ID FROM main.BinEntry WHERE "
              "Deleted < ?1)",
              "DELETE FROM main.BinDocs WHERE Entry IN (SELECT ID FROM main.BinEntry WHERE "
              "Deleted < ?1)",
              "DELETE FROM main.BinEntry WHERE Deleted < ?1"}) {
            SQLite::Statement st(db, sql);
            st.bind(1, static_cast<int64_t>(before));
            removed = st.exec();
        }
    });
    return removed;
}
} // namespace Bin
