// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/Catalog.h"
#include "catalog/files/NativeFiles.h"
#include "catalog/store/DatabaseError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace Catalog {

// Makes the two SQLite files of a catalogue folder, Group.db and Docs.db, and checks such a folder
// for faults. CreateTables builds both files under temporary names and then renames them into
// place. Check walks the expected layouts, opens each file and hands the open database to the two
// helpers, which add their lines to the same list. CreateTables reports a failure by throwing;
// Check turns an SQLite error into a line, so trouble in one file does not stop the check of the
// other.
const char* const GroupTableSql =
    "CREATE TABLE \"Group\" (ID INTEGER PRIMARY KEY AUTOINCREMENT, Parent INTEGER, "
    "Name VARCHAR(30))";
// The index name must stay equal to the one in Layouts(): under another name Check would report
// the catalogue's own index as an extra one.
const char* const DocsTableSql =
    "CREATE TABLE Docs (ID INTEGER PRIMARY KEY AUTOINCREMENT, GroupID INTEGER, "
    "Name VARCHAR(30), Path VARCHAR(4096), Notes TEXT);\n"
    "CREATE INDEX DocsGroupID ON Docs (GroupID)";

// QFileInfo::exists() follows a symbolic link and gives false for a dangling one, so the link
// itself is asked about as well.
bool Exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

namespace {
// What Check expects of one file. Columns are looked up by name, so their order in the table does
// not matter and a column not listed here is not reported.
struct TTableLayout {
    const char* File;
    const char* Table;
    // name, integer
    std::vector<std::pair<const char*, bool>> Fields;
    const char* Index; // the index the catalogue makes, or nil
};

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers.
const std::vector<TTableLayout>& Layouts() {
    static const std::vector<TTableLayout> layouts{
        {"Group.db", "Group", {{"ID", true}, {"Parent", true}, {"Name", false}}, nullptr},
        {"Docs.db",
         "Docs",
         {{"ID", true}, {"GroupID", true}, {"Name", false}, {"Path", false}, {"Notes", false}},
         "DocsGroupID"}};
    return layouts;
}
// Triggers, views and indexes that the catalogue does not make: the tables are data, and
// whatever another tool put beside them is named.
void CheckSchemaObjects(SQLite::Database& db, const QString& file, const TTableLayout& layout,
                        QStringList& faults) {
    SQLite::Statement objects(db, "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN "
                                  "('trigger', 'view', 'index') ORDER BY type, name");
    while (objects.executeStep()) {
        const QString type = QString::fromUtf8(objects.getColumn(0).getText());
        const QString name = QString::fromUtf8(objects.getColumn(1).getText());
        const QString on = QString::fromUtf8(objects.getColumn(2).getText());
        // SQLite makes the sqlite_autoindex_ indexes itself for UNIQUE and PRIMARY KEY
        // constraints. A layout without an index of its own, as Group's, accepts no others.
        if (type == QLatin1String("index") &&
            (name.startsWith(QLatin1String("sqlite_autoindex_")) ||
             (layout.Index && name.compare(QLatin1String(layout.Index), Qt::CaseInsensitive) == 0)))
            continue;
        if (type == QLatin1String("trigger"))
            faults << QStringLiteral("%1: trigger \"%2\" on %3").arg(file, name, on);
        else if (type == QLatin1String("view"))
            faults << QStringLiteral("%1: view \"%2\"").arg(file, name);
        else
            faults << QStringLiteral("%1: extra index \"%2\" on %3").arg(file, name, on);
    }
}

// Every value of an integer field that the program cannot read as a 32-bit integer, with its
// row; an ID of -2147483648 cannot address its row either.
void CheckIntegerValues(SQLite::Database& db, const QString& file, const TTableLayout& layout,
                        const QHash<QString, std::pair<QString, bool>>& columns,
                        QStringList& faults) {
    const QString table = QString::fromLatin1(layout.Table);
    for (const auto& [name, integer] : layout.Fields) {
        // A missing column has its line from Check already. It must not reach the query: SQLite
        // may read a double-quoted name that matches no column as a string, and then each row
        // would be reported.
        if (!integer || !columns.contains(QString::fromLatin1(name).toLower()))
            continue;
        const QString field = QStringLiteral("\"%1\"").arg(QLatin1String(name));
        // The lowest 32-bit value is UnaddressableId, so for ID the range starts one higher;
        // Parent and GroupID may hold it.
        const char* low = qstrcmp(name, "ID") == 0 ? "-2147483647" : "-2147483648";
        // A declared type does not bind the values in SQLite, so typeof() is asked row by row.
        // NULL, blank text and integers in range pass; 3000000000 or the text 'abc' is reported,
        // and quote() shows text in quotes so that it can be told from a number.
        const QString sql =
            QStringLiteral("SELECT rowid, quote(%1) FROM \"%2\" WHERE NOT (typeof(%1) = 'null' OR "
                           "(typeof(%1) = 'integer' AND %1 BETWEEN %3 AND 2147483647) OR "
                           "(typeof(%1) = 'text' AND trim(%1) = '')) ORDER BY rowid")
                .arg(field, table, QLatin1String(low));
        SQLite::Statement values(db, sql.toStdString());
        while (values.executeStep())
            faults << QStringLiteral(
                          "%1: table %2, row ID %3, field %4: %5 is not a 32-bit integer")
                          .arg(file, table)
                          .arg(values.getColumn(0).getInt64())
                          .arg(QLatin1String(name),
                               QString::fromUtf8(values.getColumn(1).getText()));
    }
}
} // namespace

void CreateTables(const QString& dir) {
    const QString group = dir + QStringLiteral("/Group.db");
    const QString docs = dir + QStringLiteral("/Docs.db");
    // Both names are tested before anything is written: one existing table is enough to refuse,
    // and the folder is then left as it was.
    for (const QString& f : {group, docs})
        if (Exists(f))
            throw EDatabaseError(QStringLiteral("%1 already exists").arg(f));
    // mkpath also succeeds for a folder that exists, so tables can be added to a folder already in
    // use.
    if (!QDir().mkpath(dir))
        throw EDatabaseError(QStringLiteral("Cannot create the folder %1").arg(dir));

    // Both tables are made under temporary names and then renamed, so a failure leaves
    // neither a half-made table nor a catalogue with one table.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    // The temporary files lie in the target folder, so the renames stay within one file system.
    // The tag is 12 hexadecimal digits, which keeps two runs from using the same names.
    const QString groupTmp = dir + QStringLiteral("/.Group.db.") + tag;
    const QString docsTmp = dir + QStringLiteral("/.Docs.db.") + tag;
    // The files to delete on failure. A final name enters the list only after its rename
    // succeeded, so a Group.db that another program put there meanwhile is not deleted.
    QStringList made;
    try {
        for (const auto& [tmp, sql] :
             {std::pair{groupTmp, GroupTableSql}, std::pair{docsTmp, DocsTableSql}}) {
            // Listed before the open, because the open may create the file and a later statement
            // still fail. Removing a file that was never made does no harm.
            made << tmp;
            SQLite::Database db(tmp.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // Set before the transaction begins, since SQLite refuses to change this setting
            // inside one.
            db.exec("PRAGMA synchronous = FULL");
            // Rolls back when it is destroyed without a commit, so the Docs table and its index
            // are stored together or not at all.
            SQLite::Transaction tr(db);
            db.exec(sql);
            tr.commit();
        }
        // QFile::rename does not overwrite: it fails when the target has appeared since the test
        // above. The databases are closed by now, each at the end of its turn of the loop.
        if (!QFile::rename(groupTmp, group))
            throw EDatabaseError(QStringLiteral("Cannot create %1").arg(group));
        made.removeAll(groupTmp);
        made << group;
        if (!QFile::rename(docsTmp, docs))
            throw EDatabaseError(QStringLiteral("Cannot create %1").arg(docs));
    } catch (const SQLite::Exception& e) {
        // If the second rename fails, the list holds Group.db under its final name and the
        // temporary Docs file, and both go.
        for (const QString& f : made)
            QFile::remove(f);
        throw EDatabaseError(QStringLiteral("%1: %2").arg(dir, QString::fromUtf8(e.what())));
    } catch (...) {
        for (const QString& f : made)
            QFile::remove(f);
        throw;
    }
}

QStringList Check(const QString& dir) {
    QStringList faults;
    for (const TTableLayout& layout : Layouts()) {
        const QString file = dir + QLatin1Char('/') + QLatin1String(layout.File);
        // Only regular files are read: a FIFO or a device as the table or as its journal would
        // block the first read for good.
        const QString what = NativeFiles::NotRegular(file);
        if (!what.isEmpty()) {
            faults << (what == QLatin1String("missing")
                           ? QStringLiteral("%1: missing").arg(file)
                           : QStringLiteral("%1: not a table file (%2)").arg(file, what));
            continue;
        }
        // Done before the open, because SQLite reads a leftover journal by itself when it first
        // reads the database.
        const QString companion = NativeFiles::CheckCompanions(file);
        if (!companion.isEmpty()) {
            faults << companion;
            continue;
        }
        try {
            // Without OPEN_CREATE, a file that vanished after the tests above gives an error
            // instead of a new empty database.
            SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READWRITE);
            sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
            SQLite::Statement integrity(db, "PRAGMA integrity_check");
            while (integrity.executeStep()) {
                const QString line = QString::fromUtf8(integrity.getColumn(0).getText());
                if (line != QLatin1String("ok"))
                    faults << QStringLiteral("%1: %2").arg(file, line);
            }
            SQLite::Statement info(db, "SELECT name, type, pk FROM pragma_table_info(?1)");
            info.bind(1, layout.Table);
            // SQLite compares column names without regard to case, hence the lower-case keys;
            // types are put in upper case for the searches below.
            QHash<QString, std::pair<QString, bool>> columns; // lower name -> type, pk
            while (info.executeStep())
                columns.insert(QString::fromUtf8(info.getColumn(0).getText()).toLower(),
                               {QString::fromUtf8(info.getColumn(1).getText()).toUpper(),
                                info.getColumn(2).getInt() != 0});
            if (columns.isEmpty()) {
                faults
                    << QStringLiteral("%1: no table \"%2\"").arg(file, QLatin1String(layout.Table));
                continue;
            }
            for (const auto& [name, integer] : layout.Fields) {
                const auto it = columns.constFind(QString::fromLatin1(name).toLower());
                if (it == columns.constEnd()) {
                    faults
                        << QStringLiteral("%1: field %2 is missing").arg(file, QLatin1String(name));
                    continue;
                }
                const QString& type = it->first;
                // The same word search SQLite uses to give a column its affinity: BIGINT counts as
                // an integer and VARCHAR(30) as text, whatever the width.
                const bool isInt = type.contains(QLatin1String("INT"));
                const bool isText = type.contains(QLatin1String("CHAR")) ||
                                    type.contains(QLatin1String("TEXT")) ||
                                    type.contains(QLatin1String("CLOB"));
                if (integer && !isInt)
                    faults << QStringLiteral("%1: field %2 is not an integer (%3)")
                                  .arg(file, QLatin1String(name), type);
                if (!integer && !isText)
                    faults << QStringLiteral("%1: field %2 is not text (%3)")
                                  .arg(file, QLatin1String(name), type);
            }
            const auto id = columns.constFind(QStringLiteral("id"));
            // Only a column declared exactly INTEGER PRIMARY KEY is the rowid itself. INT PRIMARY
            // KEY passes the integer test above but fails here.
            if (id != columns.constEnd() && (id->first != QLatin1String("INTEGER") || !id->second))
                faults << QStringLiteral("%1: field ID is not the INTEGER PRIMARY KEY").arg(file);
            // The column list does not tell about AUTOINCREMENT, so the stored CREATE TABLE text
            // is searched. Without it SQLite may give the ID of a deleted last row to a new one.
            SQLite::Statement sql(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                      "name = ?1 COLLATE NOCASE");
            sql.bind(1, layout.Table);
            if (sql.executeStep() &&
                !QString::fromUtf8(sql.getColumn(0).getText())
                     .contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                faults << QStringLiteral("%1: field ID is not AUTOINCREMENT").arg(file);
            CheckSchemaObjects(db, file, layout, faults);
            CheckIntegerValues(db, file, layout, columns, faults);
            if (QLatin1String(layout.Table) == QLatin1String("Docs")) {
                // Counts the indexes whose first column (seqno 0) is GroupID: one on (GroupID,
                // Name) will do, one on (Name, GroupID) will not.
                SQLite::Statement index(db, "SELECT count(*) FROM pragma_index_list('Docs') AS l, "
                                            "pragma_index_info(l.name) AS i WHERE i.seqno = 0 AND "
                                            "i.name = 'GroupID' COLLATE NOCASE");
                if (index.executeStep() && index.getColumn(0).getInt() == 0)
                    faults << QStringLiteral("%1: no index on GroupID").arg(file);
            }
        } catch (const SQLite::Exception& e) {
            faults << QStringLiteral("%1: %2").arg(file, QString::fromUtf8(e.what()));
        }
    }
    return faults;
}

} // namespace Catalog
