// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inner state of a table, shared by the units of the table store; not part of its API.
#include "catalog/files/NativeFiles.h"
#include "catalog/store/BusyWait.h"
#include "catalog/store/Journal.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <limits>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace TableDetail {
// One value of the current row.
struct TValue {
    enum Kind : quint8 { Null, Integer, Text } K = Null;
    qint64 Int = 0;
    QString Str;
};

// Binds a value to a statement's parameter as what it is: a number, text, or NULL.
inline void BindValue(SQLite::Statement& st, int pos, const TValue& v) {
    if (v.K == TValue::Integer)
        st.bind(pos, static_cast<int64_t>(v.Int));
    else if (v.K == TValue::Text)
        st.bind(pos, v.Str.toStdString());
    else
        st.bind(pos);
}

inline std::string Quote(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toStdString();
}

// Cuts text to at most width code points, never inside a surrogate pair.
inline QString CutToWidth(const QString& text, int width) {
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype pos = 0;
    int points = 0;
    while (pos < text.size() && points < width) {
        pos += (text.at(pos).isHighSurrogate() && pos + 1 < text.size() &&
                text.at(pos + 1).isLowSurrogate())
                   ? 2
                   : 1;
        ++points;
    }
    return text.left(pos);
}

inline const QRegularExpression& FilterPattern() {
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*([+-]?[0-9]+)\\s*$"));
    return re;
}

// A table's filter "Field = number": the field's name and the number.
struct TFilterTerm {
    QString Field;
    qint64 Value = 0;
};
// Nothing when the text is not of that form (or the number does not fit).
inline std::optional<TFilterTerm> ParseFilter(const QString& filterText) {
    const auto m = FilterPattern().match(filterText);
    bool ok = false;
    const qint64 value = m.hasMatch() ? m.captured(2).toLongLong(&ok) : 0;
    if (!ok)
        return std::nullopt;
    return TFilterTerm{m.captured(1), value};
}
inline EDatabaseError BadFilter(const QString& tableName, const QString& filterText) {
    return EDatabaseError(QStringLiteral("%1: filter \"%2\" is not of the form \"Field = number\"")
                              .arg(tableName, filterText));
}

enum class TIntRead { Ok, NotANumber, OutOfRange };

// A value read as a 32-bit integer: an integer, or text holding one (empty text reads as 0).
inline TIntRead ReadInt(const TValue& v, qint64& value) {
    value = 0;
    if (v.K == TValue::Integer) {
        value = v.Int;
    } else if (v.K == TValue::Text) {
        const QString t = v.Str.trimmed();
        if (t.isEmpty())
            return TIntRead::Ok;
        bool ok = false;
        value = t.toLongLong(&ok);
        if (!ok)
            return TIntRead::NotANumber;
    }
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return TIntRead::OutOfRange;
    return TIntRead::Ok;
}

// The message of a table file that another program kept locked past the busy timeout.
inline QString BusyMessage(const QString& file) {
    return QStringLiteral("Каталог занят другой программой: %1").arg(file);
}

// Guards a table operation: every failure of the engine leaves as EDatabaseError with the
// engine's message and the table's file; a file locked by another program says so in the
// interface's language.
template <typename F> auto Guard(const QString& file, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        if ((e.getErrorCode() & 0xff) == SQLITE_BUSY)
            throw EDatabaseError(BusyMessage(file));
        const QString msg = QString::fromUtf8(e.what());
        throw EDatabaseError(file.isEmpty() ? msg : file + QStringLiteral(": ") + msg);
    }
}

// The engine's busy handler: while another connection holds the file, waits in short steps up
// to the session's busy timeout, keeping the program alive between the steps.
struct TBusyWait {
    QDeadlineTimer Until;
    static int Handler(void* self, int count) {
        auto* wait = static_cast<TBusyWait*>(self);
        if (count == 0)
            wait->Until = TSession::Default().BusyDeadline();
        if (wait->Until.hasExpired())
            return 0;
        sqlite3_sleep(10);
        TKeepAlive::Process();
        return 1;
    }
};
inline std::string NativeFileName(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// Throws unless the table is a regular file and nothing SQLite opens beside it is a FIFO, a
// device or a folder: reading one would block the first read of the table for good.
inline void CheckTableFiles(const QString& file) {
    const QString what = NativeFiles::NotRegular(file);
    if (what == QLatin1String("missing"))
        throw EDatabaseError(QStringLiteral("%1: table file does not exist").arg(file));
    if (!what.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: not a table file (%2)").arg(file, what));
    const QString companion = NativeFiles::CheckCompanions(file);
    if (!companion.isEmpty())
        throw EDatabaseError(companion);
}

// A table that another tool left in write-ahead-log mode goes back to the rollback journal, so
// that the table file alone holds every committed row. While another connection holds the file
// open in that mode the switch cannot be made; the table then stays in it for this run.
inline void LeaveWal(SQLite::Database& db, TBusyWait* busy) {
    // No waiting here: a file another program holds stays as it is for this run.
    sqlite3_busy_handler(db.getHandle(), nullptr, nullptr);
    try {
        SQLite::Statement mode(db, "PRAGMA journal_mode");
        if (mode.executeStep() && mode.getColumn(0).getString() == "wal") {
            mode.reset();
            db.exec("PRAGMA journal_mode = DELETE");
        }
    } catch (const SQLite::Exception&) {
        // busy: stays in write-ahead-log mode
    }
    sqlite3_busy_handler(db.getHandle(), &TBusyWait::Handler, busy);
}

// Resets a statement when the scope ends, also when a step throws: a statement left active
// after a failed write would keep the connection inside its transaction, and every later
// write would then go into that transaction and never be committed.
struct TResetOnExit {
    SQLite::Statement& S;
    ~TResetOnExit() { S.tryReset(); }
};

// A column's value exactly as the file holds it.
inline QVariant ImageValue(const SQLite::Column& c) {
    switch (c.getType()) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(c.getInt64()));
    case SQLITE_FLOAT:
        return QVariant(c.getDouble());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(c.getBlob()), c.getBytes()));
    default:
        return QVariant(QString::fromUtf8(static_cast<const char*>(c.getBlob()), c.getBytes()));
    }
}

// The row a statement stands on, every column.
inline TRowImage ImageOf(const SQLite::Statement& st, int columns) {
    TRowImage image;
    image.reserve(columns);
    for (int i = 0; i < columns; ++i)
        image << ImageValue(st.getColumn(i));
    return image;
}

inline void BindImageValue(SQLite::Statement& st, int pos, const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
        st.bind(pos, static_cast<int64_t>(v.toLongLong()));
        break;
    case QMetaType::Double:
        st.bind(pos, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        st.bind(pos, bytes.constData(), int(bytes.size()));
        break;
    }
    case QMetaType::QString:
        st.bind(pos, v.toString().toStdString());
        break;
    default:
        st.bind(pos);
    }
}
} // namespace TableDetail

struct TTable::TImpl {
    TableDetail::TBusyWait Busy; // declared before Db: the connection's handler points at it
    std::unique_ptr<SQLite::Database> Db;
    // The table on a database server instead (an alias of the POSTGRESQL driver); then Db is
    // empty and every read and write goes through the Pg* members (ServerTable.cpp).
    std::unique_ptr<Server::TConnection> Pg;
    // Inside StartTransaction .. Commit/Rollback.
    bool InTransaction = false;
    // Statements by their SQL text; declared after Db so they are finalised first.
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> Cache;
    std::vector<std::unique_ptr<TField>> Owned;
    QString File;
    std::string Table; // quoted SQL name
    QString SqlName;
    std::string SelectList; // quoted fields, ID first is not required
    int IdIndex = -1;
    // How each column of a SQLite file keeps what is stored in it (its affinity), and the
    // columns that have a default value (a bit a column, the first 64).
    enum class TAffinity : quint8 { Integer, Text, Blob, Real, Numeric };
    // By SQLite's rules of column affinity, for a declared type in upper case.
    static TAffinity AffinityOf(const QString& type) {
        const auto has = [&](const char* part) { return type.contains(QLatin1String(part)); };
        if (has("INT"))
            return TAffinity::Integer;
        if (has("CHAR") || has("CLOB") || has("TEXT"))
            return TAffinity::Text;
        if (has("BLOB") || type.trimmed().isEmpty())
            return TAffinity::Blob;
        if (has("REAL") || has("FLOA") || has("DOUB"))
            return TAffinity::Real;
        return TAffinity::Numeric;
    }
    std::vector<TAffinity> Affinity;
    quint64 Defaulted = 0;
    // The row an insert of these values (by field index) stores, when that is exactly them:
    // the ID, each value as its column keeps it, NULL in every other column (none of which has
    // a default). Nothing when the stored row could differ (a value the column's affinity
    // converts, a left-out column with a default): the row is then read back instead.
    std::optional<TRowImage> InsertedImage(qint64 id, const std::vector<int>& written,
                                           const std::vector<TableDetail::TValue>& values) const {
        using TableDetail::TValue;
        if (Owned.size() > 64 || Affinity.size() != Owned.size() || IdIndex < 0)
            return std::nullopt;
        TRowImage image(qsizetype(Owned.size()));
        quint64 given = quint64(1) << IdIndex;
        for (size_t k = 0; k < written.size(); ++k) {
            const int i = written[k];
            const TValue& v = values[k];
            const TAffinity affinity = Affinity[size_t(i)];
            if ((v.K == TValue::Text && affinity != TAffinity::Text &&
                 affinity != TAffinity::Blob) ||
                (v.K == TValue::Integer && affinity != TAffinity::Integer &&
                 affinity != TAffinity::Numeric && affinity != TAffinity::Blob) ||
                (v.K == TValue::Text && !v.Str.isValidUtf16()))
                return std::nullopt;
            if (v.K == TValue::Integer)
                image[i] = QVariant(qint64(v.Int));
            else if (v.K == TValue::Text)
                image[i] = QVariant(v.Str);
            given |= quint64(1) << i;
        }
        if (Defaulted & ~given)
            return std::nullopt;
        image[IdIndex] = QVariant(qint64(id));
        return image;
    }
    std::vector<TableDetail::TValue> Row;
    // The fields written since Append or Edit: a post stores these alone, so columns another
    // tool added keep their defaults and values.
    std::vector<bool> Assigned;
    bool HasRow = false;
    qint64 CurrentId = 0;
    // The row that was current before Append, restored by Cancel.
    bool ReturnHadRow = false;
    qint64 ReturnId = 0;
    // The filter as parsed: field index (-1 none) and value.
    QString FilterFieldName;
    int FilterField = -1;
    qint64 FilterValue = 0;
    // First/Next stream through one statement; live while its last row is the current row.
    SQLite::Statement* Stream = nullptr;

    SQLite::Statement& Prepare(const std::string& sql) {
        auto it = Cache.find(sql);
        if (it == Cache.end())
            it = Cache.emplace(sql, std::make_unique<SQLite::Statement>(*Db, sql)).first;
        SQLite::Statement& st = *it->second;
        TableDetail::TResetOnExit reset{st};
        st.tryReset();
        st.clearBindings();
        return st;
    }
    // The server's stream: pages of rows in ID order, the current row the last one taken.
    std::vector<std::vector<TableDetail::TValue>> PgPage;
    size_t PgNext = 0;
    bool PgStreaming = false;
    bool PgStreamFiltered = false;

    bool StreamLive() const { return Stream || PgStreaming; }
    void StopStream() {
        if (Stream) {
            Stream->tryReset();
            Stream = nullptr;
        }
        PgStreaming = false;
        PgPage.clear();
        PgNext = 0;
    }
    bool Active() const { return Db || Pg; }

    // ---- the server engine (ServerTable.cpp) ----
    struct TPgColumn {
        QString Name;
        int Size;
        bool Integer;
        bool Id;
    };
    std::vector<bool> PgInteger; // per field: read as a number
    std::string PgChangeTable;   // the table's name in the change payloads, as an SQL literal
    QString PgChangeName;        // and as text
    // The rows a batch wrote, told to the other programs in one notification an operation as
    // the batch commits.
    std::vector<std::pair<char, qint64>> PgBatchChanges;
    // The statement's tail that tells the other programs of the change of the rows in w (their
    // "ID"s), outside a batch; inside one the rows are gathered for the commit's notification.
    std::string PgNotifyTail(char op) const;
    void PgNotifyBatch();
    std::vector<TPgColumn> PgOpen(const QString& connInfo, const QString& sqlName);
    void PgLoad(const Server::TResult& r, int row, std::vector<TableDetail::TValue>& into) const;
    // The first row of a result becomes the current row; false when there is none.
    bool PgTakeFirst(const Server::TResult& r);
    std::string PgFilterClause(bool filtered, int position) const;
    void PgBindFilter(std::vector<Server::TParam>& params, bool filtered) const;
    bool PgReadById(qint64 id);
    bool PgReadNeighbour(qint64 id, bool after, bool filtered);
    bool PgSeek(qint64 afterId, bool filtered);
    bool PgStreamNext();
    bool PgLocate(const TField& field, bool integer, const QVariant& value, bool filtered);
    qint64 PgInsert(const std::vector<int>& written);
    int PgUpdate(const std::vector<int>& written, qint64 id);
    void PgDelete(qint64 id);
    int PgCount(bool filtered);
    std::string Select(const std::string& where, const std::string& order = " ORDER BY ID") const {
        return "SELECT " + SelectList + " FROM " + Table + where + order;
    }
    // " AND field = ?9" when the rows are filtered.
    std::string FilterClause(bool filtered) const {
        if (!filtered || FilterField < 0)
            return std::string();
        return " AND " + TableDetail::Quote(Owned[size_t(FilterField)]->FieldName()) + " = ?9";
    }
    void BindFilter(SQLite::Statement& st, bool filtered) const {
        if (filtered && FilterField >= 0)
            st.bind(9, static_cast<int64_t>(FilterValue));
    }
    void Load(const SQLite::Statement& st) {
        for (int i = 0; i < int(Row.size()); ++i) {
            TableDetail::TValue& v = Row[size_t(i)];
            const SQLite::Column c = st.getColumn(i);
            switch (c.getType()) {
            case SQLITE_NULL:
                v.K = TableDetail::TValue::Null;
                v.Int = 0;
                v.Str.clear();
                break;
            case SQLITE_INTEGER:
                v.K = TableDetail::TValue::Integer;
                v.Int = c.getInt64();
                v.Str.clear();
                break;
            case SQLITE_FLOAT:
                // Never a whole number in an integer field (the field's affinity would have
                // stored one as an integer): kept as its text, which reads as no integer.
                v.K = TableDetail::TValue::Text;
                v.Int = 0;
                v.Str = QString::fromUtf8(c.getText());
                break;
            default:
                v.K = TableDetail::TValue::Text;
                v.Str = QString::fromUtf8(static_cast<const char*>(c.getBlob()), c.getBytes());
                break;
            }
        }
        HasRow = true;
        CurrentId = Row[size_t(IdIndex)].Int;
    }
    void ClearRow() {
        for (TableDetail::TValue& v : Row)
            v = TableDetail::TValue();
    }
    // Reads the row with the given ID (whatever the filter); false when it is gone.
    bool ReadById(qint64 id) {
        if (Pg)
            return PgReadById(id);
        SQLite::Statement& st = Prepare(Select(" WHERE ID = ?1", ""));
        TableDetail::TResetOnExit reset{st};
        st.bind(1, static_cast<int64_t>(id));
        const bool found = st.executeStep();
        if (found)
            Load(st);
        st.tryReset();
        return found;
    }
    // The fields' names in their order, made once (every journal entry holds them).
    QStringList Columns() const {
        if (ColumnNames.size() != qsizetype(Owned.size())) {
            ColumnNames.clear();
            for (const auto& f : Owned)
                ColumnNames << f->FieldName();
        }
        return ColumnNames;
    }
    mutable QStringList ColumnNames;
    // The stored row with the given ID, every column; none when there is no such row, or (when
    // filtered) when the table's filter hides it.
    std::optional<TRowImage> ReadImage(qint64 id, bool filtered = false) {
        SQLite::Statement& st = Prepare(BatchSql(TBatchSql::Image, 0, filtered, [&] {
            return Select(" WHERE ID = ?1" + FilterClause(filtered), "");
        }));
        TableDetail::TResetOnExit reset{st};
        st.bind(1, static_cast<int64_t>(id));
        BindFilter(st, filtered);
        if (!st.executeStep())
            return std::nullopt;
        TRowImage image = TableDetail::ImageOf(st, int(Owned.size()));
        st.tryReset();
        return image;
    }
    // The SQL of the statements a batch runs once a row, made once: by kind, the fields the
    // statement names (a bit a field) and the filter it adds.
    enum class TBatchSql : quint8 { Image, Insert, Update, Delete };
    std::unordered_map<quint64, std::string> BatchSqlCache;
    template <typename Make>
    const std::string& BatchSql(TBatchSql kind, quint64 fields, bool filtered, Make make) {
        const bool filter = filtered && FilterField >= 0;
        if (Owned.size() > 48) {
            static thread_local std::string built;
            built = make();
            return built;
        }
        const quint64 key =
            fields | quint64(kind) << 56 | (filter ? quint64(FilterField + 1) << 48 : quint64(0));
        auto it = BatchSqlCache.find(key);
        if (it == BatchSqlCache.end())
            it = BatchSqlCache.emplace(key, make()).first;
        return it->second;
    }
    // The journal's entries of an open batch, handed over by its commit.
    QVector<TJournalEntry> Batch;

    // Makes the nearest visible row after (or before) id current; false when there is none.
    bool ReadNeighbour(qint64 id, bool after, bool filtered) {
        if (Pg)
            return PgReadNeighbour(id, after, filtered);
        SQLite::Statement& st = Prepare(Select(
            std::string(after ? " WHERE ID > ?1" : " WHERE ID < ?1") + FilterClause(filtered),
            after ? " ORDER BY ID LIMIT 1" : " ORDER BY ID DESC LIMIT 1"));
        TableDetail::TResetOnExit reset{st};
        st.bind(1, static_cast<int64_t>(id));
        BindFilter(st, filtered);
        const bool found = st.executeStep();
        if (found)
            Load(st);
        st.tryReset();
        return found;
    }
};

namespace TableDetail {
// With a journal, a write outside a batch is a transaction of its own, so that the images read
// around it are the rows it replaced and stored; a failure drops it.
struct TOwnTransaction {
    SQLite::Database& Db;
    bool Open;
    TOwnTransaction(SQLite::Database& db, bool open) : Db(db), Open(open) {
        if (Open)
            Db.exec("BEGIN IMMEDIATE");
    }
    void Commit() {
        if (Open)
            Db.exec("COMMIT");
        Open = false;
    }
    ~TOwnTransaction() {
        if (Open)
            try {
                Db.exec("ROLLBACK");
            } catch (...) {
                // a failed statement may have ended the transaction already
            }
    }
};

// The entry of a write; nothing when it left the row as it was.
template <typename TImplT>
std::optional<TJournalEntry> EntryOf(const TImplT& d, qint64 id, std::optional<TRowImage> before,
                                     std::optional<TRowImage> after) {
    if (SameImage(before, after))
        return std::nullopt;
    TJournalEntry entry;
    entry.File = d.File;
    entry.Table = d.SqlName;
    entry.Columns = d.Columns();
    entry.Id = id;
    entry.Before = std::move(before);
    entry.After = std::move(after);
    return entry;
}

// Hands a committed write to the journal, or keeps it with the open batch.
template <typename TImplT>
void Hand(TImplT& d, TJournal* journal, std::optional<TJournalEntry> entry) {
    if (!journal || !entry)
        return;
    if (d.InTransaction)
        d.Batch << *entry;
    else
        journal->Record({*entry});
}
} // namespace TableDetail
