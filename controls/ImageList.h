// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHash>
#include <QIcon>
#include <QSize>
#include <QVector>

// An ordered list of images of one size; Add appends one image at the next index, AddShared
// only an image the list does not hold yet (the same QIcon, or a copy of it), so that rows of
// one file type share one index.
class TImageList {
public:
    explicit TImageList(QSize size = QSize(16, 16)) : FSize(size) {}
    QSize Size() const { return FSize; }
    int Count() const { return int(FImages.size()); }
    void Clear() {
        FImages.clear();
        FShared.clear();
    }
    int Add(const QIcon& icon) {
        FImages.push_back(icon);
        return int(FImages.size()) - 1;
    }
    int AddShared(const QIcon& icon) {
        const auto it = FShared.constFind(icon.cacheKey());
        if (it != FShared.constEnd() && *it < FImages.size() &&
            FImages[*it].cacheKey() == icon.cacheKey())
            return *it;
        const int index = Add(icon);
        FShared.insert(icon.cacheKey(), index);
        return index;
    }
    // An empty icon for an index outside the list.
    QIcon Icon(int index) const {
        return index >= 0 && index < FImages.size() ? FImages[index] : QIcon();
    }
    QPixmap Pixmap(int index) const { return Icon(index).pixmap(FSize); }

private:
    QSize FSize;
    QVector<QIcon> FImages;
    QHash<qint64, int> FShared; // cache key -> index, of the images AddShared added
};
