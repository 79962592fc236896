// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts the exchange readers share: the file read a block at a time, the checks of names
// and paths, and the sink that numbers the groups, names unnamed ones and bounds their count.
#include "catalog/exchange/Exchange.h"

namespace Exchange::Detail {

// The bytes of a device from where it stands, a block at a time; a device that can seek can
// be read again from any offset.
class TByteReader {
public:
    TByteReader(QIODevice& device, const TReadOptions& options);
    int Get() {
        if (FPos == FBuffer.size() && !Fill())
            return -1;
        return uchar(FBuffer.at(FPos++));
    }
    int Peek() {
        if (FPos == FBuffer.size() && !Fill())
            return -1;
        return uchar(FBuffer.at(FPos));
    }
    // Bytes read so far, from where the device stood at first.
    qint64 Offset() const { return FBase + FPos; }
    void Seek(qint64 offset);
    const TReadOptions& Options() const { return FOptions; }
    // Whether the blocks read are reported to the options' Progress (they are at first).
    void Report(bool report) { FReport = report; }

private:
    bool Fill();
    QIODevice& FDevice;
    TReadOptions FOptions;
    qint64 FStart;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qint64 FBase = 0;
    bool FReport = true;
};

// Strict UTF-8: false for bytes that are no UTF-8 text.
bool DecodeUtf8(const QByteArray& bytes, QString& text);
// " holds a control character (\x07)" when the text holds one XML cannot hold, else empty.
QString TextFault(const QString& text);
// A path field of CSV or JSON: the path as stored; a file: URI is decoded, another URI scheme
// ("scheme://...") is a bookmark of elsewhere and counted.
void AddPathEntry(TSink& sink, const QString& name, const QString& path, const QString& notes,
                  int group);

// Adds a bookmark given by a URI: a file: URI becomes a shortcut, another scheme is counted,
// a file name that cannot be stored is refused with a line naming it.
void AddBookmark(TSink& sink, const QString& uri, const QString* title, const QString& notes,
                 int group);

// Refuses a file of more than MaxGroups groups.
[[noreturn]] void TooManyGroups();

void ReadXbel(QIODevice& input, TSink& sink, const TReadOptions& options);
void ReadJson(QIODevice& input, TSink& sink, const TReadOptions& options);

} // namespace Exchange::Detail
