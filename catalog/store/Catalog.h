// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Creating, filling and checking catalogue folders (used by ferlax-db, the launcher and tests).
#include <QString>
#include <QStringList>

namespace Catalog {
// The two tables' SQL; the widths live in the declared types.
extern const char* const GroupTableSql;
extern const char* const DocsTableSql;

// Creates DIR (and parents) and the two empty tables Group.db and Docs.db; throws
// EDatabaseError when either file exists already or anything fails (nothing half-written).
void CreateTables(const QString& dir);
// True when something is at path, a dangling symbolic link included: a name that is taken.
bool Exists(const QString& path);

struct TDemoOptions {
    int Groups = 40;
    int Docs = 300;
    unsigned Seed = 1;
    // The folder as the shortcuts' paths spell it, when WORKDIR reaches it by another path
    // (NativeFiles::UsablePath); empty: WORKDIR itself.
    QString StoredBase;
};
// Makes WORKDIR a ready working folder: WORKDIR/DB with a reproducible catalogue and
// WORKDIR/files with the real files the shortcuts name.
void CreateDemo(const QString& workDir, const TDemoOptions& options);

// Integrity and layout check of both tables; empty list when sound, else one line per fault.
QStringList Check(const QString& dir);
// The same on a database server (a libpq connection string; label names it in messages):
// both tables made in one transaction (an error when either exists), and their layout checked.
void CreateServerTables(const QString& connInfo, const QString& label);
extern const char* const GroupServerSql;
extern const char* const DocsServerSql;
extern const char* const DocsServerIndexSql;
// The layout, and what the login may do: one line for every privilege the program needs that the
// login lacks (in Russian, naming the privilege and the table or sequence). A login that may read
// both tables and change neither (a reader's) is no fault: notes, when given, gets a line that
// says so.
QStringList CheckServer(const QString& connInfo, const QString& label,
                        QStringList* notes = nullptr);

// What the login of a connection may do with the catalogue's two tables, from the server's
// has_table_privilege (and has_sequence_privilege): the program needs SELECT on both, and for
// changes INSERT, UPDATE and DELETE on both; an ID drawn from an identity column needs nothing
// on its sequence, one drawn by a serial default (a table another tool made) needs USAGE on it.
struct TServerAccess {
    QString Login;
    bool Reads = false;  // SELECT on both tables
    bool Writes = false; // any of INSERT, UPDATE and DELETE on either
    // Russian lines, one per privilege missing: SELECT always, the others when the login writes.
    QStringList Missing;
    // Reads, and may change nothing: a reader's login.
    bool ReadOnly() const { return Reads && !Writes; }
};
TServerAccess ServerAccess(const QString& connInfo, const QString& label);
// True when databaseName is a server alias of the default session whose login may read the
// catalogue and change nothing (the window then disables its editing commands; every change
// would be refused by the server). False for a folder of table files and for a login that may
// change rows; throws EDatabaseError (the server's reason) when the server cannot be asked.
bool ReadOnly(const QString& databaseName);
} // namespace Catalog
