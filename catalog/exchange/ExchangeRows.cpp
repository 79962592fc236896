// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/exchange/ExchangeRows.h"
#include "catalog/store/GroupForest.h"
#include "catalog/store/TableImpl.h"

using namespace TableDetail;

namespace Exchange {

QString Absolute(const QString& dbDir) {
    return QDir::cleanPath(QDir(dbDir).absolutePath());
}

std::unique_ptr<TTable> OpenTable(const QString& dbDir, const char* name) {
    auto table = std::make_unique<TTable>();
    table->DatabaseName = Absolute(dbDir);
    table->TableName = QString::fromLatin1(name);
    table->Open();
    return table;
}

namespace {
// A stored value read as the table reads it (TField::TryAsInteger): an integer, or text holding
// one; anything else names no group.
std::optional<qint32> IntegerOf(sqlite3_value* value) {
    TValue v;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        v.K = TValue::Integer;
        v.Int = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        // A real number is handed on as its text, so ReadInt decides whether it counts as an
        // integer.
        v.K = TValue::Text;
        v.Str = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)));
        break;
    default:
        v.K = TValue::Text;
        // Text and blobs are taken by their byte length, so a zero byte inside does not cut the
        // value short.
        v.Str = QString::fromUtf8(static_cast<const char*>(sqlite3_value_blob(value)),
                                  sqlite3_value_bytes(value));
        break;
    }
    qint64 n = 0;
    if (ReadInt(v, n) != TIntRead::Ok)
        return std::nullopt;
    return qint32(n);
}

// A stored value as text, as the table gives it (TField::AsString).
QString TextOf(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(qint64(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
    default:
        return QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, column)),
                                 sqlite3_column_bytes(st, column));
    }
}
} // namespace

TCatalogueGroups::TCatalogueGroups(const QString& dbDir) {
    auto table = OpenTable(dbDir, "Group.db");
    const TGroupForest forest(ReadGroupRows(*table));
    QVector<int> indexOfRow(forest.Count(), -1);
    for (int row : forest.TreeOrder()) {
        // The parent's index is looked up in indexOfRow, which works only because the tree order
        // puts a parent before its subgroups.
        const int parentRow = forest.ParentRow(row);
        Groups.append({forest.Row(row).Name,
                       parentRow == TGroupForest::TopLevel ? -1 : indexOfRow[parentRow]});
        indexOfRow[row] = int(Groups.size() - 1);
        // Such a group is still listed, but no shortcut can be matched to it by ID.
        if (forest.Row(row).ID != UnaddressableId)
            IndexOfId.insert(forest.Row(row).ID, indexOfRow[row]);
    }
    // Slot 0 holds the top's groups and slot g + 1 those of group g. With A at the top, B in A and
    // C at the top (indexes 0, 1, 2), slot 0 is {0, 2} and slot 1 is {1}.
    FChildren.resize(Groups.size() + 1);
    for (int i = 0; i < Groups.size(); ++i)
        FChildren[Groups[i].Parent + 1] << i;
}

void TCatalogueGroups::Walk(const std::function<void(int)>& opened,
                            const std::function<void(int)>& closed) const {
    // A frame is a node and the next of its subgroups to open.
    QVector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.isEmpty()) {
        auto& [node, next] = stack.last();
        if (next < FChildren[node].size()) {
            // The position is advanced before the append below, which may move the stack's storage
            // and leave node and next dangling.
            const int g = FChildren[node][next++];
            opened(g);
            stack.append({g + 1, 0});
            continue;
        }
        // Copied first, because node refers into the frame about to be removed.
        const int g = node - 1;
        stack.removeLast();
        closed(g);
    }
}

QVector<int> TCatalogueGroups::ClosingOrder() const {
    QVector<int> order(Groups.size() + 1);
    int place = 0;
    // In the example of A, B in A, and C, the nodes close as B, A, C, top, which gives {3, 1, 0,
    // 2}.
    Walk([](int) {}, [&](int g) { order[g + 1] = place++; });
    return order;
}

struct TShortcutRows::TBusy : TBusyWait {};

// FKeys keeps a pointer to the ID table inside groups, so groups must outlive this object.
TShortcutRows::TShortcutRows(const QString& dbDir, const TCatalogueGroups& groups, TOrder order)
    : FTable(OpenTable(dbDir, "Docs.db")),
      FKeys(std::make_unique<TKeys>(TKeys{&groups.IndexOfId, {}})),
      FBusy(std::make_unique<TBusy>()) {
    if (order == TOrder::NodeClosing)
        FKeys->KeyOfNode = groups.ClosingOrder();
    FFile = Absolute(dbDir) + QStringLiteral("/Docs.db");
    // the names the table knows the fields by (an unknown one throws as everywhere)
    auto column = [&](const char* name) {
        return Quote(FTable->FieldByName(QString::fromLatin1(name)).FieldName());
    };
    // The SQL function turns each GroupID into the key, so the engine can sort by an order that
    // exists only in memory.
    const std::string sql = "SELECT ferlax_node(" + column("GroupID") + ") AS k, " +
                            column("Name") + ", " + column("Path") + ", " + column("Notes") +
                            " FROM " + Quote(QStringLiteral("Docs")) + " ORDER BY " +
                            (order == TOrder::NodeClosing ? "k, " : "") + column("ID");
    Guard(FFile, [&] {
        FDb = std::make_unique<SQLite::Database>(NativeFileName(FFile), SQLite::OPEN_READONLY);
        sqlite3* db = FDb->getHandle();
        sqlite3_busy_handler(db, &TBusyWait::Handler, static_cast<TBusyWait*>(FBusy.get()));
        // Keeps views and other schema parts of the file from calling functions that are not
        // marked harmless.
        FDb->exec("PRAGMA trusted_schema = OFF");
        // the sort of many rows goes to temporary files, never into memory
        FDb->exec("PRAGMA temp_store = FILE");
        auto node = [](sqlite3_context* ctx, int, sqlite3_value** args) {
            const auto* keys = static_cast<const TKeys*>(sqlite3_user_data(ctx));
            const std::optional<qint32> id = IntegerOf(args[0]);
            // An ID that is unreadable or unknown gives -1 and so lands in slot 0, the top. With
            // the closing order {3, 1, 0, 2}, a shortcut in B gets key 0 and comes first; one
            // without a group gets 3 and comes last.
            const int group = id ? keys->IndexOfId->value(*id, -1) : -1;
            sqlite3_result_int(ctx,
                               keys->KeyOfNode.isEmpty() ? group + 1 : keys->KeyOfNode[group + 1]);
        };
        // Deterministic holds because the keys no longer change from here on. The function must be
        // registered before the statement is prepared, which looks it up by name.
        int rc = sqlite3_create_function(db, "ferlax_node", 1,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                         FKeys.get(), node, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &FStatement, nullptr);
        if (rc != SQLITE_OK)
            throw SQLite::Exception(db, rc);
    });
    // Fetches the first row, so Valid answers at once for an empty table.
    Next();
    FCount = 0;
}

TShortcutRows::~TShortcutRows() {
    // Runs before the members are destroyed, so the statement is gone when its connection closes.
    sqlite3_finalize(FStatement);
}

void TShortcutRows::Next() {
    // Counts the row being left, not the one fetched: Count is 0 at the first row and the full
    // total once Valid turns false.
    if (FValid)
        ++FCount;
    if (FProgress)
        FProgress(FCount);
    Guard(FFile, [&] {
        const int rc = sqlite3_step(FStatement);
        FValid = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw SQLite::Exception(FDb->getHandle(), rc);
    });
    // Past the end the fields keep the last row's values, so Valid must be asked before they are
    // read.
    if (!FValid)
        return;
    FKey = sqlite3_column_int(FStatement, 0);
    FName = TextOf(FStatement, 1);
    FPath = TextOf(FStatement, 2);
    FNotes = TextOf(FStatement, 3);
}

} // namespace Exchange
