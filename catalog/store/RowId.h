// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a shown row's ID is when its stored ID cannot address it.
#include <QtGlobal>
#include <limits>

// The state index of a node or list item whose row's ID cannot be read as a 32-bit integer
// (or is this value itself): such a row is shown, but no command can address it by its ID.
inline constexpr qint32 UnaddressableId = std::numeric_limits<qint32>::min();
