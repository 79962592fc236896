// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values of the columns another tool added to a table, kept with a row in the recycle bin
// (the Extra column of BinGroup and BinDocs) so that a restored row has them again.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <SQLiteCpp/SQLiteCpp.h>

namespace Bin {
// The columns of a row read as "SELECT <own fields>, *" past the program's own fields: each
// column's name and value, packed (empty when the table has no other column).
QByteArray PackExtra(SQLite::Statement& st, int own);
// The columns PackExtra packed; nothing when the bytes are not of its making.
QList<QPair<QString, QVariant>> UnpackExtra(const QByteArray& packed);
// Binds the packed columns at pos, NULL when there are none.
void BindExtra(SQLite::Statement& st, int pos, const QByteArray& packed);
} // namespace Bin
