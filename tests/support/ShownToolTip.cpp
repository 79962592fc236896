// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ShownToolTip.h"

#include <QTextDocument>

// Rich text is parsed by a QTextDocument, so its tags and entities are resolved; other text comes
// back untouched.
QString ShownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}
