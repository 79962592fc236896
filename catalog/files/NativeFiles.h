// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names as the system spells them (bytes) and the files the table store may read.
#include <QByteArray>
#include <QString>

namespace NativeFiles {
// A path that Qt's file classes and SQLite can use for the folder or file whose name is the
// given bytes. A name that is valid UTF-8 is that name itself; any other name (a folder named
// in CP1251, say) cannot be held in a QString exactly, so it is reached through a descriptor
// held open for the rest of the run (/proc/self/fd/N). Empty when such a name does not exist.
QString UsablePath(const QByteArray& name);
// The working directory, through UsablePath.
QString CurrentDir();
// True when the bytes read back as the same name through Qt's file-name conversion.
bool RoundTrips(const QByteArray& name);
// Creates the folder and its parents, names given as bytes; false on failure.
bool MakePath(const QByteArray& name);

// Empty when path (a symlink followed) is a regular file, else what it is ("a FIFO", "a
// device", "a folder", "missing", …) for a message.
QString NotRegular(const QString& path);
// Empty when every file SQLite reads beside a table (journal, write-ahead log, shared memory)
// is absent or a regular file, else a message naming the first that is not.
QString CheckCompanions(const QString& table);
} // namespace NativeFiles
