// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/UndoStack.h"
#include "catalog/TableImpl.h"
#include <QSet>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

using namespace TableDetail;

namespace {

// Keeps steps of journal entries on two stacks, describes them in Russian and replays them against
// the SQLite files they came from. Record adds entries to the step opened by Begin, or makes a
// step of its own; Push puts a finished step on FDone and clears FUndone. Undo and Redo share
// Apply, which differs only in the order of the entries and in which image is expected and which
// is written. It checks that rows are still as the step expects, writes them in one transaction,
// and moves the step to the other stack only on success.
bool IsDocs(const TJournalEntry& e) {
    return e.Table.compare(QLatin1String("Docs"), Qt::CaseInsensitive) == 0;
}

// "3 ярлыков", "21 ярлыка": a count in the genitive, as after "удаление".
QString Counted(qsizetype n, const char* one, const char* many) {
    // Numbers ending in 1 take the singular form, except those ending in 11: 1 and 101 are single,
    // 11 and 111 are not.
    const bool single = n % 10 == 1 && n % 100 != 11;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(single ? one : many);
}

// The After image is preferred, so a renamed row goes by its new name; a deleted row has only
// Before.
QString NameOf(const TJournalEntry& e) {
    const QVariant name = e.Value(e.After ? e.After : e.Before, QStringLiteral("Name"));
    return name.toString();
}

// "ярлыка «Отчёт»" or "3 ярлыков" (the rows of one table).
QString Object(const QVector<const TJournalEntry*>& rows, bool docs) {
    // Counted by Id and not by entry, as one row can occur several times in a step: two edits of
    // row 5 are still one object, shown by the name in its first entry. The caller must pass at
    // least one row.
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
    // The name comes from the image the step expected, or, where it expected no row, from the row
    // now found under that ID.
    const QString name = e.Value(expected ? expected : now, QStringLiteral("Name")).toString();
    if (!now)
        return QString::fromUtf8(docs ? "ярлык «%1» удалён другой программой"
                                      : "группа «%1» удалена другой программой")
            .arg(name);
    // No row was expected but one is there: the ID has been taken since. The number is filled in
    // first, as its digits cannot be mistaken for a marker by the second arg.
    if (!expected)
        return QString::fromUtf8(docs ? "номер %1 занят ярлыком «%2» другой программы"
                                      : "номер %1 занят группой «%2» другой программы")
            .arg(e.Id)
            .arg(name);
    return QString::fromUtf8(docs ? "ярлык «%1» изменён другой программой"
                                  : "группа «%1» изменена другой программой")
        .arg(name);
}

// Serves both the SELECT and the INSERT in Apply, so values are read and bound in the same column
// order.
std::string Columns(const QStringList& names) {
    std::string out;
    for (const QString& n : names)
        out += (out.empty() ? "" : ", ") + Quote(n);
    return out;
}

// Carries the reason for not applying a step up to Apply's own handler, passing the rollback on
// its way if the transaction has begun.
struct TRefused {
    QString Why;
};

} // namespace

QString TUndoStack::Describe(TUndoKind kind, const QVector<TJournalEntry>& entries) {
    QVector<const TJournalEntry*> docs, groups;
    bool added = true, deleted = true;
    for (const TJournalEntry& e : entries) {
        (IsDocs(e) ? docs : groups) << &e;
        // Each flag stays true only if every entry lacks that image. One edited row, or a mix of
        // added and deleted rows, clears both and leads to the general verb for a change.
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
    // A Change step is worded by its contents, shortcuts before groups. Three added shortcuts and
    // one added group give "добавление 3 ярлыков и группы «Архив»".
    QString object = docObject;
    if (!groupObject.isEmpty())
        object = object.isEmpty() ? groupObject : object + QStringLiteral(" и ") + groupObject;
    return verb(added ? "добавление" : deleted ? "удаление" : "изменение", object);
}

// Between Begin and End the entries of several calls gather in one step, undone as a whole;
// outside, each call becomes a step of kind Change.
void TUndoStack::Record(const QVector<TJournalEntry>& entries) {
    if (FDepth > 0)
        FOpen.Entries += entries;
    else
        Push({TUndoKind::Change, entries});
}

// Calls nest: only the outermost Begin sets the kind and starts with no entries; the kind given to
// an inner one is ignored.
void TUndoStack::Begin(TUndoKind kind) {
    if (FDepth++ == 0)
        FOpen = {kind, {}};
}

// An End without a Begin is ignored, and an inner End only lowers the depth, so two Begins need
// two Ends before the step is pushed.
void TUndoStack::End() {
    if (FDepth == 0 || --FDepth > 0)
        return;
    Push(std::exchange(FOpen, TStep{}));
}

// An empty step returns before FUndone is cleared, so an action that changed nothing does not cost
// the user the redo steps.
void TUndoStack::Push(TStep step) {
    if (step.Entries.isEmpty())
        return;
    FDone << std::move(step);
    FUndone.clear();
}

QString TUndoStack::UndoText() const {
    return FDone.isEmpty() ? QString() : Describe(FDone.last().Kind, FDone.last().Entries);
}

QString TUndoStack::RedoText() const {
    return FUndone.isEmpty() ? QString() : Describe(FUndone.last().Kind, FUndone.last().Entries);
}

TUndoStack::TResult TUndoStack::Undo() {
    return Apply(FDone, FUndone, true);
}

TUndoStack::TResult TUndoStack::Redo() {
    return Apply(FUndone, FDone, false);
}

// When the step is refused, both stacks stay as they were, so the same step can be tried again.
// Undo expects the After images and writes Before; redo does the reverse.
TUndoStack::TResult TUndoStack::Apply(QVector<TStep>& from, QVector<TStep>& to, bool undo) {
    TResult result;
    if (from.isEmpty()) {
        result.Text = QString::fromUtf8(undo ? "Нечего отменять." : "Нечего повторять.");
        return result;
    }
    const TStep& step = from.last();
    const QString what = Describe(step.Kind, step.Entries);
    const QString refusal =
        QString::fromUtf8(undo ? "Нельзя отменить %1: %2." : "Нельзя повторить %1: %2.");
    // Distinct files in order of first use. The position in this list also selects the schema: the
    // first file is main, the second f1, the third f2. Push lets no empty step in, so there is a
    // first file.
    QStringList files;
    for (const TJournalEntry& e : step.Entries)
        if (!files.contains(e.File))
            files << e.File;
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
                // All files are attached to one connection, so that one transaction covers them
                // and a refusal in one file also takes back the writes in another. The path can be
                // bound as a value; the schema name is an identifier and has to be quoted into the
                // text.
                SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS " + Quote(schemas.last()));
                attach.bind(1, NativeFileName(files[i]));
                attach.exec();
            }
            // As the table store does: a file that carries a trigger is not written.
            for (const QString& schema : schemas) {
                // A trigger could change rows of which the step holds no images, and these could
                // not be checked or put back.
                SQLite::Statement trigger(db, "SELECT name FROM " + Quote(schema) +
                                                  ".sqlite_master WHERE type = 'trigger'");
                if (trigger.executeStep())
                    throw TRefused{QStringLiteral("файл каталога содержит триггер «%1»")
                                       .arg(QString::fromUtf8(trigger.getColumn(0).getText()))};
            }
            // The rows of a step share a few statements: each is prepared once for the step.
            std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> prepared;
            // The SQL text is the key, so entries with the same table, columns and operation reuse
            // one statement. It must be reset before binding again, as SQLite refuses to bind to a
            // running statement. The map is declared after db, so its statements are finalized
            // before the connection closes.
            const auto statement = [&](const std::string& sql) -> SQLite::Statement& {
                std::unique_ptr<SQLite::Statement>& st = prepared[sql];
                if (st) {
                    st->reset();
                    st->clearBindings();
                } else {
                    st = std::make_unique<SQLite::Statement>(db, sql);
                }
                return *st;
            };
            // The returned object is held to the end of the lambda, beyond the COMMIT or ROLLBACK.
            const auto firstWrite = TSession::Default().BeforeWrite();
            // IMMEDIATE takes the write lock at once, so no other connection can change a row
            // between its check and its write below.
            db.exec("BEGIN IMMEDIATE");
            try {
                const qsizetype n = step.Entries.size();
                for (qsizetype k = 0; k < n; ++k) {
                    // Undo goes backwards because a later entry may build on an earlier one: a row
                    // added and then edited must lose the edit before the addition. With three
                    // entries undo takes 2, 1, 0 and redo 0, 1, 2.
                    const TJournalEntry& e = step.Entries[undo ? n - 1 - k : k];
                    const std::optional<TRowImage>& expected = undo ? e.After : e.Before;
                    const std::optional<TRowImage>& target = undo ? e.Before : e.After;
                    const std::string table =
                        Quote(schemas[files.indexOf(e.File)]) + '.' + Quote(e.Table);
                    std::optional<TRowImage> now;
                    {
                        SQLite::Statement& read = statement("SELECT " + Columns(e.Columns) +
                                                            " FROM " + table + " WHERE ID = ?1");
                        read.bind(1, static_cast<int64_t>(e.Id));
                        if (read.executeStep()) {
                            now.emplace();
                            for (int i = 0; i < e.Columns.size(); ++i)
                                *now << ImageValue(read.getColumn(i));
                        }
                        // Otherwise the SELECT would stay active while its row is being written.
                        read.reset();
                    }
                    // Checked just before the write of the same entry, so a row that occurs twice
                    // is compared with what the previous entry left. A refusal here also rolls
                    // back the entries already written.
                    if (!SameImage(now, expected))
                        throw TRefused{Conflict(e, now, expected)};
                    // No target image means the row did not exist on that side: an addition is
                    // undone or a deletion repeated.
                    if (!target) {
                        SQLite::Statement& del =
                            statement("DELETE FROM " + table + " WHERE ID = ?1");
                        del.bind(1, static_cast<int64_t>(e.Id));
                        del.exec();
                        continue;
                    }
                    std::string sql;
                    // A row that is present is updated in place, an absent one inserted. The
                    // INSERT names only e.Columns, so the row gets its old number back only if ID
                    // is among them.
                    if (now) {
                        std::string sets;
                        for (const QString& c : e.Columns)
                            sets += (sets.empty() ? "" : ", ") + Quote(c) + " = ?";
                        sql = "UPDATE " + table + " SET " + sets + " WHERE ID = ?";
                    } else {
                        std::string marks;
                        for (qsizetype i = 0; i < e.Columns.size(); ++i)
                            marks += i ? ", ?" : "?";
                        sql = "INSERT INTO " + table + " (" + Columns(e.Columns) + ") VALUES (" +
                              marks + ")";
                    }
                    SQLite::Statement& write = statement(sql);
                    // The ? marks are numbered from the left. With two columns the values take 1
                    // and 2, and pos is then 3, the mark of WHERE ID in the UPDATE. The image must
                    // hold one value per column, in the order of e.Columns.
                    int pos = 1;
                    for (const QVariant& v : *target)
                        BindImageValue(write, pos++, v);
                    if (now)
                        write.bind(pos, static_cast<int64_t>(e.Id));
                    write.exec();
                }
                db.exec("COMMIT");
            } catch (...) {
                // SQLite may have ended the transaction itself after a serious error, and ROLLBACK
                // then fails. That must not replace the first error.
                try {
                    db.exec("ROLLBACK");
                } catch (...) {
                }
                throw;
            }
        });
    } catch (const TRefused& r) {
        // Both texts are passed in one call, so a "%2" inside a name is not taken for a marker.
        result.Text = refusal.arg(what, r.Why);
        return result;
    } catch (const EDatabaseError& e) {
        result.Text = refusal.arg(what, e.Message());
        return result;
    }
    result.Done = true;
    result.Text = what;
    result.Entries = step.Entries;
    // Must come last: step refers to the element that takeLast removes.
    to << from.takeLast();
    return result;
}
