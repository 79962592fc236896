// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/SideFile.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/TableImpl.h"
#include <QTimeZone>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TableDetail;

namespace SideFile {
namespace {
// Reads errno at the moment of the call, so it must come directly after the system call that
// failed, before anything else can change it.
QString Errno() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Removes the temporary files of a making cut short a day or more ago (a killed program): regular
// files named ".<name>.<tag>" beside the tables, never a link.
void DropStaleTemporaries(const QString& dbDir, const QString& name) {
    // For Bin.db the pattern is ".Bin.db.*", which also takes in the journal SQLite may have left
    // beside such a temporary file. The age limit spares a file that another program is filling
    // right now.
    const QDir dir(dbDir);
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const QString& entry :
         dir.entryList({QLatin1Char('.') + name + QStringLiteral(".*")},
                       QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(dbDir + QLatin1Char('/') + entry);
        // lstat looks at the entry itself, so a link put in its place after the listing is not
        // followed. A failed unlink is ignored; the next making tries again.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, QTimeZone::utc()) < dayAgo)
            ::unlink(path.constData());
    }
}

// Makes dbDir/name: the schema is written into a temporary file beside it, which takes the mode
// of the tables and is on disk before it appears under its name (a hard link, which never
// replaces a file another program made meanwhile).
void Create(const QString& dbDir, const QString& file, const char* schemaSql) {
    struct stat like {};
    const QString docs = dbDir + QStringLiteral("/Docs.db");
    const bool liked = ::stat(QFile::encodeName(docs).constData(), &like) == 0;
    // Only the read and write bits are taken over: a Docs.db with mode 0664 gives 0664, one with
    // 0755 gives 0644. Without a Docs.db to copy from, the file is for its owner alone.
    const mode_t mode = liked ? (like.st_mode & 0666) : 0600;
    DropStaleTemporaries(dbDir, QFileInfo(file).fileName());
    // The temporary file lies in the same folder because a hard link cannot cross file systems.
    // The random tag keeps two programs making the same file from meeting on one name.
    const QString tmp = dbDir + QStringLiteral("/.") + QFileInfo(file).fileName() +
                        QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QByteArray nativeTmp = QFile::encodeName(tmp);
    // O_EXCL makes the call fail if the name is already there, so a file or link of someone else
    // is never written through. Mode 0600 keeps others out until owner and group are settled.
    const int fd =
        ::open(nativeTmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EDatabaseError(QStringLiteral("%1: cannot be created: %2").arg(file, Errno()));
    // Owner and group are set before the mode is widened, otherwise the rights meant for the
    // tables' group would for a moment go to the wrong one. The second attempt leaves the owner
    // alone and changes the group only.
    if (liked && ::fchown(fd, like.st_uid, like.st_gid) != 0 &&
        ::fchown(fd, uid_t(-1), like.st_gid) != 0) {
        // only a user allowed to give files away keeps the tables' owner; the mode still holds
    }
    // The result is kept and judged inside the try block, so that a failure still closes the
    // descriptor and removes the temporary file.
    const bool moded = ::fchmod(fd, mode) == 0;
    ::close(fd);
    try {
        if (!moded)
            throw EDatabaseError(QStringLiteral("%1: cannot set its mode").arg(tmp));
        Guard(file, [&] {
            // SQLite takes the empty file for a new, empty database. The schema goes in as one
            // transaction, and the connection is closed at the end of this block, before the file
            // gets its real name, so other programs never see a half-made one.
            SQLite::Database db(nativeTmp.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA journal_mode = DELETE");
            db.exec("PRAGMA synchronous = FULL");
            SQLite::Transaction tr(db);
            db.exec(schemaSql);
            tr.commit();
        });
        // EEXIST is no fault: another program made the file first. Its file stays, this temporary
        // one is dropped, and Open goes on to check whatever now bears the name.
        if (::link(nativeTmp.constData(), QFile::encodeName(file).constData()) != 0 &&
            errno != EEXIST)
            throw EDatabaseError(QStringLiteral("%1: cannot be created: %2").arg(file, Errno()));
    } catch (...) {
        ::unlink(nativeTmp.constData());
        throw;
    }
    ::unlink(nativeTmp.constData());
    // the new name reaches the disk with the folder
    const int dirFd =
        ::open(QFile::encodeName(dbDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened for this is passed over, since the file already stands under
    // its name.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// One trigger is enough to refuse the file, hence LIMIT 1. The schema name becomes part of the SQL
// text, so it must be one of the fixed names used here: main, grp, bin or docs.
void CheckNoTrigger(SQLite::Database& db, const char* schema, const QString& file) {
    SQLite::Statement trigger(db, std::string("SELECT name FROM \"") + schema +
                                      "\".sqlite_master WHERE type = 'trigger' LIMIT 1");
    if (trigger.executeStep())
        throw EDatabaseError(QStringLiteral("%1: the file holds the trigger \"%2\"; a file with "
                                            "triggers is not opened")
                                 .arg(file, QString::fromUtf8(trigger.getColumn(0).getText())));
}
} // namespace

// Kept on the heap because SQLite holds the address of Wait for as long as the connection is open.
// Defining it here spares the header the definition of TBusyWait.
struct TConnection::TBusy {
    TBusyWait Wait;
};

TConnection::~TConnection() {
    // The connection is closed while the busy state its handler points at still exists. A
    // transaction left open is rolled back by the closing.
    FDb.reset();
}

void CheckFiles(const QString& file) {
    CheckTableFiles(file);
}

std::unique_ptr<TConnection> Open(const QString& dbDir, const char* name, const char* const* tables,
                                  const char* schemaSql, bool create) {
    const QString file = dbDir + QLatin1Char('/') + QLatin1String(name);
    // A null result means just one thing: the file is missing and create is false. Other failures
    // throw.
    if (!Catalog::Exists(file)) {
        if (!create)
            return nullptr;
        Create(dbDir, file, schemaSql);
    }
    // Runs before SQLite opens the file, and also after Create, because the file may then be one
    // that another program made.
    CheckTableFiles(file);
    auto c = std::unique_ptr<TConnection>(new TConnection);
    c->FBusy = std::make_unique<TConnection::TBusy>();
    c->FFile = file;
    c->FDbDir = dbDir;
    Guard(file, [&] {
        c->FDb = std::make_unique<SQLite::Database>(NativeFileName(file), SQLite::OPEN_READWRITE);
        sqlite3* h = c->FDb->getHandle();
        // SQLite quietly falls back to read-only when it may not write the file, so the opening
        // alone proves nothing.
        if (sqlite3_db_readonly(h, "main") == 1)
            throw EDatabaseError(QStringLiteral("%1: the file cannot be written").arg(file));
        // the files are data: a trigger another tool put into them never runs
        sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        // Set before the first statement that reads the file, so the reads below wait for a lock
        // held by another program.
        sqlite3_busy_handler(h, &TBusyWait::Handler, &c->FBusy->Wait);
        c->FDb->exec("PRAGMA synchronous = FULL");
        c->FDb->exec("PRAGMA trusted_schema = OFF");
        CheckNoTrigger(*c->FDb, "main", file);
        LeaveWal(*c->FDb, &c->FBusy->Wait);
        // The list ends at a null pointer. The comparison is exact, so a table whose name differs
        // in case counts as missing.
        for (const char* const* t = tables; *t; ++t) {
            SQLite::Statement has(*c->FDb, "SELECT 1 FROM main.sqlite_master WHERE type = "
                                           "'table' AND name = ?1");
            has.bind(1, *t);
            if (!has.executeStep())
                throw EDatabaseError(
                    QStringLiteral("%1: no table \"%2\" in the file").arg(file, QLatin1String(*t)));
        }
    });
    return c;
}

// Must be called before Begin: SQLite refuses to change synchronous inside a transaction, and the
// journal mode cannot leave write-ahead logging there either.
void TConnection::Attach(const QString& file, const char* schema) {
    CheckTableFiles(file);
    Guard(file, [&] {
        SQLite::Statement attach(*FDb, std::string("ATTACH DATABASE ?1 AS \"") + schema + '"');
        attach.bind(1, NativeFileName(file));
        attach.exec();
        // SQLite keeps this setting for each attached file separately, so the one made in Open
        // does not cover this file.
        FDb->exec(std::string("PRAGMA \"") + schema + "\".synchronous = FULL");
        CheckNoTrigger(*FDb, schema, file);
        // a table another tool left in write-ahead-log mode could not take part in one atomic
        // commit over several files
        const std::string pragma = std::string("PRAGMA \"") + schema + "\".journal_mode";
        SQLite::Statement mode(*FDb, pragma);
        bool wal = mode.executeStep() && mode.getColumn(0).getString() == "wal";
        mode.reset();
        if (wal) {
            // Without a handler a table in use elsewhere fails at once instead of using up the
            // whole busy timeout.
            sqlite3_busy_handler(FDb->getHandle(), nullptr, nullptr);
            try {
                FDb->exec(pragma + " = DELETE");
                // The mode is read again rather than assumed: wal turns false only if a row comes
                // back and names another mode.
                wal = !(mode.executeStep() && mode.getColumn(0).getString() != "wal");
                mode.reset();
            } catch (const SQLite::Exception&) {
                // held by another program: stays in write-ahead-log mode
            }
            // Reached after a success and after a caught SQLite error alike, so later statements
            // wait for locks again.
            sqlite3_busy_handler(FDb->getHandle(), &TBusyWait::Handler, &FBusy->Wait);
        }
        if (wal)
            throw EDatabaseError(QStringLiteral("%1: the table is in write-ahead-log mode while "
                                                "another program holds it; try again later")
                                     .arg(file));
    });
}

void TConnection::AttachGroups() {
    Attach(FDbDir + QStringLiteral("/Group.db"), "grp");
}

bool TConnection::AttachBin() {
    const QString file = FDbDir + QStringLiteral("/Bin.db");
    // A catalogue without a recycle bin is a normal case, told by false; the bin is not created
    // here.
    if (!Catalog::Exists(file))
        return false;
    Attach(file, "bin");
    return true;
}

void TConnection::AttachDocs() {
    Attach(FDbDir + QStringLiteral("/Docs.db"), "docs");
}

void TConnection::Begin(bool catalogue) {
    if (catalogue) {
        // The hook runs before the lock is taken, so a backup made there is not blocked by this
        // transaction. The scope lives to the end of the block: the hook and the wait for BEGIN
        // share one deadline, while a later Commit gets its own.
        const auto firstWrite = TSession::Default().BeforeWrite();
        Guard(FFile, [&] { FDb->exec("BEGIN IMMEDIATE"); });
    } else {
        Guard(FFile, [&] { FDb->exec("BEGIN IMMEDIATE"); });
    }
}

// A schema that cannot be detached stays attached, and the caller is not told.
void TConnection::Detach(const char* schema) noexcept {
    try {
        FDb->exec(std::string("DETACH DATABASE \"") + schema + '"');
    } catch (...) {
    }
}

// When COMMIT fails because a file is busy, SQLite keeps the transaction open. The caller can then
// try again or end it with Rollback().
void TConnection::Commit() {
    Guard(FFile, [&] { FDb->exec("COMMIT"); });
}

void TConnection::Rollback() noexcept {
    try {
        // SQLite ends a transaction by itself after some errors, such as a full disk. ROLLBACK
        // would then fail, so it is sent only while one is open.
        if (!sqlite3_get_autocommit(FDb->getHandle()))
            FDb->exec("ROLLBACK");
    } catch (...) {
    }
}
} // namespace SideFile
