// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a person reads in a tooltip, as a tooltip lays its text out.

#include <QString>

// A tooltip lays out text that looks like rich text (Qt::mightBeRichText) as rich text, and
// shows any other text as it is; the result is that text as plain text, lines split by "\n".
QString ShownToolTip(const QString& tip);
