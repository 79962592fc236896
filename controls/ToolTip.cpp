// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ToolTip.h"

#include <QTextDocument>

// Turns text that Qt would lay out as markup into one escaped paragraph and passes other text
// through.
QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
