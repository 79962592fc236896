// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and replacing small files of settings whole, safely: only regular files are read (a
// link to one is fine), never more than a given size, and a replacement puts the new content in
// place only once it is wholly on disk, so the old content stays whenever anything fails.

#include <QByteArray>
#include <QString>

namespace SafeFile {

enum class TRead {
    Read,    // data holds the file's content
    Missing, // nothing is there (data empty)
    Failed   // something is there that cannot be read as a file: error says why
};

// Opens without waiting (a FIFO never blocks) and decides by what was opened, so that nothing
// can be swapped in between the check and the read.
TRead ReadRegular(const QString& fileName, qint64 maxSize, QByteArray& data, QString& error);

// Replaces the file (the target of a link) with data. The new content goes to a temporary file
// beside the target, is flushed to disk and then renamed over the target, keeping its mode and
// owner. When no temporary file can be made there (a read-only folder) an existing file is
// rewritten in place, its growth written first so that a full disk leaves the old content. A
// file whose owner has no write permission, or that is not a regular file, is never written,
// whoever runs the program. False and error (the reason) when the file keeps its old content.
bool Replace(const QString& fileName, const QByteArray& data, QString& error);

} // namespace SafeFile
