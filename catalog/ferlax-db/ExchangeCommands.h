// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ferlax-db's backup, backups, restore, export and import commands.
#include <QByteArray>
#include <QList>
#include <QStringList>

// The commands' lines of ferlax-db's usage text.
#define FERLAX_DB_EXCHANGE_USAGE                                                                   \
    "  backup DIR                  copy both tables into DIR/backup/<stamp>/ and check them\n"     \
    "                              (the newest 10 backups are kept)\n"                             \
    "  backups DIR                 list the backups of DIR, oldest first\n"                        \
    "  restore DIR STAMP           put the backup STAMP in place of both tables (refused\n"        \
    "                              while the program has them open); the replaced tables\n"        \
    "                              are kept as one more backup\n"                                  \
    "  export DIR FILE             write the catalogue to FILE as XBEL (.xbel, .xml), CSV\n"       \
    "                              (.csv) or JSON (.json); a CSV cell a spreadsheet would\n"       \
    "                              run as a formula (=, +, -, @, tab or CR first) is written\n"    \
    "                              after an apostrophe, which import takes away again; groups\n"   \
    "                              at most 500 levels deep (import takes the same); a FILE\n"      \
    "                              named bookmarks gets GTK bookmarks (a file chooser's\n"         \
    "                              sidebar): folders only, one file:// URI and label a line,\n"    \
    "                              without the groups; the shortcuts to files are left out\n"      \
    "                              and counted\n"                                                  \
    "  import DIR FILE [--group NAME]\n"                                                           \
    "                              add the bookmarks of FILE (XBEL, KDE places, CSV, JSON, or\n"   \
    "                              a GTK bookmark file with any other name) to a new group\n"      \
    "                              named after FILE, or to the group NAME; names longer\n"         \
    "                              than the field (30 characters) are cut and counted, KDE\n"      \
    "                              places marked hidden are left out and counted\n"

namespace ExchangeCommands {
// Tells whether Run may be called for this command. The match is exact and case-sensitive:
// "backup" and "backups" are accepted, "Backup" is not. Only the name is looked at; the number and
// form of the arguments are checked in Run, which reports bad usage through its status. Ask this
// first, because Run does not reject a name it does not know but treats it as export, so with two
// further arguments it would go on to write a file. For Run, args must not be empty, and raw must
// run parallel to it, the command included: raw[1] holds the bytes of args[1].
bool Handles(const QString& command);
// args[0] is the command, raw the arguments' bytes; the exit status.
int Run(const QStringList& args, const QList<QByteArray>& raw);
} // namespace ExchangeCommands
