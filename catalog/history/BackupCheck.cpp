// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of what a backup may hold (Backup::Faults), checked on a folder's files.
#include "catalog/history/BackupCheck.h"
#include "catalog/files/NativeFiles.h"
#include "catalog/history/BackupFolders.h"
#include "catalog/store/Catalog.h"
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace Backup::Detail {
namespace {
using Folders::BinFile;

// SQLite's progress handler: a nonzero answer interrupts the statement.
int InterruptStopped(void* rule) {
    // The pointer is the TWaitRule that OpenChecked registered, so that rule must live as long as
    // the connection it returns.
    return static_cast<const TWaitRule*>(rule)->Stopped() ? 1 : 0;
}

// Opens a file of the catalogue for reading as its opener would (triggers off, no trusted
// schema), waiting up to busyMs for a holder, and adds the integrity check's complaints and
// every trigger to faults; `kind` names what the program opens no such file as.
std::unique_ptr<SQLite::Database> OpenChecked(const QString& file, int busyMs, const char* kind,
                                              QStringList& faults, const TWaitRule* rule) {
    // A file that cannot be opened throws SQLite::Exception here. The callers catch it and turn it
    // into a fault line, so nothing escapes to whoever asked for the faults.
    auto db = std::make_unique<SQLite::Database>(QFile::encodeName(file).toStdString(),
                                                 SQLite::OPEN_READONLY);
    // The timeout belongs to this one connection, so each file checked gets its own busyMs. It is
    // set before the first statement, since the integrity check may already meet a lock.
    db->setBusyTimeout(busyMs);
    // integrity_check can run long on a big file, so a stoppable rule is asked again about every
    // 4096 virtual machine instructions. An interrupted statement throws, and the caller's catch
    // records that as a fault: a check cut short does not come back as sound.
    if (rule && rule->Stoppable())
        sqlite3_progress_handler(db->getHandle(), 4096, InterruptStopped,
                                 const_cast<void*>(static_cast<const void*>(rule)));
    sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    db->exec("PRAGMA trusted_schema = OFF");
    // An intact file answers with the single row "ok"; otherwise each row describes one problem
    // and becomes its own fault line.
    SQLite::Statement integrity(*db, "PRAGMA integrity_check");
    while (integrity.executeStep()) {
        const QString line = QString::fromUtf8(integrity.getColumn(0).getText());
        if (line != QLatin1String("ok"))
            faults << Fault(file, line);
    }
    SQLite::Statement trigger(*db, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
    while (trigger.executeStep())
        faults << Fault(
            file, QStringLiteral("holds the trigger \"%1\"; the program opens no %2 "
                                 "with triggers")
                      .arg(QString::fromUtf8(trigger.getColumn(0).getText()), QLatin1String(kind)));
    // The open connection is handed on so that the caller can look at the tables under the same
    // settings, even when faults were already found.
    return db;
}

// The bin's file, when the folder has one, by the rule the bin opens it by: a regular file,
// intact, with its three tables and no trigger.
void BinFaults(const QString& folder, int busyMs, QStringList& faults, const TWaitRule* rule) {
    const QString file = In(folder, BinFile);
    // The bin is optional, so its absence adds no fault; the two table files get no such exemption
    // in FaultsWaiting.
    if (!Catalog::Exists(file))
        return;
    const QString what = NativeFiles::NotRegular(file);
    if (!what.isEmpty()) {
        faults << Fault(file, QStringLiteral("not a bin file (%1)").arg(what));
        return;
    }
    const QString companion = NativeFiles::CheckCompanions(file);
    // The companion message goes in as it stands, without the Fault prefix, and the file is then
    // not opened at all.
    if (!companion.isEmpty()) {
        faults << companion;
        return;
    }
    try {
        const auto opened = OpenChecked(file, busyMs, "bin", faults, rule);
        SQLite::Database& db = *opened;
        for (const char* table : {"BinEntry", "BinGroup", "BinDocs"}) {
            SQLite::Statement has(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                      "name = ?1");
            has.bind(1, table);
            if (!has.executeStep())
                faults << Fault(file, QStringLiteral("no table \"%1\"").arg(QLatin1String(table)));
        }
    } catch (const SQLite::Exception& e) {
        // Faults gathered before the exception stay in the list; this line is added after them.
        faults << Fault(file, QString::fromUtf8(e.what()));
    }
}

} // namespace

// Checks go on past a faulty file, so one call reports on both tables and the bin. An empty list
// is the only sign of soundness.
QStringList FaultsWaiting(const QString& folder, int busyMs, const TWaitRule* rule) {
    // The name serves twice: "Group" gives the file Group.db and also the table looked up inside
    // it.
    static const std::pair<const char*, std::vector<const char*>> tables[] = {
        {"Group", {"ID", "Parent", "Name"}}, {"Docs", {"ID", "GroupID", "Name", "Path", "Notes"}}};
    QStringList faults;
    for (const auto& [table, fields] : tables) {
        const QString file =
            folder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".db");
        const QString what = NativeFiles::NotRegular(file);
        if (!what.isEmpty()) {
            // A missing table file is reported with the bare word "missing", anything else that is
            // not a regular file with its kind in brackets.
            faults << Fault(file, what == QLatin1String("missing")
                                      ? what
                                      : QStringLiteral("not a table file (%1)").arg(what));
            continue;
        }
        const QString companion = NativeFiles::CheckCompanions(file);
        if (!companion.isEmpty()) {
            faults << companion;
            continue;
        }
        // The try block sits inside the loop, so an unreadable Group.db still lets Docs.db be
        // checked.
        try {
            const auto opened = OpenChecked(file, busyMs, "table", faults, rule);
            SQLite::Database& db = *opened;
            SQLite::Statement info(db, "SELECT name, type, pk FROM pragma_table_info(?1)");
            info.bind(1, table);
            QStringList names;
            bool idKey = false;
            while (info.executeStep()) {
                const QString name = QString::fromUtf8(info.getColumn(0).getText());
                // SQLite ignores case in field names, so both sides are compared in lower case: a
                // column PARENT satisfies the required "Parent".
                names << name.toLower();
                if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 &&
                    info.getColumn(2).getInt() != 0 &&
                    QString::fromUtf8(info.getColumn(1).getText()).toUpper() ==
                        QLatin1String("INTEGER"))
                    idKey = true;
            }
            // Without this early exit a missing Docs table would add six more lines, one for the
            // key and one for each of its five fields.
            if (names.isEmpty()) {
                faults << Fault(file, QStringLiteral("no table \"%1\"").arg(QLatin1String(table)));
                continue;
            }
            if (!idKey)
                faults << Fault(file, QStringLiteral("field ID is not the INTEGER PRIMARY KEY"));
            // Only absence counts: extra fields in the table are accepted.
            for (const char* field : fields)
                if (!names.contains(QString::fromLatin1(field).toLower()))
                    faults << Fault(
                        file, QStringLiteral("field %1 is missing").arg(QLatin1String(field)));
        } catch (const SQLite::Exception& e) {
            faults << Fault(file, QString::fromUtf8(e.what()));
        }
    }
    BinFaults(folder, busyMs, faults, rule);
    return faults;
}

} // namespace Backup::Detail
