// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a whole catalogue between a folder of table files and a database server.
#include "catalog/exchange/CatalogueCopy.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <sqlite3.h>

namespace Catalog {

namespace {
// Copies the group and shortcut tables from one place to another, where each place is a folder of
// SQLite files or a PostgreSQL alias. Copy refuses identical ends and picks a writer by the kind
// of target; the writer walks the list from Tables() and gets its rows through ReadRows, which
// hides the kind of source. Each writer works in one transaction, insists on empty tables, inserts
// rows with their IDs, then raises the ID sequence by what SourceHighWater finds. The order of
// Fields is shared by reading, column lists and binding, so it must stay the same throughout.
struct TTableCopy {
    const char* Table;
    std::vector<std::pair<const char*, bool>> Fields; // name, integer; ID first
};
const std::vector<TTableCopy>& Tables() {
    static const std::vector<TTableCopy> tables{
        {"Group", {{"ID", true}, {"Parent", true}, {"Name", false}}},
        {"Docs",
         {{"ID", true}, {"GroupID", true}, {"Name", false}, {"Path", false}, {"Notes", false}}}};
    return tables;
}

using TRow = std::vector<std::optional<QString>>;

// Names a place in messages: the alias wins, as it does wherever a place is told apart as server
// or folder.
QString Where(const TPlace& place) {
    return place.Alias.isEmpty() ? place.Folder : place.Alias;
}

// Visits the rows of one table of the source in ID order; an integer field that holds no
// whole number stops the copy (the other side could not store it as it is).
void ReadRows(const TPlace& from, const TTableCopy& copy,
              const std::function<void(const TRow&)>& take) {
    TTable t;
    t.DatabaseName = from.Alias.isEmpty() ? from.Folder : from.Alias;
    t.TableName = QString::fromLatin1(copy.Table) + QStringLiteral(".db");
    t.Open();
    // Fields are looked up by name once, before the loop, so row[i] follows copy.Fields[i]
    // whatever order the table stores its columns in.
    std::vector<TField*> fields;
    for (const auto& [name, integer] : copy.Fields)
        fields.push_back(&t.FieldByName(QString::fromLatin1(name)));
    TRow row(fields.size());
    for (t.First(); !t.Eof(); t.Next()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const TField& f = *fields[i];
            // NULL in an integer field is passed on as NULL; it has to be caught before the whole
            // number check below, which is meant for real values only.
            if (f.IsNull() && copy.Fields[i].second) {
                row[i].reset();
                continue;
            }
            if (copy.Fields[i].second && !f.TryAsInteger())
                throw EDatabaseError(
                    QStringLiteral("%1: row %2 of %3: %4 \"%5\" is no whole number")
                        .arg(Where(from), fields[0]->AsString(), QLatin1String(copy.Table),
                             f.FieldName(), f.AsString()));
            // Integers travel as plain decimal text, so either writer can turn them back with
            // toLongLong or send them as they are.
            row[i] = copy.Fields[i].second ? QString::number(*f.TryAsInteger()) : f.AsString();
            if (!copy.Fields[i].second && f.IsNull())
                row[i].reset();
        }
        take(row);
    }
}

// The highest ID the source ever gave (its sequence), so the copy never gives one again; none
// when the source's login may not read the sequence (the rows' highest ID then counts alone, and
// notes says so).
qint64 SourceHighWater(const TPlace& from, const char* table, QStringList& notes) {
    if (from.Alias.isEmpty()) {
        try {
            SQLite::Database db(QFile::encodeName(from.Folder + QLatin1Char('/') +
                                                  QLatin1String(table) + QStringLiteral(".db"))
                                    .toStdString(),
                                SQLite::OPEN_READONLY);
            db.setBusyTimeout(TSession::Default().BusyTimeout());
            // SQLite keeps one row per AUTOINCREMENT table here; a table without such a row gives
            // 0.
            SQLite::Statement st(db, "SELECT seq FROM sqlite_sequence WHERE name = ?1");
            st.bind(1, table);
            return st.executeStep() ? st.getColumn(0).getInt64() : 0;
        } catch (const SQLite::Exception&) {
            return 0; // no sequence table: the rows' highest ID counts
        }
    }
    Server::TConnection c(TSession::Default().AliasConnInfo(from.Alias), from.Alias);
    // The table name is passed in double quotes because pg_get_serial_sequence reads it as an
    // identifier and would fold "Group" to lower case; the column name is taken literally. The
    // CASE asks for the last value only where the login holds the right to it.
    const Server::TResult r = c.Exec(
        "SELECT s, has_sequence_privilege(s, 'SELECT, USAGE'), CASE WHEN "
        "has_sequence_privilege(s, 'SELECT, USAGE') THEN pg_sequence_last_value(s::regclass) "
        "END FROM pg_get_serial_sequence($1, 'ID') AS s WHERE s IS NOT NULL",
        {"\"" + std::string(table) + "\""});
    if (r.Rows() == 0)
        return 0;
    if (r.Text(0, 1) != QLatin1String("t")) {
        notes << QStringLiteral("%1: у учётной записи нет права читать последовательность %2: "
                                "ID новых строк таблицы \"%3\" в копии пойдут после наибольшего "
                                "ID её строк")
                     .arg(from.Alias, r.Text(0, 0), QLatin1String(table));
        return 0;
    }
    // The last value is NULL for a sequence that has never been used.
    return r.IsNull(0, 2) ? 0 : r.Int(0, 2);
}

// Creating missing tables, filling them and checking them share one transaction, so a failure at
// any step also takes back tables made here.
TCopyCounts CopyToServer(const TPlace& from, const TPlace& to) {
    Server::TConnection c(TSession::Default().AliasConnInfo(to.Alias), to.Alias);
    TCopyCounts counts;
    c.Connect();
    c.Begin();
    try {
        const Server::TResult exists = c.Exec(
            "SELECT to_regclass('\"Group\"') IS NOT NULL, to_regclass('\"Docs\"') IS NOT NULL");
        // Booleans arrive as text, "t" or "f". Both tables missing means a new catalogue; just one
        // missing is refused, since half a catalogue cannot be completed sensibly.
        const bool group = exists.Text(0, 0) == QLatin1String("t");
        const bool docs = exists.Text(0, 1) == QLatin1String("t");
        if (!group && !docs)
            for (const char* sql : {GroupServerSql, DocsServerSql, DocsServerIndexSql})
                c.ExecPlain(sql);
        else if (!group || !docs)
            throw EDatabaseError(
                QStringLiteral("%1: only one of the two tables is there").arg(to.Alias));
        for (const TTableCopy& copy : Tables()) {
            const std::string table = "\"" + std::string(copy.Table) + "\"";
            if (c.Exec("SELECT EXISTS (SELECT 1 FROM " + table + ")").Text(0, 0) ==
                QLatin1String("t"))
                throw EDatabaseError(
                    QStringLiteral(
                        "%1: table %2 holds rows; a catalogue is copied only into empty tables")
                        .arg(to.Alias, QLatin1String(copy.Table)));
            std::string names;
            for (size_t i = 0; i < copy.Fields.size(); ++i)
                names += (i ? ", \"" : "\"") + std::string(copy.Fields[i].first) + "\"";
            // COPY writes the identity column as given, as INSERT does with OVERRIDING SYSTEM
            // VALUE: the IDs are kept
            qint64 highest = 0;
            // The comparison goes through std::string because Table is a char pointer, and
            // comparing pointers would not compare the text.
            int& n = copy.Table == std::string("Group") ? counts.Groups : counts.Docs;
            c.CopyStart("COPY " + table + " (" + names + ") FROM STDIN");
            std::vector<Server::TParam> params(copy.Fields.size());
            ReadRows(from, copy, [&](const TRow& row) {
                for (size_t i = 0; i < row.size(); ++i)
                    params[i] =
                        row[i] ? std::optional<std::string>(row[i]->toStdString()) : std::nullopt;
                c.CopyRow(params);
                highest = std::max(highest, row[0]->toLongLong());
                ++n;
            });
            // The COPY has to be ended before the connection accepts another statement, so the
            // sequence is set only after this.
            c.CopyEnd();
            // The rows' own highest ID is the lower bound, which covers a source whose sequence is
            // unknown (0) or behind its rows. With rows up to 7 and a sequence at 12, setval gets
            // 12 and the next new row gets 13.
            highest = std::max(highest, SourceHighWater(from, copy.Table, counts.Notes));
            // An empty source with no known sequence gives 0, which setval would reject as below
            // the sequence's minimum.
            if (highest > 0)
                c.Exec("SELECT setval(pg_get_serial_sequence($1, 'ID'), $2::bigint)",
                       {table, std::to_string(highest)});
        }
        c.Commit();
    } catch (...) {
        c.Rollback();
        throw;
    }
    return counts;
}

TCopyCounts CopyToFolder(const TPlace& from, const TPlace& to) {
    const QString group = to.Folder + QStringLiteral("/Group.db");
    const QString docs = to.Folder + QStringLiteral("/Docs.db");
    // True only when neither file was there. The cleanup below depends on it: files that existed
    // before the call are never deleted.
    const bool made = !QFileInfo::exists(group) && !QFileInfo::exists(docs);
    if (made)
        CreateTables(to.Folder);
    TCopyCounts counts;
    try {
        SQLite::Database db(QFile::encodeName(group).toStdString(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(TSession::Default().BusyTimeout());
        // Triggers are switched off for this connection, so inserting copied rows cannot set off
        // further changes in the target.
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        db.exec("PRAGMA synchronous = FULL");
        SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS docs");
        attach.bind(1, QFile::encodeName(docs).toStdString());
        attach.exec();
        // IMMEDIATE takes the write lock at once, so no other writer can add rows between the
        // check for empty tables and the inserts.
        SQLite::Transaction tr(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const TTableCopy& copy : Tables()) {
            // Each table lives in its own file: Group in main, Docs in the attached docs.
            const std::string table =
                std::string(copy.Table == std::string("Group") ? "main" : "docs") + ".\"" +
                copy.Table + "\"";
            if (db.execAndGet("SELECT EXISTS (SELECT 1 FROM " + table + ")").getInt() != 0)
                throw EDatabaseError(
                    QStringLiteral(
                        "%1: table %2 holds rows; a catalogue is copied only into empty tables")
                        .arg(to.Folder, QLatin1String(copy.Table)));
            // For Group this builds "ID, Parent, Name" and "?, ?, ?", so parameter i + 1 belongs
            // to Fields[i].
            std::string names, marks;
            for (size_t i = 0; i < copy.Fields.size(); ++i) {
                names += (i ? ", " : "") + std::string(copy.Fields[i].first);
                marks += i ? ", ?" : "?";
            }
            SQLite::Statement insert(db, "INSERT INTO " + table + " (" + names + ") VALUES (" +
                                             marks + ")");
            int& n = copy.Table == std::string("Group") ? counts.Groups : counts.Docs;
            ReadRows(from, copy, [&](const TRow& row) {
                for (size_t i = 0; i < row.size(); ++i) {
                    // bind with an index alone binds NULL. Every parameter is bound anew for each
                    // row, because reset keeps the old bindings.
                    if (!row[i])
                        insert.bind(int(i + 1));
                    else if (copy.Fields[i].second)
                        insert.bind(int(i + 1), static_cast<int64_t>(row[i]->toLongLong()));
                    else
                        insert.bind(int(i + 1), row[i]->toStdString());
                }
                insert.exec();
                // Without the reset the next row's bind calls would fail, as SQLite refuses to
                // bind to a statement that has been run and not reset.
                insert.reset();
                ++n;
            });
            const std::string schema = copy.Table == std::string("Group") ? "main" : "docs";
            // Inserting explicit IDs has already moved seq to the highest row ID; max() lifts it
            // to the source's value and never lowers it.
            SQLite::Statement seq(
                db, "UPDATE " + schema + ".sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2");
            seq.bind(1, static_cast<int64_t>(SourceHighWater(from, copy.Table, counts.Notes)));
            seq.bind(2, copy.Table);
            seq.exec();
        }
        tr.commit();
    } catch (const SQLite::Exception& e) {
        // Unwinding has already rolled back the transaction and closed the connection here, so the
        // files can be removed.
        if (made) {
            QFile::remove(group);
            QFile::remove(docs);
        }
        throw EDatabaseError(QStringLiteral("%1: %2").arg(to.Folder, QString::fromUtf8(e.what())));
    } catch (...) {
        if (made) {
            QFile::remove(group);
            QFile::remove(docs);
        }
        throw;
    }
    return counts;
}
} // namespace

TCopyCounts Copy(const TPlace& from, const TPlace& to) {
    // Folders are compared by canonical path, so a link or ".." does not hide that both ends are
    // one folder; aliases are compared without regard to case. A folder and an alias are never
    // taken as the same.
    const bool same =
        from.Alias.isEmpty() == to.Alias.isEmpty() &&
        (from.Alias.isEmpty() ? QDir(from.Folder).canonicalPath() == QDir(to.Folder).canonicalPath()
                              : from.Alias.compare(to.Alias, Qt::CaseInsensitive) == 0);
    if (same)
        throw EDatabaseError(
            QStringLiteral("%1: a catalogue cannot be copied onto itself").arg(Where(from)));
    return to.Alias.isEmpty() ? CopyToFolder(from, to) : CopyToServer(from, to);
}

} // namespace Catalog
