// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ferlax-db's find and list commands: the catalogue's shortcuts one a line, for people, for
// pickers such as fzf, rofi and dmenu, and for scripts.
#include <QByteArray>
#include <QList>
#include <QStringList>

// The commands' lines of ferlax-db's usage text.
#define FERLAX_DB_FIND_USAGE                                                                       \
    "  find DIR [--format FORMAT] [--] [WORDS...]\n"                                               \
    "                              print the shortcuts whose name, notes or path hold every\n"     \
    "                              word (in any order, case and ё/е ignored; the first 16\n"     \
    "                              words are looked for, each cut to 256 characters), one a\n"     \
    "                              line: ID, group, name, path; every shortcut when no word\n"     \
    "                              is given; exit status 1 when none matches\n"                    \
    "  list DIR [--format FORMAT]  print every shortcut of the catalogue, as find does;\n"         \
    "                              FORMAT is plain (the default: fields between tabs, control\n"   \
    "                              characters shown as \\xNN), tsv (fields between tabs, with\n"   \
    "                              \\\\, tab, newline and CR written \\\\, \\t, \\n, \\r) or "     \
    "json (an\n"                                                                                   \
    "                              array, one shortcut a line)\n"

namespace FindCommands {
bool Handles(const QString& command);
// args[0] is the command, raw the arguments' bytes; the exit status.
int Run(const QStringList& args, const QList<QByteArray>& raw);
} // namespace FindCommands
