// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying a whole catalogue between any two places: a folder of table files or a server alias.
#include <QString>
#include <QStringList>

namespace Catalog {
// One end of a copy: a server alias of the session, else a folder (absolute).
struct TPlace {
    QString Folder;
    QString Alias;
};
struct TCopyCounts {
    int Groups = 0;
    int Docs = 0;
    // What the caller should be told although the copy succeeded (in Russian): a source on a
    // server whose login may not read a table's ID sequence (a reader's) gives the copy the
    // highest ID of its rows in place of the highest ID the source ever gave.
    QStringList Notes;
};
// Copies both tables with their IDs, in one transaction on the target, and carries the highest
// ID the source ever gave, so the target never gives one of them again (where the source's login
// may read it: see TCopyCounts::Notes). A target without the
// tables gets them; a target whose tables hold rows is refused, and so is a copy onto itself.
// On any failure the target is as it was.
TCopyCounts Copy(const TPlace& from, const TPlace& to);
} // namespace Catalog
