// SPDX-License-Identifier: GPL-3.0-or-later
// The marks of the shortcuts whose file is missing: which rows have one, and the marked icon.
#include "controls/ListModel.h"

#include "controls/ImageList.h"
#include "controls/ListView.h"

#include <QPainter>

namespace {

// The mark of a shortcut whose file is missing, in the icon's lower right corner: a red disc
// with a white cross, ringed in white and then in dark grey, so it stands out on light and on
// dark backgrounds alike.
QPixmap MarkedPixmap(const QIcon& icon, QSize size, qreal ratio) {
    QPixmap pixmap = icon.pixmap(size, ratio);
    if (pixmap.isNull() || pixmap.size() != size * ratio) {
        QPixmap canvas(size * ratio);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        if (!pixmap.isNull()) {
            QPainter p(&canvas);
            p.drawPixmap(QRect(QPoint(0, 0), size), pixmap);
        }
        pixmap = canvas;
    }
    pixmap.setDevicePixelRatio(ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMax<qreal>(8, size.width() * 0.56);
    const QRectF disc(size.width() - side, size.height() - side, side, side);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
    const qreal inset = side * 0.32;
    p.setPen(QPen(Qt::white, qMax<qreal>(1.4, side / 7), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(disc.topLeft() + QPointF(inset, inset), disc.bottomRight() - QPointF(inset, inset));
    p.drawLine(QPointF(disc.right() - inset, disc.top() + inset),
               QPointF(disc.left() + inset, disc.bottom() - inset));
    return pixmap;
}

} // namespace

QList<qint32> TListModel::SetTargetMarks(const QVector<TTargetMark>& marks) {
    QList<qint32> changed;
    int first = -1, last = -1;
    const auto apply = [&](int row, const TTargetMark& mark) {
        const qint32 id = mark.Id;
        // a check of a path the row no longer shows says nothing about the row
        if (mark.Missing == FMissing.contains(id) || !PathIs(row, mark.Path))
            return;
        if (mark.Missing)
            FMissing.insert(id);
        else
            FMissing.remove(id);
        changed << id;
        first = first < 0 ? row : qMin(first, row);
        last = qMax(last, row);
    };
    // The rows still where they were read are found at once; the others by a pass over the list.
    QHash<qint32, const TTargetMark*> byId;
    for (const TTargetMark& mark : marks) {
        if (mark.Row >= 0 && mark.Row < FShown && IdAt(mark.Row) == mark.Id)
            apply(mark.Row, mark);
        else
            byId.insert(mark.Id, &mark);
    }
    for (int row = 0; row < FShown && !byId.isEmpty(); ++row) {
        const auto at = byId.constFind(IdAt(row));
        if (at == byId.constEnd())
            continue;
        const TTargetMark* mark = at.value();
        byId.erase(at);
        apply(row, *mark);
    }
    if (first >= 0)
        Q_EMIT dataChanged(
            index(first, 0), index(last, columnCount() - 1),
            {Qt::DecorationRole, Qt::ForegroundRole, Qt::ToolTipRole, TargetMissingRole});
    return changed;
}

QIcon TListModel::MarkedIcon(int image, const QIcon& icon) const {
    const qint64 key = qint64(image) * 8 + FStyle;
    const auto at = FMarkedIcons.constFind(key);
    if (at != FMarkedIcons.constEnd())
        return at.value();
    const TImageList* images =
        FStyle == int(TViewStyle::vsIcon) ? (FLarge ? FLarge : FSmall) : (FSmall ? FSmall : FLarge);
    const QSize size = images ? images->Size() : QSize(16, 16);
    QIcon marked;
    for (const qreal ratio : {1.0, 2.0})
        marked.addPixmap(MarkedPixmap(icon, size, ratio));
    FMarkedIcons.insert(key, marked);
    return marked;
}
