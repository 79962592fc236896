// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's file manager over the session bus (the freedesktop FileManager1 interface).

#include <QString>
#include <functional>

// Asks the file manager to show the item at uri selected in its folder. The call does not wait:
// when no session bus, no file manager or an error answers, otherwise runs (on the calling
// thread, later).
void ShowItemsInFileManager(const QString& uri, std::function<void()> otherwise);
