// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command over a table found when it looked for its row by ID.

#include <QtGlobal>

enum class TRowResult {
    Done,          // the row was there and the command was stored
    Gone,          // no row has this ID (another program deleted it)
    Unaddressable, // the ID cannot be read as a 32-bit integer: no command can name the row
    Changed,       // the row of this ID is not what was shown (another program changed it, or
                   // deleted it and gave its ID to another row): nothing was stored
};

// The state index of the root node "Все документы", and the GroupID of a shortcut kept there.
inline constexpr qint32 RootGroupId = -1;
