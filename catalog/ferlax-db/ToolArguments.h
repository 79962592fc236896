// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every ferlax-db command shares: folders and files named by the arguments' bytes, the
// lines it writes, and its exit statuses.
#include <QByteArray>
#include <QString>

namespace ToolArguments {
// The folder named by the argument's bytes; made first (with its parents) when make is set.
// A name that is not valid UTF-8 is reached through another path (NativeFiles::UsablePath),
// and every line the tool writes names it by its own bytes again. Empty when the folder cannot
// be reached.
QString Folder(const QByteArray& name, bool make);
// The file named by the argument's bytes, which need not exist yet: its folder is reached as
// Folder reaches one. Empty when the folder cannot be reached, or the file's own name is not
// valid UTF-8.
QString File(const QByteArray& name);
// The folder of the tables for a folder argument: the folder itself, or DIR/DB when DIR holds
// no table and has a DB folder (a working folder). Empty when the folder cannot be reached.
QString TablesFolder(const QByteArray& name);

// Text as the tool writes it: the local encoding, folders by their own bytes.
QByteArray Shown(const QString& text);
// "ferlax-db: message" on stderr; exit status 1.
int Fail(const QString& message);
// "ferlax-db: message (see ferlax-db --help)" on stderr; exit status 2.
int BadUsage(const QString& message);
// One line on stdout.
void Out(const QString& line);
// Text on stdout as it is.
void OutText(const char* text);
// The exit status once everything is written: a command's output that could not be written
// (a full disk, a closed pipe) turns a success into a failure with a line on stderr.
int Finish(int status);
} // namespace ToolArguments
