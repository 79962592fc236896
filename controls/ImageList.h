// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>
#include <QSize>
#include <QVector>

// An ordered list of images of one size; Add appends one image at the next index.
class TImageList {
public:
    explicit TImageList(QSize size = QSize(16, 16)) : FSize(size) {}
    QSize Size() const { return FSize; }
    int Count() const { return int(FImages.size()); }
    void Clear() { FImages.clear(); }
    int Add(const QIcon& icon) {
        FImages.push_back(icon);
        return int(FImages.size()) - 1;
    }
    // An empty icon for an index outside the list.
    QIcon Icon(int index) const {
        return index >= 0 && index < FImages.size() ? FImages[index] : QIcon();
    }
    QPixmap Pixmap(int index) const { return Icon(index).pixmap(FSize); }

private:
    QSize FSize;
    QVector<QIcon> FImages;
};
