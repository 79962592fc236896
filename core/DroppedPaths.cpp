// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DroppedPaths.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>

// Turns dropped URLs into local paths, leaving out those that name no file here and flagging those
// whose bytes are not valid UTF-8.
std::optional<TDroppedPath> DroppedPathOf(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Works on bytes because a decoded QString would already have lost an invalid one: %FF stays
    // the byte FF here, and %00 becomes the NUL refused below.
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (raw.isEmpty() || raw.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    TDroppedPath path;
    path.Path = utf8.decode(raw);
    // Must follow the assignment above: decode() does its work only when converted to a QString.
    path.Storable = !utf8.hasError();
    return path;
}

QVector<TDroppedPath> DroppedPaths(const QMimeData* data) {
    QVector<TDroppedPath> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (const std::optional<TDroppedPath> path = DroppedPathOf(url))
            paths.append(*path);
    return paths;
}
