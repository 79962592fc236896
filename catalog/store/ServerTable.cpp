// SPDX-License-Identifier: GPL-3.0-or-later
// The table store's server engine: the rows of one table on a PostgreSQL server.
//
// Every statement names the table and its fields by quoted identifiers and binds every value;
// every write is one statement (one transaction of its own outside a batch), and it tells the
// other programs on the catalogue of the change on the notification channel, which the server
// delivers only when the change is committed: the payload names the table, the operation and the
// row's ID (ServerChanges.h); a batch tells its rows in one notification an operation, sent
// with its commit. The payload is made by the program, not by a trigger: a table with triggers
// is not opened, and a trigger would be code every login's write runs.
#include "catalog/store/ServerChanges.h"
#include "catalog/store/TableImpl.h"
#include <utility>

using namespace TableDetail;

namespace {
// Rows asked for by one PgSeek; a page shorter than this tells PgStreamNext that the rows have
// ended.
constexpr int PageRows = 1000;

std::string Number(qint64 n) {
    return std::to_string(n);
}

// Integers travel as decimal text. A value that is neither integer nor text is bound as NULL.
Server::TParam Bound(const TValue& v) {
    if (v.K == TValue::Integer)
        return Number(v.Int);
    if (v.K == TValue::Text)
        return v.Str.toStdString();
    return std::nullopt;
}
} // namespace

// Connects, refuses what cannot serve as a plain table, and returns the columns in the server's
// order. PgInteger gets one entry a column in that same order, and PgLoad later reads it by
// position.
std::vector<TTable::TImpl::TPgColumn> TTable::TImpl::PgOpen(const QString& connInfo,
                                                            const QString& sqlName) {
    Pg = std::make_unique<Server::TConnection>(connInfo, File);
    Pg->Connect();
    // to_regclass reads its argument as an identifier, so the name goes in quoted to keep its
    // case. For an unknown name it gives NULL instead of an error, which shows below as no rows.
    const std::string quoted = Quote(sqlName);
    const Server::TResult kind =
        Pg->Exec("SELECT c.relkind FROM pg_class c WHERE c.oid = to_regclass($1)", {quoted});
    if (kind.Rows() == 0) {
        // a schema of the search path the login may not use hides its tables
        const Server::TResult hidden = Pg->Exec(
            "SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relname = $1 AND NOT has_schema_privilege(n.oid, 'USAGE') AND n.nspname = "
            "ANY (string_to_array(replace(current_setting('search_path'), ' ', ''), ',')) "
            "LIMIT 1",
            {sqlName.toStdString()});
        // Without this check a missing grant on the schema would be reported as a missing table.
        if (hidden.Rows() > 0)
            throw EDatabaseError(
                QStringLiteral("%1: permission denied for schema %2").arg(File, hidden.Text(0, 0)));
        throw EDatabaseError(
            QStringLiteral("%1: no table \"%2\" on the server").arg(File, sqlName));
    }
    // r is an ordinary table and p a partitioned one; views, sequences and foreign tables are
    // refused here.
    if (kind.Text(0, 0) != QLatin1String("r") && kind.Text(0, 0) != QLatin1String("p"))
        throw EDatabaseError(
            QStringLiteral("%1: \"%2\" on the server is not a table").arg(File, sqlName));
    // The tables are data, not code, as with table files: a table that runs a trigger or a
    // rule with every insert, update or delete is not opened.
    const Server::TResult code =
        Pg->Exec("SELECT 'trigger', tgname FROM pg_trigger WHERE tgrelid = to_regclass($1) AND "
                 "NOT tgisinternal UNION ALL SELECT 'rule', rulename FROM pg_rewrite WHERE "
                 "ev_class = to_regclass($1) AND rulename <> '_RETURN' ORDER BY 1 DESC, 2 LIMIT 1",
                 {quoted});
    // The descending order puts 'trigger' before 'rule', so a table with both is refused by the
    // name of a trigger. Internal triggers, such as those behind foreign keys, are left out by the
    // query and do not count.
    if (code.Rows() > 0)
        throw EDatabaseError(QStringLiteral("%1: the table \"%2\" on the server has the %3 "
                                            "\"%4\"; a table with triggers or rules is not opened")
                                 .arg(File, sqlName, code.Text(0, 0), code.Text(0, 1)));
    const Server::TResult columns = Pg->Exec(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
        "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
        "AND a.attnum = ANY (i.indkey)), "
        "a.attidentity <> '' OR pg_get_serial_sequence($1, a.attname) IS NOT NULL "
        "FROM pg_attribute a WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 "
        "AND NOT a.attisdropped ORDER BY a.attnum",
        {quoted});
    // Takes a single number in parentheses: CHARACTER VARYING(40) gives 40, while TEXT and
    // NUMERIC(10,2) do not match and leave the size 0.
    static const QRegularExpression width(QStringLiteral("\\(\\s*([0-9]+)\\s*\\)"));
    std::vector<TPgColumn> out;
    for (int r = 0; r < columns.Rows(); ++r) {
        const QString name = columns.Text(r, 0);
        const QString type = columns.Text(r, 1).toUpper();
        const bool pk = columns.Text(r, 2) == QLatin1String("t");
        const bool generated = columns.Text(r, 3) == QLatin1String("t");
        const bool integer = type == QLatin1String("INTEGER") || type == QLatin1String("BIGINT") ||
                             type == QLatin1String("SMALLINT");
        const auto m = width.match(type);
        const int size = (!integer && m.hasMatch()) ? m.captured(1).toInt() : 0;
        // The name alone is not enough: the column must also be in the primary key, be an integer,
        // and draw its values from an identity or a sequence, since PgInsert reads back the ID the
        // server has drawn.
        const bool id = name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 && pk &&
                        integer && generated;
        out.push_back({name, size, integer, id});
        PgInteger.push_back(integer);
    }
    if (out.empty())
        throw EDatabaseError(QStringLiteral("%1: table \"%2\" has no fields").arg(File, sqlName));
    // The name is kept in two forms: bare for PgNotifyBatch, which binds it as a value, and as an
    // SQL literal for PgNotifyTail, which builds it into the statement. Doubling the quotes keeps
    // the literal whole: a'b becomes 'a''b'.
    PgChangeName = sqlName;
    QString literal = sqlName;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    PgChangeTable = "'" + literal.toStdString() + "'";
    return out;
}

// Gives the middle of a WITH statement: the caller must have opened it with a part named w that
// returns "ID", and must go on with its SELECT. Outside a batch, adding row 42 to a table named
// books sends "ferlax1 i 42 books"; when w is empty nothing is sent.
std::string TTable::TImpl::PgNotifyTail(char op) const {
    // In a batch n exists but stays empty, so the callers' SELECT, which counts n, is valid either
    // way; the change is noted in PgBatchChanges instead.
    if (InTransaction)
        return ", n AS (SELECT 1 FROM w LIMIT 0) ";
    // one row a statement writes: its payload is made on the server, where an added row's ID
    // is drawn
    return ", n AS (SELECT pg_notify('" + std::string(Server::NotifyChannel) + "', 'ferlax1 " + op +
           " ' || w.\"ID\" || ' ' || " + PgChangeTable + ") FROM w LIMIT 1) ";
}

void TTable::TImpl::PgNotifyBatch() {
    // The list is emptied before anything is sent, so a notification that fails does not leave
    // these rows to be told with the next batch.
    const std::vector<std::pair<char, qint64>> changes = std::exchange(PgBatchChanges, {});
    // Changes are grouped by operation, keeping their order within each: added 5, changed 3, added
    // 6 gives one payload for i with 5 and 6 and one for u with 3. An operation without rows sends
    // nothing.
    for (const char op : {'i', 'u', 'd'}) {
        std::vector<qint64> ids;
        for (const auto& [kind, id] : changes)
            if (kind == op)
                ids.push_back(id);
        if (!ids.empty())
            Pg->ExecWrite("SELECT pg_notify($1, $2)",
                          {std::string(Server::NotifyChannel),
                           Server::ChangePayload(op, std::move(ids), PgChangeName)});
    }
}

// Works by position: column i of the result, Owned[i] and PgInteger[i] must all mean the same
// field, so the column list of the query has to follow the order of Owned.
void TTable::TImpl::PgLoad(const Server::TResult& r, int row, std::vector<TValue>& into) const {
    into.resize(Owned.size());
    for (int i = 0; i < int(into.size()); ++i) {
        // The target may still hold an earlier row, so each branch also resets the member its kind
        // does not use.
        TValue& v = into[size_t(i)];
        if (r.IsNull(row, i)) {
            v = TValue();
        } else if (PgInteger[size_t(i)]) {
            v.K = TValue::Integer;
            v.Int = r.Int(row, i);
            v.Str.clear();
        } else {
            v.K = TValue::Text;
            v.Int = 0;
            v.Str = r.Text(row, i);
        }
    }
}

// Begins with AND, so the caller must already have a WHERE condition. The position is the number
// the filter's value will have among the parameters: 2 after an ID or a searched value, 1 in
// PgCount, where it stands alone.
std::string TTable::TImpl::PgFilterClause(bool filtered, int position) const {
    if (!filtered || FilterField < 0)
        return std::string();
    return " AND " + Quote(Owned[size_t(FilterField)]->FieldName()) + " = $" +
           std::to_string(position) + "::bigint";
}

// Tests the same condition as PgFilterClause. The two must agree, or the count of values would
// differ from the placeholders and the server would refuse the statement.
void TTable::TImpl::PgBindFilter(std::vector<Server::TParam>& params, bool filtered) const {
    if (filtered && FilterField >= 0)
        params.push_back(Number(FilterValue));
}

// Reads the row whatever the filter is.
bool TTable::TImpl::PgReadById(qint64 id) {
    const Server::TResult r = Pg->Exec(Select(" WHERE \"ID\" = $1::bigint", ""), {Number(id)});
    return PgTakeFirst(r);
}

// Row, HasRow and CurrentId change together. When nothing was found they are left as they were, so
// a failed search does not lose the current record.
bool TTable::TImpl::PgTakeFirst(const Server::TResult& r) {
    if (r.Rows() == 0)
        return false;
    PgLoad(r, 0, Row);
    HasRow = true;
    CurrentId = Row[size_t(IdIndex)].Int;
    return true;
}

// Finds the nearest row strictly beyond the ID, which need not exist itself: with rows 3, 7 and 9,
// from 7 it gives 9 after and 3 before. The descending order is what makes the row before the
// nearest one and not the first of the table.
bool TTable::TImpl::PgReadNeighbour(qint64 id, bool after, bool filtered) {
    std::vector<Server::TParam> params{Number(id)};
    PgBindFilter(params, filtered);
    const Server::TResult r = Pg->Exec(
        Select(std::string(after ? " WHERE \"ID\" > $1::bigint" : " WHERE \"ID\" < $1::bigint") +
                   PgFilterClause(filtered, 2),
               after ? " ORDER BY \"ID\" LIMIT 1" : " ORDER BY \"ID\" DESC LIMIT 1"),
        params);
    return PgTakeFirst(r);
}

// Reads a page of the rows after an ID and makes the first of them current. Paging by ID and not
// by offset means that rows added or deleted by others between two pages do not make it skip or
// repeat the rest.
bool TTable::TImpl::PgSeek(qint64 afterId, bool filtered) {
    StopStream();
    std::vector<Server::TParam> params{Number(afterId)};
    PgBindFilter(params, filtered);
    const Server::TResult r =
        Pg->Exec(Select(" WHERE \"ID\" > $1::bigint" + PgFilterClause(filtered, 2),
                        " ORDER BY \"ID\" LIMIT " + std::to_string(PageRows)),
                 params);
    PgPage.resize(size_t(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i)
        PgLoad(r, i, PgPage[size_t(i)]);
    if (PgPage.empty())
        return false;
    // Set only once the page has rows. PgStreamNext, called with PgNext at 0, then takes a row
    // straight from the page, so the two methods calling each other cannot loop.
    PgStreaming = true;
    PgStreamFiltered = filtered;
    PgNext = 0;
    return PgStreamNext();
}

bool TTable::TImpl::PgStreamNext() {
    if (PgNext >= PgPage.size()) {
        // A short page was the last, which saves a query: 2500 rows come as 1000, 1000 and 500,
        // and then it stops. With exactly 2000 rows a third query is needed, and it finds nothing.
        if (PgPage.size() < size_t(PageRows))
            return false;
        // The last ID and the filter flag are copied out first, because PgSeek stops the stream
        // and overwrites the page they come from.
        const qint64 last = PgPage.back()[size_t(IdIndex)].Int;
        const bool filtered = PgStreamFiltered;
        if (!PgSeek(last, filtered))
            return false;
        return true;
    }
    Row = PgPage[PgNext++];
    HasRow = true;
    CurrentId = Row[size_t(IdIndex)].Int;
    return true;
}

// Makes the matching row with the lowest ID current. The value must be equal as a whole; in an
// integer field spaces around the number are ignored, so " 12 " finds 12, while "12a" finds
// nothing without asking the server.
bool TTable::TImpl::PgLocate(const TField& field, bool integer, const QVariant& value,
                             bool filtered) {
    StopStream();
    std::vector<Server::TParam> params;
    if (integer) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return false; // no number matches what is not a number
        params.push_back(Number(n));
    } else {
        params.push_back(value.toString().toStdString());
    }
    PgBindFilter(params, filtered);
    const Server::TResult r =
        Pg->Exec(Select(" WHERE " + Quote(field.FieldName()) +
                            (integer ? " = $1::bigint" : " = $1") + PgFilterClause(filtered, 2),
                        " ORDER BY \"ID\" LIMIT 1"),
                 params);
    return PgTakeFirst(r);
}

// Stores the listed fields of Row and returns the ID the server gave the new row. Fields not
// listed are left to the defaults of the table.
qint64 TTable::TImpl::PgInsert(const std::vector<int>& written) {
    std::string names, marks;
    std::vector<Server::TParam> params;
    for (int i : written) {
        names += (names.empty() ? "" : ", ") + Quote(Owned[size_t(i)]->FieldName());
        params.push_back(Bound(Row[size_t(i)]));
        // Numbered after the value is added, so the first placeholder is $1 and each one matches
        // its value's place.
        marks += (marks.empty() ? "$" : ", $") + std::to_string(params.size());
    }
    // SQL does not allow an empty list of fields, so a row with nothing written takes the DEFAULT
    // VALUES form.
    const std::string insert =
        written.empty() ? "INSERT INTO " + Table + " DEFAULT VALUES"
                        : "INSERT INTO " + Table + " (" + names + ") VALUES (" + marks + ")";
    // The count over n is not used here but must stay: PostgreSQL does not run a SELECT in a WITH
    // part that nothing reads, and the notification would not be sent.
    const Server::TResult r =
        Pg->ExecWrite("WITH w AS (" + insert + " RETURNING \"ID\")" + PgNotifyTail('i') +
                          "SELECT w.\"ID\", (SELECT count(*) FROM n) FROM w",
                      params);
    if (r.Rows() != 1)
        throw EDatabaseError(QStringLiteral("%1: the new row was not stored").arg(File));
    // Noted only after the server has accepted the row, so a refused insert is not announced with
    // the batch.
    if (InTransaction)
        PgBatchChanges.emplace_back('i', r.Int(0, 0));
    return r.Int(0, 0);
}

// Returns the number of rows changed, 0 when no row has this ID any more. At least one field must
// be listed, since an empty SET is not valid SQL.
int TTable::TImpl::PgUpdate(const std::vector<int>& written, qint64 id) {
    std::string sets;
    std::vector<Server::TParam> params;
    for (int i : written) {
        params.push_back(Bound(Row[size_t(i)]));
        sets += (sets.empty() ? "" : ", ") + Quote(Owned[size_t(i)]->FieldName()) + " = $" +
                std::to_string(params.size());
    }
    // The ID is bound last, so its number follows the fields: with two fields written they are $1
    // and $2 and the ID is $3.
    params.push_back(Number(id));
    const Server::TResult r = Pg->ExecWrite(
        "WITH w AS (UPDATE " + Table + " SET " + sets + " WHERE \"ID\" = $" +
            std::to_string(params.size()) + "::bigint RETURNING \"ID\")" + PgNotifyTail('u') +
            "SELECT (SELECT count(*) FROM w), (SELECT count(*) FROM n)",
        params);
    // The statement answers with one row of counts even when nothing matched, so the number of
    // changed rows is read from its first column and not from the row count.
    const int updated = r.Rows() == 1 ? int(r.Int(0, 0)) : 0;
    if (InTransaction && updated > 0)
        PgBatchChanges.emplace_back('u', id);
    return updated;
}

// Deleting an ID that is already gone is not an error: w stays empty, so no notification is sent
// and nothing is noted for the batch.
void TTable::TImpl::PgDelete(qint64 id) {
    const Server::TResult r = Pg->ExecWrite(
        "WITH w AS (DELETE FROM " + Table + " WHERE \"ID\" = $1::bigint RETURNING \"ID\")" +
            PgNotifyTail('d') + "SELECT (SELECT count(*) FROM w), (SELECT count(*) FROM n)",
        {Number(id)});
    if (InTransaction && r.Rows() == 1 && r.Int(0, 0) > 0)
        PgBatchChanges.emplace_back('d', id);
}

int TTable::TImpl::PgCount(bool filtered) {
    std::vector<Server::TParam> params;
    PgBindFilter(params, filtered);
    // WHERE true is there so that the filter clause, which begins with AND, can follow it.
    const Server::TResult r = Pg->Exec(
        "SELECT count(*) FROM " + Table + " WHERE true" + PgFilterClause(filtered, 1), params);
    return int(r.Int(0, 0));
}
