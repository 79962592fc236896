// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QIcon>
#include <QSize>
#include <QVector>

// An ordered list of images of one size; Add appends one image at the next index. Each index
// holds the position of its picture among the distinct ones: a list of a million shortcuts of a
// few file types keeps a few icons and one block of positions, which Clear frees at once.
class TImageList {
public:
    explicit TImageList(QSize size = QSize(16, 16)) : FSize(size) {}
    QSize Size() const { return FSize; }
    int Count() const { return int(FSlots.size()); }
    void Clear() {
        QVector<qint32>().swap(FSlots);
        FPictures.clear();
        FPictureOf.clear();
    }
    int Add(const QIcon& icon) {
        const qint64 key = icon.cacheKey();
        auto it = FPictureOf.constFind(key);
        if (it == FPictureOf.cend()) {
            it = FPictureOf.insert(key, qint32(FPictures.size()));
            FPictures.push_back(icon);
        }
        FSlots.push_back(*it);
        return int(FSlots.size()) - 1;
    }
    // An empty icon for an index outside the list.
    QIcon Icon(int index) const {
        return index >= 0 && index < FSlots.size() ? FPictures[FSlots[index]] : QIcon();
    }
    QPixmap Pixmap(int index) const { return Icon(index).pixmap(FSize); }

private:
    QSize FSize;
    QVector<qint32> FSlots;           // per index: its picture
    QVector<QIcon> FPictures;         // the distinct pictures
    QHash<qint64, qint32> FPictureOf; // picture by the icon's cache key
};
