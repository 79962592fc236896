// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogues on a PostgreSQL server: making the two tables and checking their layout.
#include "catalog/store/Catalog.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/Session.h"
#include <QHash>

namespace Catalog {

namespace {
// Makes and checks the catalogue's two tables on a PostgreSQL server and finds out what a login
// may do with them. AccessOf asks for the privileges over an open connection and serves both
// ServerAccess and CheckServer; ReadOnly builds on ServerAccess. CheckServer turns database errors
// into lines of its list, while the other functions let them reach the caller. Table and column
// names are quoted throughout, because PostgreSQL folds unquoted names to lower case.
const char* const CatalogueTables[] = {"Group", "Docs"};

TServerAccess AccessOf(Server::TConnection& c, const QString& label) {
    TServerAccess access;
    access.Login = c.Exec("SELECT current_user").Text(0, 0);
    // Starts true and can only be turned off: one table that is absent or lacks SELECT settles it.
    access.Reads = true;
    // Kept apart until both tables are seen, since only then is it known whether the login writes
    // at all.
    QStringList writeFaults;
    auto missing = [&](const QString& privilege, const QString& what, const QString& name) {
        return QStringLiteral("%1: у учётной записи %2 нет права %3 на %4 \"%5\"")
            .arg(label, access.Login, privilege, what, name);
    };
    for (const char* table : CatalogueTables) {
        // The quotes are part of the parameter's value: to_regclass reads it as an SQL name and
        // would look for "group" without them.
        const std::string quoted = "\"" + std::string(table) + "\"";
        // a table that is not there is the layout's fault, told by the check
        const Server::TResult granted =
            c.Exec("SELECT p, has_table_privilege(t.oid, p) FROM (SELECT to_regclass($1) AS oid) "
                   "t, unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) WITH ORDINALITY "
                   "AS u(p, n) WHERE t.oid IS NOT NULL ORDER BY n",
                   {quoted});
        // to_regclass gives NULL for an unknown table instead of an error, and the query then
        // returns no rows. The login cannot read the catalogue then, but no privilege is reported
        // missing.
        if (granted.Rows() == 0)
            access.Reads = false;
        for (int r = 0; r < granted.Rows(); ++r) {
            const QString privilege = granted.Text(r, 0);
            const bool has = granted.Text(r, 1) == QLatin1String("t");
            if (privilege == QLatin1String("SELECT")) {
                access.Reads = access.Reads && has;
                if (!has)
                    access.Missing
                        << missing(privilege, QStringLiteral("таблицу"), QLatin1String(table));
            } else if (has) {
                // One write privilege on either table makes the login a writer. With INSERT on
                // Docs alone, the other five write privileges are reported as missing.
                access.Writes = true;
            } else {
                writeFaults << missing(privilege, QStringLiteral("таблицу"), QLatin1String(table));
            }
        }
        // an ID a serial default draws (nextval) needs USAGE on its sequence; an identity
        // column draws its own without any
        const Server::TResult serial = c.Exec(
            "SELECT s, has_sequence_privilege(s, 'USAGE') FROM (SELECT "
            "pg_get_serial_sequence($1, 'ID') AS s FROM pg_attribute WHERE attrelid = "
            "to_regclass($1) AND attname = 'ID' AND NOT attisdropped AND attidentity = '') q "
            "WHERE s IS NOT NULL",
            {quoted});
        // There is no row when the table is absent, when ID is an identity column or when no
        // sequence belongs to it; none of these is a missing privilege.
        if (serial.Rows() > 0 && serial.Text(0, 1) != QLatin1String("t"))
            writeFaults << missing(QStringLiteral("USAGE"), QStringLiteral("последовательность"),
                                   serial.Text(0, 0)) +
                               QStringLiteral(" (из неё берутся ID новых строк)");
    }
    // A login without write privileges is taken for a reader, so what it lacks for writing is
    // dropped. Missing SELECT lines are in the list already.
    if (access.Writes)
        access.Missing << writeFaults;
    return access;
}
} // namespace

TServerAccess ServerAccess(const QString& connInfo, const QString& label) {
    Server::TConnection c(connInfo, label);
    c.Connect();
    return AccessOf(c, label);
}

bool ReadOnly(const QString& databaseName) {
    TSession& session = TSession::Default();
    // A folder is answered here without a connection.
    if (!session.IsServerAlias(databaseName))
        return false;
    // Asks the server anew on each call, so the answer follows privileges changed meanwhile, at
    // the price of a connection. The alias also serves as the label in messages.
    return ServerAccess(session.AliasConnInfo(databaseName), databaseName).ReadOnly();
}

// GENERATED ALWAYS makes the server refuse an ordinary INSERT that names its own ID.
const char* const GroupServerSql =
    "CREATE TABLE \"Group\" (\"ID\" INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "\"Parent\" INTEGER, \"Name\" VARCHAR(30))";
const char* const DocsServerSql =
    "CREATE TABLE \"Docs\" (\"ID\" INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "\"GroupID\" INTEGER, \"Name\" VARCHAR(30), \"Path\" VARCHAR(4096), \"Notes\" TEXT)";
const char* const DocsServerIndexSql = "CREATE INDEX \"DocsGroupID\" ON \"Docs\" (\"GroupID\")";

void CreateServerTables(const QString& connInfo, const QString& label) {
    Server::TConnection c(connInfo, label);
    c.Connect();
    // One transaction: a failure leaves neither table.
    c.Begin();
    try {
        // The order matters, as the index needs Docs. There is no IF NOT EXISTS, so an existing
        // table raises an error; PostgreSQL undoes CREATE statements on rollback like other
        // changes.
        for (const char* sql : {GroupServerSql, DocsServerSql, DocsServerIndexSql})
            c.ExecPlain(sql);
        c.Commit();
    } catch (...) {
        // Undone first, then the original error goes on to the caller.
        c.Rollback();
        throw;
    }
}

QStringList CheckServer(const QString& connInfo, const QString& label, QStringList* notes) {
    QStringList faults;
    Server::TConnection c(connInfo, label);
    try {
        c.Connect();
    } catch (const EDatabaseError& e) {
        // Nothing more can be asked without a connection, so its error is the only line.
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
            const Server::TResult columns =
                c.Exec("SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity, "
                       "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND "
                       "i.indisprimary AND a.attnum = ANY (i.indkey)) "
                       "FROM pg_attribute a WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 "
                       "AND NOT a.attisdropped",
                       {quoted});
            // For an unknown table the comparison is with NULL and matches nothing. System columns
            // (attnum below 1) and the remains of dropped columns are left out by the query.
            if (columns.Rows() == 0) {
                faults << QStringLiteral("%1: no table \"%2\"")
                              .arg(where, QLatin1String(layout.Table));
                continue;
            }
            // Column name to its row in the result, through which the type, identity and key flags
            // are read below.
            QHash<QString, int> rows;
            for (int r = 0; r < columns.Rows(); ++r)
                rows.insert(columns.Text(r, 0), r);
            for (const auto& [name, integer] : layout.Fields) {
                // The case must match, unlike in the check of SQLite files: a column "id" does not
                // count as "ID".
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
                // compared and the width does not matter.
                const bool isText =
                    type.startsWith(QLatin1String("character")) || type == QLatin1String("text");
                if (integer && !isInt)
                    faults << QStringLiteral("%1: field %2 is not an integer (%3)")
                                  .arg(where, QLatin1String(name), type);
                if (!integer && !isText)
                    faults << QStringLiteral("%1: field %2 is not text (%3)")
                                  .arg(where, QLatin1String(name), type);
            }
            const auto id = rows.constFind(QStringLiteral("ID"));
            // attidentity is empty for a column that is no identity, so a serial ID is a fault
            // here. Both kinds of identity pass, and ID may be one of several columns of the
            // primary key.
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
            // Triggers come before rules because of the descending order. The query skips the
            // server's internal triggers, such as those of foreign keys, and the _RETURN rule that
            // makes a view.
            for (int r = 0; r < code.Rows(); ++r)
                faults
                    << QStringLiteral("%1: %2 \"%3\"").arg(where, code.Text(r, 0), code.Text(r, 1));
        } catch (const EDatabaseError& e) {
            // Ends the check of this table only; the lines found so far stay and the next table
            // follows.
            faults << e.Message();
        }
    }
    try {
        // Asked even when the layout has faults, over the same connection, so one run reports
        // both.
        const TServerAccess access = AccessOf(c, label);
        faults << access.Missing;
        // A reader has no lines in Missing, so this note is the only sign of its limits; a caller
        // that passes no list does not learn of them.
        if (access.ReadOnly() && notes)
            *notes << QStringLiteral("%1: учётная запись %2 может только читать каталог: у неё "
                                     "нет прав INSERT, UPDATE и DELETE на таблицы \"Group\" и "
                                     "\"Docs\"")
                          .arg(label, access.Login);
    } catch (const EDatabaseError& e) {
        faults << e.Message();
    }
    return faults;
}

} // namespace Catalog
