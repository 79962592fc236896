// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files the catalogue keeps beside its two tables (the recycle bin, the record of use): each
// a SQLite file of its own, so the tables keep their layout. They follow the tables' rules: made
// on first use through a temporary file that takes the tables' mode, used in rollback-journal
// mode with synchronous=FULL, read only when they (and their journals) are regular files, never
// opened while they carry a trigger. A connection attaches the tables it works on, so a change
// of a table and of the side file is one transaction over both files.
#include "catalog/store/DatabaseError.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace SQLite {
class Database;
}

namespace SideFile {
// One connection on a side file; the attached tables are reached as "grp"."Group" and
// "docs"."Docs".
class TConnection {
public:
    ~TConnection();
    SQLite::Database& Db() { return *FDb; }
    const QString& File() const { return FFile; }
    // Attaches dbDir/Group.db as "grp" or dbDir/Docs.db as "docs" under the tables' rules.
    void AttachGroups();
    void AttachDocs();
    // Attaches dbDir/Bin.db as "bin" when the catalogue has a recycle bin; false when not.
    bool AttachBin();
    void Detach(const char* schema) noexcept;
    // BEGIN IMMEDIATE, waiting for another program up to the session's busy deadline. A change
    // of the catalogue (catalogue true) lets the run's first write, its backup, go first.
    void Begin(bool catalogue = true);
    void Commit();
    // Rolls back an open transaction; never throws.
    void Rollback() noexcept;

private:
    friend std::unique_ptr<TConnection> Open(const QString&, const char*, const char* const*,
                                             const char*, bool);
    struct TBusy;
    std::unique_ptr<TBusy> FBusy; // before FDb: the connection's handler points at it
    std::unique_ptr<SQLite::Database> FDb;
    QString FFile;
    QString FDbDir;
    void Attach(const QString& file, const char* schema);
};

// Opens dbDir/name. A missing file is made first when create is true (its schema from
// schemaSql, its mode that of dbDir/Docs.db), else nothing is returned. The file must hold every
// table of `tables` (a null-ended list); any fault throws EDatabaseError naming the file.
std::unique_ptr<TConnection> Open(const QString& dbDir, const char* name, const char* const* tables,
                                  const char* schemaSql, bool create);

// Throws EDatabaseError when a file SQLite reads or writes for file (itself, its journals) is
// not a regular file, or when the open file carries a trigger.
void CheckFiles(const QString& file);
} // namespace SideFile
