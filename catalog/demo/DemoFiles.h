// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small real documents of the common desktop types, written for the demonstration catalogue.

#include <QByteArray>
#include <QList>
#include <QString>

namespace DemoFiles {
struct TDemoFile {
    QString Name; // file name inside the files folder ("Отчёт.odt"); a folder ends in '/'
    QByteArray Content; // empty for a folder
};

// About twenty types: text, office documents, pictures, sound, video, archives, scripts and
// a folder.
QList<TDemoFile> All();

// The pieces, for tests of the formats.
quint32 Crc32(const QByteArray& data);
QByteArray Zip(const QList<std::pair<QString, QByteArray>>& entries); // stored entries
QByteArray Gzip(const QByteArray& data);
QByteArray Png(int width, int height);
} // namespace DemoFiles
