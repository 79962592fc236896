// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogues on a PostgreSQL server: making the two tables and checking their layout.
#include "catalog/Catalog.h"
#include "catalog/DatabaseError.h"
#include "catalog/ServerConnection.h"
#include <QHash>

namespace Catalog {

// The quotes keep the mixed-case names, which PostgreSQL would otherwise fold to lower case, and
// let the reserved word Group name a table. With GENERATED ALWAYS the server draws the ID, and an
// INSERT that gives its own value is refused unless it asks to override that.
const char* const GroupServerSql =
    "CREATE TABLE \"Group\" (\"ID\" INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "\"Parent\" INTEGER, \"Name\" VARCHAR(30))";
const char* const DocsServerSql =
    "CREATE TABLE \"Docs\" (\"ID\" INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "\"GroupID\" INTEGER, \"Name\" VARCHAR(30), \"Path\" VARCHAR(4096), \"Notes\" TEXT)";
const char* const DocsServerIndexSql = "CREATE INDEX \"DocsGroupID\" ON \"Docs\" (\"GroupID\")";

// Connect and Begin stand outside the try block, so the rollback runs only for a transaction that
// was begun. Tables that already exist make the first CREATE fail.
void CreateServerTables(const QString& connInfo, const QString& label) {
    Server::TConnection c(connInfo, label);
    c.Connect();
    // One transaction: a failure leaves neither table.
    c.Begin();
    try {
        // The order matters at the end: the index can only be made once Docs exists.
        for (const char* sql : {GroupServerSql, DocsServerSql, DocsServerIndexSql})
            c.ExecPlain(sql);
        c.Commit();
    } catch (...) {
        // PostgreSQL undoes CREATE TABLE with the transaction, so even a failure at the index
        // takes both tables back.
        c.Rollback();
        throw;
    }
}

// Database errors become entries of the returned list instead of exceptions, and an empty list
// means that each check passed. Without a connection nothing else can be checked, so that message
// is returned alone.
QStringList CheckServer(const QString& connInfo, const QString& label) {
    QStringList faults;
    Server::TConnection c(connInfo, label);
    try {
        c.Connect();
    } catch (const EDatabaseError& e) {
        return {e.Message()};
    }
    struct TLayout {
        const char* Table;
        std::vector<std::pair<const char*, bool>> Fields; // name, integer
    };
    const std::vector<TLayout> layouts{
        {"Group", {{"ID", true}, {"Parent", true}, {"Name", false}}},
        {"Docs",
         {{"ID", true}, {"GroupID", true}, {"Name", false}, {"Path", false}, {"Notes", false}}}};
    for (const TLayout& layout : layouts) {
        const QString where = label + QLatin1Char('/') + QLatin1String(layout.Table);
        try {
            const std::string quoted = "\"" + std::string(layout.Table) + "\"";
            // to_regclass reads its argument as an SQL identifier, hence the added quotes. For an
            // unknown table it gives null rather than an error, so the result just has no rows.
            // System columns have numbers below 1, and dropped columns stay in pg_attribute with a
            // mark; both are filtered out.
            const Server::TResult columns =
                c.Exec("SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity, "
                       "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND "
                       "i.indisprimary AND a.attnum = ANY (i.indkey)) "
                       "FROM pg_attribute a WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 "
                       "AND NOT a.attisdropped",
                       {quoted});
            if (columns.Rows() == 0) {
                faults << QStringLiteral("%1: no table \"%2\"")
                              .arg(where, QLatin1String(layout.Table));
                continue;
            }
            // Column name to result row. Names must match in case too, and columns that the layout
            // does not list are no fault.
            QHash<QString, int> rows;
            for (int r = 0; r < columns.Rows(); ++r)
                rows.insert(columns.Text(r, 0), r);
            for (const auto& [name, integer] : layout.Fields) {
                const auto it = rows.constFind(QString::fromLatin1(name));
                if (it == rows.constEnd()) {
                    faults << QStringLiteral("%1: field %2 is missing")
                                  .arg(where, QLatin1String(name));
                    continue;
                }
                const QString type = columns.Text(*it, 1);
                const bool isInt = type == QLatin1String("integer") ||
                                   type == QLatin1String("bigint") ||
                                   type == QLatin1String("smallint");
                // format_type writes VARCHAR(30) as "character varying(30)", so the start is
                // compared and the length is not checked.
                const bool isText =
                    type.startsWith(QLatin1String("character")) || type == QLatin1String("text");
                if (integer && !isInt)
                    faults << QStringLiteral("%1: field %2 is not an integer (%3)")
                                  .arg(where, QLatin1String(name), type);
                if (!integer && !isText)
                    faults << QStringLiteral("%1: field %2 is not text (%3)")
                                  .arg(where, QLatin1String(name), type);
            }
            // attidentity is empty for an ordinary column, so an integer key filled from a
            // sequence default is reported as well. A missing ID was already reported by the field
            // loop.
            const auto id = rows.constFind(QStringLiteral("ID"));
            if (id != rows.constEnd() &&
                (columns.Text(*id, 2).isEmpty() || columns.Text(*id, 3) != QLatin1String("t")))
                faults << QStringLiteral("%1: field ID is not a primary key drawn from an "
                                         "identity column")
                              .arg(where);
            // the program refuses to open a table with either
            const Server::TResult code =
                c.Exec("SELECT 'trigger', tgname FROM pg_trigger WHERE tgrelid = to_regclass($1) "
                       "AND NOT tgisinternal UNION ALL SELECT 'rule', rulename FROM pg_rewrite "
                       "WHERE ev_class = to_regclass($1) AND rulename <> '_RETURN' ORDER BY 1 "
                       "DESC, 2",
                       {quoted});
            // Triggers are listed before rules. Internal triggers, such as those behind foreign
            // keys, and the _RETURN rule that makes up a view are left out by the query.
            for (int r = 0; r < code.Rows(); ++r)
                faults
                    << QStringLiteral("%1: %2 \"%3\"").arg(where, code.Text(r, 0), code.Text(r, 1));
        } catch (const EDatabaseError& e) {
            // A failed query costs only the rest of this table's checks; the loop goes on with the
            // next table.
            faults << e.Message();
        }
    }
    return faults;
}

} // namespace Catalog
