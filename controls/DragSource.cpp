// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DragSource.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace DragSource {

void Mark(QMimeData* data, QObject* source) {
    if (!data || !source)
        return;
    const QByteArray tag = QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                           QByteArray::number(quintptr(source));
    data->setData(QString::fromLatin1(MimeType), tag);
}

QObject* Of(const QDropEvent* event) {
    QObject* source = event->source();
    const QMimeData* data = event->mimeData();
    if (!source && data && data->hasFormat(QString::fromLatin1(MimeType))) {
        // Only a live widget of this very process counts; the tag is never dereferenced.
        const QList<QByteArray> parts = data->data(QString::fromLatin1(MimeType)).split(':');
        bool pidOk = false, ptrOk = false;
        if (parts.size() == 2 &&
            parts[0].toLongLong(&pidOk) == QCoreApplication::applicationPid() && pidOk) {
            const quintptr tag = parts[1].toULongLong(&ptrOk);
            if (ptrOk)
                for (QWidget* w : QApplication::allWidgets())
                    if (quintptr(w) == tag) {
                        source = w;
                        break;
                    }
        }
    }
    // Report the control the drag came from, not the inner view or viewport that started it.
    for (QObject* o = source; o; o = o->parent())
        if (o->inherits("TShortcutListView") || o->inherits("TGroupTreeView"))
            return o;
    return source;
}

} // namespace DragSource
