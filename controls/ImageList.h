// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QIcon>
#include <QSize>
#include <QVector>

// An ordered list of images of one size; Add appends one image at the next index, AddShared
// only an image the list does not hold yet (the same QIcon, or a copy of it), so that rows of
// one file type share one index. Each index holds the position of its picture among the
// distinct ones: a list of many images of a few kinds keeps a few icons and one block of
// positions, which Clear frees at once.
class TImageList {
public:
    explicit TImageList(QSize size = QSize(16, 16)) : FSize(size) {}
    QSize Size() const { return FSize; }
    int Count() const { return int(FSlots.size()); }
    void Clear() {
        QVector<qint32>().swap(FSlots);
        FPictures.clear();
        FPictureOf.clear();
        FShared.clear();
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
    int AddShared(const QIcon& icon) {
        const auto it = FShared.constFind(icon.cacheKey());
        if (it != FShared.constEnd())
            return *it;
        const int index = Add(icon);
        FShared.insert(icon.cacheKey(), index);
        return index;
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
    QHash<qint64, int> FShared;       // cache key -> index, of the images AddShared added
};
