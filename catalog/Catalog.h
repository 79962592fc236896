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
QStringList CheckServer(const QString& connInfo, const QString& label);
} // namespace Catalog
