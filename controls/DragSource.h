// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mark a drag started by this program carries: its source control, so that a drop can tell
// the program's own drags from drags of other programs even where the platform does not report
// the source. The tree and the list both mark their drags and read the marks of drops.

class QDropEvent;
class QMimeData;
class QObject;

namespace DragSource {
inline constexpr const char* MimeType = "application/x-ferlax-drag-source";
void Mark(QMimeData* data, QObject* source);
// The control a drag came from: the shortcut list or a tree for their own drags (never an
// inner part of them), another widget of this program, or nil for a drag from outside.
QObject* Of(const QDropEvent* event);
} // namespace DragSource
