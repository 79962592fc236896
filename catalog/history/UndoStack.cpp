// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/UndoStack.h"
#include "catalog/store/TableImpl.h"
#include <QSet>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

using namespace TableDetail;

namespace {

bool IsDocs(const TJournalEntry& e) {
    return e.Table.compare(QLatin1String("Docs"), Qt::CaseInsensitive) == 0;
}

// "3 ярлыков", "21 ярлыка": a count in the genitive, as after "удаление".
QString Counted(qsizetype n, const char* one, const char* many) {
    const bool single = n % 10 == 1 && n % 100 != 11;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(single ? one : many);
}

QString NameOf(const TJournalEntry& e) {
    const QVariant name = e.Value(e.After ? e.After : e.Before, QStringLiteral("Name"));
    return name.toString();
}

// "ярлыка «Отчёт»" or "3 ярлыков" (the rows of one table).
QString Object(const QVector<const TJournalEntry*>& rows, bool docs) {
    QSet<qint64> ids;
    for (const TJournalEntry* e : rows)
        ids.insert(e->Id);
    if (ids.size() == 1)
        return QString::fromUtf8(docs ? "ярлыка «%1»" : "группы «%1»").arg(NameOf(*rows.first()));
    return docs ? Counted(ids.size(), "ярлыка", "ярлыков") : Counted(ids.size(), "группы", "групп");
}

// Why a row is not as the step expects it.
QString Conflict(const TJournalEntry& e, const std::optional<TRowImage>& now,
                 const std::optional<TRowImage>& expected) {
    const bool docs = IsDocs(e);
    const QString name = e.Value(expected ? expected : now, QStringLiteral("Name")).toString();
    if (!now)
        return QString::fromUtf8(docs ? "ярлык «%1» удалён другой программой"
                                      : "группа «%1» удалена другой программой")
            .arg(name);
    if (!expected)
        return QString::fromUtf8(docs ? "номер %1 занят ярлыком «%2» другой программы"
                                      : "номер %1 занят группой «%2» другой программы")
            .arg(e.Id)
            .arg(name);
    return QString::fromUtf8(docs ? "ярлык «%1» изменён другой программой"
                                  : "группа «%1» изменена другой программой")
        .arg(name);
}

std::string Columns(const QStringList& names) {
    std::string out;
    for (const QString& n : names)
        out += (out.empty() ? "" : ", ") + Quote(n);
    return out;
}

// Refused: Conflict when another program changed the step's rows (the step is then dropped),
// else the file cannot take the step at all (it stays).
struct TRefused {
    QString Why;
    bool Conflict = true;
};

// "«А», «Б», «В» и ещё 2": the first names of a list.
QString Listed(const QStringList& names, qsizetype count) {
    QStringList quoted;
    for (const QString& n : names)
        quoted << QString::fromUtf8("«%1»").arg(n);
    QString out = quoted.join(QStringLiteral(", "));
    if (count > names.size())
        out += QString::fromUtf8(" и ещё %1").arg(count - names.size());
    return out;
}

// The names (the first few) and the count of a table's rows whose column holds id, as an
// integer or as its decimal text; a group naming itself as its parent is not inside itself.
QStringList RowsNaming(SQLite::Database& db, const std::string& table, const char* column,
                       qint64 id, qsizetype& count) {
    constexpr int Shown = 3;
    const bool groups = std::string_view(column) == "Parent";
    const std::string where = std::string(" WHERE (") + column + " = ?1 OR " + column +
                              " = CAST(?1 AS TEXT))" + (groups ? " AND ID IS NOT ?1" : "");
    SQLite::Statement counted(db, "SELECT count(*) FROM " + table + where);
    counted.bind(1, static_cast<int64_t>(id));
    counted.executeStep();
    count = counted.getColumn(0).getInt64();
    QStringList names;
    SQLite::Statement named(db, "SELECT Name FROM " + table + where + " ORDER BY ID LIMIT " +
                                    std::to_string(Shown));
    named.bind(1, static_cast<int64_t>(id));
    while (named.executeStep())
        names << QString::fromUtf8(named.getColumn(0).getText());
    return names;
}

// A group the step deleted must leave no subgroup and no shortcut behind (the window's own
// delete refuses a group that is not empty): rows another program put into it would lose
// their place.
void CheckDeletedGroupEmpty(SQLite::Database& db, const TJournalEntry& e, const std::string& table,
                            const std::string& docsTable) {
    const QString why = GroupContentRefusal(db, e.Id, NameOf(e), table, docsTable);
    if (!why.isEmpty())
        throw TRefused{why};
}

} // namespace

QString GroupContentRefusal(SQLite::Database& db, qint64 id, const QString& name,
                            const std::string& groupTable, const std::string& docsTable) {
    qsizetype groups = 0, docs = 0;
    const QStringList groupNames = RowsNaming(db, groupTable, "Parent", id, groups);
    QStringList docNames;
    if (!docsTable.empty())
        docNames = RowsNaming(db, docsTable, "GroupID", id, docs);
    if (groups == 0 && docs == 0)
        return QString();
    QStringList inside;
    if (groups > 0)
        inside << QString::fromUtf8(groups == 1 ? "группа %1" : "группы %1")
                      .arg(Listed(groupNames, groups));
    if (docs > 0)
        inside
            << QString::fromUtf8(docs == 1 ? "ярлык %1" : "ярлыки %1").arg(Listed(docNames, docs));
    return QString::fromUtf8("группа «%1» не пуста, в ней %2")
        .arg(name, inside.join(QString::fromUtf8(" и ")));
}

namespace {

// Writes one row of the step back (undo) or again (redo). A row that stays a row is compared
// and written only in the columns the step changed, so that another program's change of any
// other column neither refuses the step nor is overwritten by it; a row the step added or
// deleted is compared whole.
// The rows of a step share a few statements: each is prepared once for the step.
class TStatements {
public:
    explicit TStatements(SQLite::Database& db) : FDb(db) {}
    SQLite::Statement& operator()(const std::string& sql) {
        std::unique_ptr<SQLite::Statement>& st = FPrepared[sql];
        if (st) {
            st->reset();
            st->clearBindings();
        } else {
            st = std::make_unique<SQLite::Statement>(FDb, sql);
        }
        return *st;
    }

private:
    SQLite::Database& FDb;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> FPrepared;
};

void ApplyEntry(TStatements& statement, const TJournalEntry& e, const std::string& table,
                bool undo) {
    const std::optional<TRowImage>& expected = undo ? e.After : e.Before;
    const std::optional<TRowImage>& target = undo ? e.Before : e.After;
    const bool update = e.Before && e.After;
    QVector<int> written;
    for (int i = 0; i < e.Columns.size(); ++i)
        if (!update || !SameValue(e.Value(e.Before, e.Columns[i]), e.Value(e.After, e.Columns[i])))
            written << i;
    if (written.isEmpty())
        return; // a write that changed nothing has nothing to put back
    std::optional<TRowImage> now;
    {
        SQLite::Statement& read =
            statement("SELECT " + Columns(e.Columns) + " FROM " + table + " WHERE ID = ?1");
        read.bind(1, static_cast<int64_t>(e.Id));
        if (read.executeStep())
            now = ImageOf(read, int(e.Columns.size()));
        read.reset();
    }
    bool same = update ? now.has_value() : SameImage(now, expected);
    if (update && now)
        for (int i : written)
            same = same && SameValue(now->value(i), expected->value(i));
    if (!same)
        throw TRefused{Conflict(e, now, expected)};
    if (!target) {
        SQLite::Statement& del = statement("DELETE FROM " + table + " WHERE ID = ?1");
        del.bind(1, static_cast<int64_t>(e.Id));
        del.exec();
        return;
    }
    std::string sql;
    if (now) {
        std::string sets;
        for (int i : written)
            sets += (sets.empty() ? "" : ", ") + Quote(e.Columns[i]) + " = ?";
        sql = "UPDATE " + table + " SET " + sets + " WHERE ID = ?";
    } else {
        std::string marks;
        for (qsizetype i = 0; i < e.Columns.size(); ++i)
            marks += i ? ", ?" : "?";
        sql = "INSERT INTO " + table + " (" + Columns(e.Columns) + ") VALUES (" + marks + ")";
    }
    SQLite::Statement& write = statement(sql);
    int pos = 1;
    for (int i : written)
        BindImageValue(write, pos++, target->value(i));
    if (now)
        write.bind(pos, static_cast<int64_t>(e.Id));
    write.exec();
}

} // namespace

QString TUndoStack::Describe(TUndoKind kind, const QVector<TJournalEntry>& entries) {
    QVector<const TJournalEntry*> docs, groups;
    bool added = true, deleted = true;
    for (const TJournalEntry& e : entries) {
        (IsDocs(e) ? docs : groups) << &e;
        added = added && !e.Before;
        deleted = deleted && !e.After;
    }
    const QString docObject = docs.isEmpty() ? QString() : Object(docs, true);
    const QString groupObject = groups.isEmpty() ? QString() : Object(groups, false);
    const auto verb = [](const char* v, const QString& object) {
        return QString::fromUtf8(v) + QLatin1Char(' ') + object;
    };
    switch (kind) {
    case TUndoKind::GroupAdd:
        return verb("добавление", groupObject);
    case TUndoKind::GroupRename:
        return verb("переименование", groupObject);
    case TUndoKind::GroupDelete:
        return verb("удаление", groupObject);
    case TUndoKind::GroupMove:
        // the rows of other groups set right with the moved one are part of the same move
        return groups.size() == 1 ? verb("перемещение", groupObject)
                                  : QString::fromUtf8("перемещение группы");
    case TUndoKind::DocAdd:
    case TUndoKind::DocDrop:
        return verb("добавление", docObject);
    case TUndoKind::DocEdit:
        return verb("изменение", docObject);
    case TUndoKind::DocDelete:
        return verb("удаление", docObject);
    case TUndoKind::DocMove:
        return verb("перемещение", docObject);
    case TUndoKind::DocRepoint:
        return verb("смена пути", docObject);
    case TUndoKind::Change:
        break;
    }
    QString object = docObject;
    if (!groupObject.isEmpty())
        object = object.isEmpty() ? groupObject : object + QStringLiteral(" и ") + groupObject;
    return verb(added ? "добавление" : deleted ? "удаление" : "изменение", object);
}

namespace {

// A step of the tables' writes, as the journal recorded them.
class TJournalCommand : public TUndoCommand {
public:
    TJournalCommand(const TUndoStack& owner, TUndoKind kind, QVector<TJournalEntry> entries)
        : TUndoCommand(TUndoStack::Describe(kind, entries)), FOwner(owner),
          FEntries(std::move(entries)) {}
    TUndoResult Apply(bool undo) override;

private:
    const TUndoStack& FOwner;
    QVector<TJournalEntry> FEntries;
};

} // namespace

void TUndoCommand::Move(bool undo) {
    if (std::exchange(FMade, false))
        return;
    if (Apply(undo).Dropped)
        setObsolete(true);
}

TUndoStack::TUndoStack(QObject* owner) : QObject(owner), FHistory(new QUndoStack(this)) {
    FHistory->setObjectName(QStringLiteral("UndoHistory"));
}

void TUndoStack::Record(const QVector<TJournalEntry>& entries) {
    if (FDepth > 0)
        FOpen += entries;
    else
        PushEntries(TUndoKind::Change, entries);
}

void TUndoStack::Begin(TUndoKind kind) {
    if (FDepth++ == 0) {
        FOpenKind = kind;
        FOpen.clear();
    }
}

void TUndoStack::End() {
    if (FDepth == 0 || --FDepth > 0)
        return;
    PushEntries(FOpenKind, std::exchange(FOpen, {}));
}

void TUndoStack::PushEntries(TUndoKind kind, QVector<TJournalEntry> entries) {
    if (!entries.isEmpty())
        Push(new TJournalCommand(*this, kind, std::move(entries)));
}

void TUndoStack::Push(TUndoCommand* step) {
    step->FMade = true; // its rows are written: the push's redo leaves them
    FHistory->push(step);
}

TUndoStack::TResult TUndoStack::Undo() {
    return Move(true);
}

TUndoStack::TResult TUndoStack::Redo() {
    return Move(false);
}

TUndoStack::TResult TUndoStack::Move(bool undo) {
    const int at = FHistory->index() - (undo ? 1 : 0);
    if (at < 0 || at >= FHistory->count()) {
        TResult result;
        result.Text = QString::fromUtf8(undo ? "Нечего отменять." : "Нечего повторять.");
        return result;
    }
    // The step is made first; the stack moves only when it was, or drops a step that can
    // never be made again as it was (the next undo or redo is the step beyond it).
    auto* step = static_cast<TUndoCommand*>(const_cast<QUndoCommand*>(FHistory->command(at)));
    TResult result = step->Apply(undo);
    if (result.Done)
        step->FMade = true;
    else if (result.Dropped)
        step->setObsolete(true);
    else
        return result;
    if (undo)
        FHistory->undo();
    else
        FHistory->redo();
    return result;
}

TUndoResult TJournalCommand::Apply(bool undo) {
    TUndoResult result;
    const QString what = text();
    const QString shortcutFile = FOwner.ShortcutFile();
    const QString refusal =
        QString::fromUtf8(undo ? "Нельзя отменить %1: %2." : "Нельзя повторить %1: %2.");
    // The groups the step deletes, whose shortcuts are looked for in the shortcut table.
    bool deletesGroups = false;
    QStringList files;
    for (const TJournalEntry& e : FEntries) {
        if (!files.contains(e.File))
            files << e.File;
        deletesGroups = deletesGroups || (!IsDocs(e) && !(undo ? e.Before : e.After));
    }
    const bool withDocs = deletesGroups && !shortcutFile.isEmpty();
    if (withDocs && !files.contains(shortcutFile))
        files << shortcutFile;
    try {
        Guard(files.first(), [&] {
            TBusyWait busy; // declared before the connection, whose handler points at it
            SQLite::Database db(NativeFileName(files.first()), SQLite::OPEN_READWRITE);
            sqlite3_busy_handler(db.getHandle(), &TBusyWait::Handler, &busy);
            db.exec("PRAGMA synchronous = FULL");
            db.exec("PRAGMA trusted_schema = OFF");
            QStringList schemas{QStringLiteral("main")};
            for (int i = 1; i < files.size(); ++i) {
                schemas << QStringLiteral("f%1").arg(i);
                SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS " + Quote(schemas.last()));
                attach.bind(1, NativeFileName(files[i]));
                attach.exec();
            }
            // As the table store does: a file that carries a trigger is not written.
            for (const QString& schema : schemas) {
                SQLite::Statement trigger(db, "SELECT name FROM " + Quote(schema) +
                                                  ".sqlite_master WHERE type = 'trigger'");
                if (trigger.executeStep())
                    throw TRefused{QStringLiteral("файл каталога содержит триггер «%1»")
                                       .arg(QString::fromUtf8(trigger.getColumn(0).getText())),
                                   false};
            }
            const auto tableOf = [&](const QString& file, const QString& name) {
                return Quote(schemas[files.indexOf(file)]) + '.' + Quote(name);
            };
            TStatements statements(db);
            const auto firstWrite = TSession::Default().BeforeWrite();
            db.exec("BEGIN IMMEDIATE");
            try {
                const qsizetype n = FEntries.size();
                for (qsizetype k = 0; k < n; ++k) {
                    const TJournalEntry& e = FEntries[undo ? n - 1 - k : k];
                    ApplyEntry(statements, e, tableOf(e.File, e.Table), undo);
                }
                // Once every row is written: what the step's own rows left in a deleted group
                // is gone with it.
                const std::string docsTable =
                    withDocs ? tableOf(shortcutFile, QStringLiteral("Docs")) : std::string();
                for (const TJournalEntry& e : FEntries)
                    if (!IsDocs(e) && !(undo ? e.Before : e.After))
                        CheckDeletedGroupEmpty(db, e, tableOf(e.File, e.Table), docsTable);
                db.exec("COMMIT");
            } catch (...) {
                try {
                    db.exec("ROLLBACK");
                } catch (...) {
                }
                throw;
            }
        });
    } catch (const TRefused& r) {
        result.Text = refusal.arg(what, r.Why);
        if (r.Conflict) {
            // The step can never be made again as it was: it leaves the history, and the next
            // undo or redo is the step beyond it.
            result.Dropped = true;
            result.Text += QString::fromUtf8(" Шаг убран из истории.");
            result.Entries = FEntries;
        }
        return result;
    } catch (const EDatabaseError& e) {
        result.Text = refusal.arg(what, e.Message());
        return result;
    }
    result.Done = true;
    result.Text = what;
    result.Entries = FEntries;
    return result;
}
