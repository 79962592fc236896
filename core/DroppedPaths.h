// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and folders dropped from a file manager: the local paths their file: URLs name.

#include "catalog/exchange/Exchange.h"

#include <QString>
#include <QVector>
#include <optional>

class QMimeData;
class QUrl;

// One entry of a drop: a local path, and whether it can be stored as text (a file name that
// is not valid UTF-8 cannot be kept exactly).
struct TDroppedPath {
    QString Path;
    bool Storable = true;
    friend bool operator==(const TDroppedPath&, const TDroppedPath&) = default;
};

// The local path a file: URL names, decoded from its raw bytes, so that a file name that is
// not valid UTF-8 is told apart instead of being turned into a path that names no file.
// Nothing for anything that is not a file of this machine (another host, an empty path, a
// NUL byte in it).
std::optional<TDroppedPath> DroppedPathOf(const QUrl& url);

// The paths of every URL of the drop that names a file of this machine, in drop order.
QVector<TDroppedPath> DroppedPaths(const QMimeData* data);

// The file-name part of a path (the catalogue's own rule, shared with its import).
using Exchange::FileNamePart;
