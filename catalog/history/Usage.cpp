// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/Usage.h"
#include "catalog/store/SideFile.h"
#include "catalog/store/TableImpl.h"
#include <QTimeZone>
#include <algorithm>
#include <numeric>

using namespace TableDetail;

// Times are milliseconds since 1970 (UTC); NULL is unknown.
const char* const TUsage::SchemaSql =
    "CREATE TABLE Usage (DocID INTEGER PRIMARY KEY, Added INTEGER, Opened INTEGER, "
    "Opens INTEGER NOT NULL DEFAULT 0);\n"
    "CREATE INDEX UsageOpened ON Usage (Opened) WHERE Opened IS NOT NULL";

namespace {
// The list ends with a null pointer, so no count goes along with it to SideFile::Open.
const char* const Tables[] = {"Usage", nullptr};

// Keeps NULL apart from 0: NULL gives an invalid QDateTime, which RankOrder tests for, while 0
// gives the valid time 1970-01-01 00:00 UTC.
QDateTime TimeOf(const SQLite::Column& c) {
    return c.isNull() ? QDateTime()
                      : QDateTime::fromMSecsSinceEpoch(c.getInt64(), QTimeZone::utc());
}
} // namespace

TUsage::TUsage(QString dbDir) : FDbDir(std::move(dbDir)) {}

// Defined here because the header only forward-declares SideFile::TConnection, and unique_ptr
// needs the complete type to delete it.
TUsage::~TUsage() = default;

QString TUsage::FileName(const QString& dbDir) {
    return dbDir + QStringLiteral("/Usage.db");
}

// Opens the file on first need and keeps the connection for later calls, for which create no
// longer matters. A null result is not remembered: a reader that found no file tries again next
// time, and Note can still create it. Callers passing false must check for null.
SideFile::TConnection* TUsage::Connection(bool create) {
    if (!FConnection)
        FConnection = SideFile::Open(FDbDir, "Usage.db", Tables, SchemaSql, create);
    return FConnection.get();
}

// Runs one statement for each ID in a single transaction, so a failure at any ID undoes the whole
// list. The sql must take the ID as ?1 and the time in milliseconds as ?2. An empty list returns
// before the connection is asked for, and so creates no file.
void TUsage::Note(const QVector<qint32>& ids, const QDateTime& when, const char* sql) {
    if (ids.isEmpty())
        return;
    SideFile::TConnection& c = *Connection(true);
    // the record is no part of the catalogue: noting a use is no change that needs its backup
    c.Begin(false);
    try {
        Guard(c.File(), [&] {
            SQLite::Statement st(c.Db(), sql);
            for (qint32 id : ids) {
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                st.reset();
                st.bind(1, static_cast<int64_t>(id));
                st.bind(2, static_cast<int64_t>(when.toMSecsSinceEpoch()));
                st.exec();
            }
        });
        c.Commit();
    } catch (...) {
        c.Rollback();
        throw;
    }
}

void TUsage::NoteOpened(const QVector<qint32>& ids, const QDateTime& when) {
    // A first opening inserts a row with Opens 1; later ones add 1. Opened never moves back: with
    // 2000 stored, a note for 1500 leaves 2000 but still counts. The coalesce is for rows made by
    // NoteAdded, whose Opened is NULL: SQLite's two-argument max returns NULL if either argument
    // is NULL. An ID listed twice counts twice.
    Note(ids, when,
         "INSERT INTO main.Usage (DocID, Opened, Opens) VALUES (?1, ?2, 1) ON CONFLICT (DocID) "
         "DO UPDATE SET Opened = max(coalesce(Opened, excluded.Opened), excluded.Opened), "
         "Opens = Opens + 1");
}

void TUsage::NoteAdded(const QVector<qint32>& ids, const QDateTime& when) {
    // Adding an ID again replaces its time of adding and leaves Opened and Opens as they were.
    Note(ids, when,
         "INSERT INTO main.Usage (DocID, Added) VALUES (?1, ?2) ON CONFLICT (DocID) "
         "DO UPDATE SET Added = excluded.Added");
}

QVector<qint32> TUsage::LastOpened(int n) {
    QVector<qint32> out;
    SideFile::TConnection* c = Connection(false);
    // SQLite takes a negative LIMIT as no limit, so such an n must not reach the query.
    if (!c || n <= 0)
        return out;
    Guard(c->File(), [&] {
        // IDs noted in one NoteOpened call share the same time; DocID DESC gives these ties a
        // fixed order. The WHERE term repeats the condition of the partial index UsageOpened,
        // which SQLite requires before it can use that index.
        SQLite::Statement st(c->Db(), "SELECT DocID FROM main.Usage WHERE Opened IS NOT NULL "
                                      "ORDER BY Opened DESC, DocID DESC LIMIT ?1");
        st.bind(1, n);
        while (st.executeStep())
            out << qint32(st.getColumn(0).getInt64());
    });
    return out;
}

QHash<qint32, TUsage::TRecord> TUsage::Records(const QVector<qint32>& ids) {
    QHash<qint32, TRecord> out;
    SideFile::TConnection* c = Connection(false);
    if (!c)
        return out;
    Guard(c->File(), [&] {
        SQLite::Statement st(c->Db(),
                             "SELECT Added, Opened, Opens FROM main.Usage WHERE DocID = ?1");
        for (qint32 id : ids) {
            st.reset();
            st.bind(1, static_cast<int64_t>(id));
            // DocID is the primary key, so one step finds the only possible row; an ID without one
            // gets no entry in the hash.
            if (st.executeStep())
                out.insert(id, {TimeOf(st.getColumn(0)), TimeOf(st.getColumn(1)),
                                st.getColumn(2).getInt()});
        }
    });
    return out;
}

QHash<qint32, TUsage::TRecord> TUsage::AllRecords() {
    QHash<qint32, TRecord> out;
    SideFile::TConnection* c = Connection(false);
    if (!c)
        return out;
    Guard(c->File(), [&] {
        SQLite::Statement st(c->Db(), "SELECT DocID, Added, Opened, Opens FROM main.Usage");
        while (st.executeStep())
            out.insert(
                qint32(st.getColumn(0).getInt64()),
                {TimeOf(st.getColumn(1)), TimeOf(st.getColumn(2)), st.getColumn(3).getInt()});
    });
    return out;
}

int TUsage::Forget() {
    SideFile::TConnection* c = Connection(false);
    if (!c)
        return 0;
    int forgotten = 0;
    bool bin = false;
    // Called only after Commit or Rollback, as SQLite will not detach a database that a
    // transaction is using. The flag keeps it from detaching a bin that was never attached.
    const auto detach = [&] {
        c->Detach("docs");
        if (bin)
            c->Detach("bin");
    };
    try {
        c->AttachDocs();
        // a shortcut in the recycle bin is not gone: restored, it keeps its record
        bin = c->AttachBin();
        c->Begin(false);
        Guard(c->File(), [&] {
            // Without an attached bin the name bin.BinDocs would not resolve and the statement
            // would fail to prepare, hence the second form.
            forgotten = c->Db().exec(
                bin ? "DELETE FROM main.Usage WHERE DocID NOT IN (SELECT ID FROM docs.Docs) AND "
                      "DocID NOT IN (SELECT ID FROM bin.BinDocs)"
                    : "DELETE FROM main.Usage WHERE DocID NOT IN (SELECT ID FROM docs.Docs)");
        });
        c->Commit();
    } catch (...) {
        c->Rollback();
        detach();
        throw;
    }
    detach();
    return forgotten;
}

QVector<int> TUsage::RankOrder(const QVector<qint32>& ids) {
    return RankOrder(ids, Records(ids));
}

// Sorts positions by the pair (Opens, Opened), both descending. For ids {10, 20, 30} with no
// record of 10, 2 opens of 20 and 5 of 30, the result is {2, 1, 0}. A missing record and one never
// opened share the lowest key, so they keep their given order.
QVector<int> TUsage::RankOrder(const QVector<qint32>& ids, const QHash<qint32, TRecord>& records) {
    QVector<int> order(ids.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [&](int i) {
        const auto it = records.constFind(ids[i]);
        return it == records.constEnd()
                   ? std::pair<int, qint64>(0, std::numeric_limits<qint64>::min())
                   : std::pair<int, qint64>(it->Opens, it->Opened.isValid()
                                                           ? it->Opened.toMSecsSinceEpoch()
                                                           : std::numeric_limits<qint64>::min());
    };
    // The sort must be stable: equal keys keep the order in which the matches came.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) > key(b); });
    return order;
}
