// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the program gives a widget, an item or an action a tooltip of plain text.

#include <QString>

// A tooltip that shows text exactly as typed: markup characters, entities and line breaks as
// they are, never laid out as rich text. A tooltip takes text as rich text when it looks like
// rich text (Qt::mightBeRichText): such text is escaped into a paragraph that keeps its white
// space; any other text is shown as it is, so it is returned unchanged. No tooltip for empty
// text.
QString PlainToolTip(const QString& text);
