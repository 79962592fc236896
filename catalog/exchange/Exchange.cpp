// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue side of the exchange: reading the tree from the tables, and adding what a file
// holds to them in one transaction as it is read.
#include "catalog/exchange/Exchange.h"
#include "catalog/exchange/ExchangeRows.h"
#include "catalog/files/NativeFiles.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/GroupForest.h"
#include "catalog/store/TableImpl.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace TableDetail;

namespace Exchange {
namespace {
// Reads a catalogue's tables into a tree and imports a tree or an exchange file into them. An
// import runs twice through the same sink interface: first into TCountSink, which counts and
// throws on a path that is too long, then through Store into TStoreSink, which writes rows in one
// transaction. Groups are known to sinks by their number in order of arrival, and TStoreSink maps
// those numbers to row IDs, so a parent must arrive before its children and shortcuts. Field
// widths come from Widths, which first refuses unsound tables, and ImportFile can also collect the
// added rows for a journal.
qsizetype CodePoints(const QString& text) {
    qsizetype n = 0;
    // A surrogate pair counts as one: a letter followed by an emoji outside the basic plane has
    // size 3 but counts 2. A lone surrogate counts as one by itself.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

// Only 1 takes the singular, so zero reads "0 groups".
QString Plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

TTree ReadCatalogue(const QString& dbDir) {
    TTree tree;
    QHash<qint32, int> groups; // ID -> index
    {
        // The block closes the group table before the shortcut table is opened; only the ID lookup
        // outlives it.
        auto table = OpenTable(dbDir, "Group.db");
        const TGroupForest forest(ReadGroupRows(*table));
        // In tree order, every group after its parent.
        QVector<int> indexOfRow(forest.Count(), -1);
        // indexOfRow turns a table row into its place in tree.Groups. If row 0 is a child of row
        // 1, the order is 1, 0: row 1 gets index 0 with parent -1, then row 0 gets index 1 and
        // finds parent 0 already filled in.
        for (int row : forest.TreeOrder()) {
            const int parentRow = forest.ParentRow(row);
            tree.Groups.append({forest.Row(row).Name,
                                parentRow == TGroupForest::TopLevel ? -1 : indexOfRow[parentRow]});
            indexOfRow[row] = int(tree.Groups.size() - 1);
            // A group with an unaddressable ID is still listed, but it stays out of the lookup, so
            // no shortcut is placed in it by that ID.
            if (forest.Row(row).ID != UnaddressableId)
                groups.insert(forest.Row(row).ID, indexOfRow[row]);
        }
    }
    auto table = OpenTable(dbDir, "Docs.db");
    TField& group = table->FieldByName(QStringLiteral("GroupID"));
    TField& name = table->FieldByName(QStringLiteral("Name"));
    TField& path = table->FieldByName(QStringLiteral("Path"));
    TField& notes = table->FieldByName(QStringLiteral("Notes"));
    TField& shortcutId = table->FieldByName(QStringLiteral("ID"));
    // A shortcut of no group (-1, an ID that names none, a value that is no integer) is listed
    // under the root alone.
    for (table->First(); !table->Eof(); table->Next()) {
        const std::optional<qint32> id = group.TryAsInteger();
        tree.Shortcuts.append({name.AsString(), path.AsString(), notes.AsString(),
                               id ? groups.value(*id, -1) : -1,
                               shortcutId.TryAsInteger().value_or(UnaddressableId)});
    }
    return tree;
}

namespace {
// A width of 0 sets no limit in the checks of TCountSink.
struct TWidths {
    int Group = 0, Doc = 0, Path = 0;
};

// The widths of the fields names are cut to and paths are checked against, once the tables
// are found sound.
TWidths Widths(const QString& dbDir) {
    // Only the first fault is reported, and it stops an import before a connection for writing is
    // opened.
    const QStringList faults = Catalog::Check(dbDir);
    if (!faults.isEmpty())
        throw EDatabaseError(faults.first());
    TWidths w;
    w.Group = OpenTable(dbDir, "Group.db")->FieldByName(QStringLiteral("Name")).Size();
    auto docs = OpenTable(dbDir, "Docs.db");
    w.Doc = docs->FieldByName(QStringLiteral("Name")).Size();
    w.Path = docs->FieldByName(QStringLiteral("Path")).Size();
    return w;
}

// Counts what a reader finds and checks what the tables would refuse; stores nothing.
class TCountSink : public TSink {
public:
    TCountSink(const TWidths& widths, std::function<void(const QString&)> refused)
        : FWidths(widths), FRefused(std::move(refused)) {}
    TImportResult Result;
    void Group(int, const QString& name) override {
        ++Result.Groups;
        // One flag per group, at the group's number, rather than a running count, so that a later
        // Rename here can replace the verdict on the first name.
        FGroupCut.append(Longer(name, FWidths.Group));
    }
    void Rename(int group, const QString& name) override {
        if (group >= 0 && group < FGroupCut.size())
            FGroupCut[group] = Longer(name, FWidths.Group);
    }
    void Shortcut(int, const QString& name, const QString& path, const QString&) override {
        // Widths are counted in characters, not UTF-16 units. A path is refused where a name would
        // be cut, since a shortened path would point somewhere else. The throw comes before the
        // counting, and in the checking pass it ends the import before anything is written.
        if (FWidths.Path > 0 && CodePoints(path) > FWidths.Path)
            throw EExchangeError(QStringLiteral("the path of \"%1\" is longer than %2 characters: "
                                                "%3…")
                                     .arg(name)
                                     .arg(FWidths.Path)
                                     .arg(path.left(60)));
        ++Result.Shortcuts;
        FShortcutsCut += Longer(name, FWidths.Doc) ? 1 : 0;
    }
    void SkippedNonFile() override { ++Result.Skipped; }
    void SkippedHidden() override { ++Result.Hidden; }
    void Refused(const QString& line) override {
        ++Result.Refused;
        // The hook is optional; the refusal is counted either way.
        if (FRefused)
            FRefused(line);
    }
    // The result with the count of names cut, the group imported into included when its name
    // was cut.
    TImportResult Counted(const QString& target) const {
        TImportResult r = Result;
        // With two shortcut names cut, one group flagged and a target name that fits, Cut is 3. An
        // empty target adds nothing.
        r.Cut = FShortcutsCut + int(std::count(FGroupCut.cbegin(), FGroupCut.cend(), true)) +
                (Longer(target, FWidths.Group) ? 1 : 0);
        r.NameWidth = FWidths.Doc;
        return r;
    }

private:
    static bool Longer(const QString& name, int width) {
        return width > 0 && CodePoints(name) > width;
    }
    TWidths FWidths;
    std::function<void(const QString&)> FRefused;
    QVector<bool> FGroupCut;
    int FShortcutsCut = 0;
};

// Stores what a reader finds, as it comes, in the transaction of the connection it is given.
class TStoreSink : public TCountSink {
public:
    // The base gets no refusal hook: for a file the checking pass has already reported each
    // refused line, and this second pass would report them again.
    TStoreSink(SQLite::Database& db, const TWidths& widths, qint64 target, bool keepIds)
        : TCountSink(widths, {}), FWidths(widths), FTarget(target), FKeepIds(keepIds),
          FAddGroup(db, "INSERT INTO main.\"Group\" (Parent, Name) VALUES (?1, ?2)"),
          FRename(db, "UPDATE main.\"Group\" SET Name = ?2 WHERE ID = ?1"),
          FAddDoc(db, "INSERT INTO docs.Docs (GroupID, Name, Path, Notes) VALUES (?1, ?2, ?3, ?4)"),
          FDb(db) {}
    // The new row's ID is appended after the insert, which makes position in FIds equal the
    // group's number; children and shortcuts that follow rely on it.
    void Group(int parent, const QString& name) override {
        TCountSink::Group(parent, name);
        FAddGroup.reset();
        FAddGroup.bind(1, static_cast<int64_t>(IdOf(parent)));
        FAddGroup.bind(2, CutToWidth(name, FWidths.Group).toStdString());
        FAddGroup.exec();
        FIds.append(FDb.getLastInsertRowid());
    }
    // The number must belong to a group already stored. The row keeps its ID, so children and
    // shortcuts stay attached under the new name.
    void Rename(int group, const QString& name) override {
        FRename.reset();
        FRename.bind(1, static_cast<int64_t>(FIds[group]));
        FRename.bind(2, CutToWidth(name, FWidths.Group).toStdString());
        FRename.exec();
    }
    void Shortcut(int group, const QString& name, const QString& path,
                  const QString& notes) override {
        // The base runs first because it throws on a path that is too long, before anything is
        // bound.
        TCountSink::Shortcut(group, name, path, notes);
        FAddDoc.reset();
        FAddDoc.bind(1, static_cast<int64_t>(IdOf(group)));
        FAddDoc.bind(2, CutToWidth(name, FWidths.Doc).toStdString());
        FAddDoc.bind(3, path.toStdString());
        FAddDoc.bind(4, notes.toStdString());
        FAddDoc.exec();
        // Shortcut IDs are needed only for the journal, so a large import without one does not
        // hold them in memory. Group IDs are always kept, as parents are looked up in them.
        if (FKeepIds)
            DocIds.append(FDb.getLastInsertRowid());
    }
    const QVector<qint64>& GroupIds() const { return FIds; }
    QVector<qint64> DocIds;

private:
    // A negative number means the top of what is imported, which goes under the target group.
    qint64 IdOf(int group) const { return group < 0 ? FTarget : FIds[group]; }
    TWidths FWidths;
    qint64 FTarget;
    bool FKeepIds;
    SQLite::Statement FAddGroup, FRename, FAddDoc;
    SQLite::Database& FDb;
    QVector<qint64> FIds; // of the groups made, by their number
};

// The journal's entries of rows a transaction added, read as the file holds them.
void AddedRows(SQLite::Database& db, const char* table, const QString& file,
               const QVector<qint64>& ids, QVector<TJournalEntry>& out) {
    if (ids.isEmpty())
        return;
    SQLite::Statement read(db, std::string("SELECT * FROM ") + table + " WHERE ID = ?1");
    TJournalEntry entry;
    entry.File = file;
    // main."Group" becomes Group: the part after the dot, without its quotes.
    entry.Table = QString::fromLatin1(table).section(QLatin1Char('.'), 1).remove(QLatin1Char('"'));
    for (int i = 0; i < read.getColumnCount(); ++i)
        entry.Columns << QString::fromUtf8(read.getColumnName(i));
    out.reserve(out.size() + ids.size());
    // File, table and column names are the same for all rows, so one entry is reused and only its
    // ID and image change before it is appended as a copy.
    for (qint64 id : ids) {
        read.reset();
        read.bind(1, static_cast<int64_t>(id));
        if (!read.executeStep())
            continue;
        entry.Id = id;
        entry.After = ImageOf(read, int(entry.Columns.size()));
        out.append(entry);
    }
}

// Opens a connection over both tables and runs read(sink) in one transaction: SQLite commits
// it atomically or not at all. The result counts the group imported into.
TImportResult Store(const QString& dbDir, const TWidths& widths, const QString& groupName,
                    const std::function<void(TSink&)>& read, bool journal = false) {
    const QString dir = Absolute(dbDir);
    TImportResult result;
    Guard(dir, [&] {
        SQLite::Database db((dir + QStringLiteral("/Group.db")).toStdString(),
                            SQLite::OPEN_READWRITE);
        db.setBusyTimeout(TSession::Default().BusyTimeout());
        // the tables are data: a trigger another tool put into them never runs here
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        // The synchronous settings have to come before the transaction, as SQLite does not let
        // them change inside one.
        db.exec("PRAGMA synchronous = FULL");
        // Expressions stored in the schema, such as defaults and checks, may then use only
        // functions SQLite regards as harmless.
        db.exec("PRAGMA trusted_schema = OFF");
        {
            SQLite::Statement attach(db, "ATTACH DATABASE ?1 AS docs");
            attach.bind(1, (dir + QStringLiteral("/Docs.db")).toStdString());
            attach.exec();
        }
        // An attached database has a synchronous setting of its own, so main's does not cover it.
        db.exec("PRAGMA docs.synchronous = FULL");
        // The write lock is taken before the search for the target group, so another writer cannot
        // add or remove that group between the search and the inserts.
        SQLite::Transaction tr(db, SQLite::TransactionBehavior::IMMEDIATE);
        // Stored names are cut to the field width, so the search uses the cut name; with the full
        // one, a second import under a long name would miss the group the first one made.
        const QString target = CutToWidth(groupName, widths.Group);
        qint64 targetId = 0;
        {
            // The match ignores where the group sits in the tree, and among groups of the same
            // name the lowest ID wins.
            SQLite::Statement find(
                db, "SELECT ID FROM main.\"Group\" WHERE Name = ?1 ORDER BY ID LIMIT 1");
            find.bind(1, target.toStdString());
            if (find.executeStep())
                targetId = find.getColumn(0).getInt64();
        }
        QVector<qint64> madeGroups;
        // 0 means not found; the group is then made at the top level, with Parent 0.
        if (targetId == 0) {
            SQLite::Statement add(db, "INSERT INTO main.\"Group\" (Parent, Name) VALUES (0, ?1)");
            add.bind(1, target.toStdString());
            add.exec();
            targetId = db.getLastInsertRowid();
            madeGroups << targetId;
        }
        TStoreSink sink(db, widths, targetId, journal);
        read(sink);
        // The target's name counts as cut only if the group was made here; one that was found
        // keeps its row untouched.
        result = sink.Counted(madeGroups.isEmpty() ? QString() : groupName);
        result.TargetId = targetId;
        if (journal) {
            // The target comes first when it is new, followed by the groups in order of creation,
            // so a parent's entry precedes those of its children.
            madeGroups += sink.GroupIds();
            AddedRows(db, "main.\"Group\"", dbDir + QStringLiteral("/Group.db"), madeGroups,
                      result.Written);
            AddedRows(db, "docs.\"Docs\"", dbDir + QStringLiteral("/Docs.db"), sink.DocIds,
                      result.Written);
        }
        // An exception from the reader or from a statement skips this line, and the transaction's
        // destructor then rolls everything back.
        tr.commit();
    });
    ++result.Groups;
    return result;
}

// Opens the file to import: only a regular file (a link to one included), opened without
// waiting and checked by what was opened, so a FIFO put in its place meanwhile is refused too.
std::unique_ptr<QFile> OpenInput(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        throw EExchangeError(QStringLiteral("%1: no such file").arg(file));
    if (info.isDir())
        throw EExchangeError(QStringLiteral("%1: is a folder").arg(file));
    const QString what = NativeFiles::NotRegular(file);
    if (!what.isEmpty())
        throw EExchangeError(QStringLiteral("%1: %2").arg(file, what));
    const QByteArray path = QFile::encodeName(file);
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The flag is cleared again once the file is known
    // to be regular.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EExchangeError(
            QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // fstat looks at the opened descriptor, not the path, so swapping the file after the checks
    // above changes nothing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EExchangeError(QStringLiteral("%1: not a regular file").arg(file));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto input = std::make_unique<QFile>();
    // From here the QFile closes the descriptor; only when this open fails does it have to be
    // closed by hand.
    if (!input->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EExchangeError(QStringLiteral("%1: %2").arg(file, input->errorString()));
    }
    return input;
}

// Hands a held tree to a sink, as a reader would.
void Replay(const TTree& tree, TSink& sink) {
    for (const TGroupEntry& g : tree.Groups)
        sink.Group(g.Parent, g.Name);
    for (const TShortcutEntry& s : tree.Shortcuts)
        sink.Shortcut(s.Group, s.Name, s.Path, s.Notes);
}
} // namespace

TImportResult Import(const QString& dbDir, const TTree& tree, const QString& groupName) {
    const TWidths widths = Widths(dbDir);
    // every path is checked before anything is stored
    TCountSink check(widths, {});
    Replay(tree, check);
    TImportResult result =
        Store(dbDir, widths, groupName, [&](TSink& sink) { Replay(tree, sink); });
    // Replay hands over only groups and shortcuts, so the sink's counts of skipped, hidden and
    // refused entries stay 0 and are taken from the tree.
    result.Skipped = tree.SkippedNonFile;
    result.Hidden = tree.SkippedHidden;
    result.Refused = int(tree.Refused.size());
    return result;
}

TImportResult ImportFile(const QString& dbDir, const QString& file, const QString& groupName,
                         const TImportHooks& hooks) {
    // The file is opened once and serves both passes, so replacing it by name in between does not
    // change what is read.
    const std::unique_ptr<QFile> input = OpenInput(file);
    const TFormat format = ImportFormat(file);
    const TWidths widths = Widths(dbDir);
    // First the whole file is checked: a file refused anywhere leaves everything as it was.
    const qint64 size = std::max<qint64>(input->size(), 1);
    const auto percents = [size](const std::function<void(int)>& hook) {
        std::function<void(qint64)> progress;
        if (hook)
            progress = [hook, size, shown = -1](qint64 done) mutable {
                const int percent = int(std::min<qint64>(100, done * 100 / size));
                if (percent != shown)
                    hook(shown = percent);
            };
        return progress;
    };
    bool journal = hooks.Journal;
    {
        TCountSink check(widths, hooks.Refused);
        TReadOptions options;
        options.Progress = percents(hooks.Checking);
        Read(*input, format, check, options);
        // The 1 stands for the target group: 3 groups and 6 shortcuts make 10 rows, which fits a
        // JournalMax of 10. The first operand is widened so that the sum is done in 64 bits.
        journal =
            journal && qint64(check.Result.Groups) + check.Result.Shortcuts + 1 <= hooks.JournalMax;
    }
    // Called once the whole file has passed the check and before the tables are opened for
    // writing; if it throws, they are left unchanged.
    if (hooks.BeforeWrite)
        hooks.BeforeWrite();
    TReadOptions options;
    options.Progress = percents(hooks.Progress);
    // The checking pass has read the file, so the storing pass must start again from its
    // beginning.
    if (!input->seek(0))
        throw EExchangeError(QStringLiteral("%1: %2").arg(file, input->errorString()));
    TImportResult result = Store(
        dbDir, widths, groupName, [&](TSink& sink) { Read(*input, format, sink, options); },
        journal);
    // Set only when a journal was asked for and the count ruled it out; the import itself has
    // still been done.
    result.TooManyToJournal = hooks.Journal && !journal;
    return result;
}

// The skipped count is always given, even as 0, while hidden, refused and cut entries appear only
// when there are some: "imported 3 shortcuts in 1 group, skipped 0 non-file bookmarks".
QString Summary(const TImportResult& r) {
    QString line =
        QStringLiteral("imported %1 in %2, skipped %3")
            .arg(Plural(r.Shortcuts, "shortcut", "shortcuts"), Plural(r.Groups, "group", "groups"),
                 Plural(r.Skipped, "non-file bookmark", "non-file bookmarks"));
    if (r.Hidden > 0)
        line += QStringLiteral(", left out %1")
                    .arg(Plural(r.Hidden, "hidden KDE place", "hidden KDE places"));
    if (r.Refused > 0)
        line += QStringLiteral(", refused %1").arg(Plural(r.Refused, "bookmark", "bookmarks"));
    if (r.Cut > 0)
        line += QStringLiteral(", cut %1 to %2 characters")
                    .arg(Plural(r.Cut, "name", "names"))
                    .arg(r.NameWidth);
    return line;
}

} // namespace Exchange
