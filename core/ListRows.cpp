// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListRows.h"

#include <QHashFunctions>

#include <algorithm>

namespace ListText {

// A byte length in seven-bit groups, low group first, the high bit set where another follows.
char* PutLength(char* at, quint32 bytes) {
    while (bytes >= 0x80) {
        *at++ = char(0x80 | (bytes & 0x7f));
        bytes >>= 7;
    }
    *at++ = char(bytes);
    return at;
}

quint32 PathHash(QByteArrayView path) {
    return quint32(qHash(path));
}

quint32 ReadLength(const char*& at) {
    quint32 bytes = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(*at++);
        bytes |= quint32(c & 0x7f) << shift;
        if (!(c & 0x80))
            return bytes;
    }
}

// The text of one column (0 caption, 1 notes, 2 path) of the row whose text starts at `at`.
QByteArrayView ColumnBytes(const QByteArray& arena, quint32 at, int column) {
    const char* p = arena.constData() + at;
    quint32 lengths[3];
    for (quint32& length : lengths)
        length = ReadLength(p);
    for (int c = 0; c < column; ++c)
        p += lengths[c];
    return QByteArrayView(p, qsizetype(lengths[column]));
}

// Room for `more` bytes at the end of the arena. The arena grows in place (a long one is moved
// by the system without a copy); an append that has to grow it would first copy it whole.
void MakeRoom(QByteArray& arena, qsizetype more) {
    if (arena.capacity() - arena.size() < more)
        arena.reserve(std::max(arena.size() + more, arena.capacity() * 2));
}

void AppendText(QByteArray& arena, QByteArrayView caption, QByteArrayView notes,
                QByteArrayView path) {
    MakeRoom(arena, 15 + caption.size() + notes.size() + path.size());
    char lengths[15];
    char* end = PutLength(lengths, quint32(caption.size()));
    end = PutLength(end, quint32(notes.size()));
    end = PutLength(end, quint32(path.size()));
    arena.append(QByteArrayView(lengths, end - lengths));
    arena.append(caption);
    arena.append(notes);
    arena.append(path);
}

} // namespace ListText

void TListRows::Reserve(qsizetype rows, qsizetype textBytes) {
    Rows.reserve(size_t(rows));
    Arena.reserve(textBytes);
}

void TListRows::Append(qint32 id, qint32 image, QByteArrayView caption, QByteArrayView notes,
                       QByteArrayView path) {
    TRow row;
    row.Id = id;
    row.Image = image;
    row.Text = quint32(Arena.size());
    row.PathHash = ListText::PathHash(path);
    ListText::AppendText(Arena, caption, notes, path);
    Rows.push_back(row);
}

QByteArrayView TListRows::TextAt(qsizetype row, int column) const {
    return ListText::ColumnBytes(Arena, Rows[size_t(row)].Text, column);
}

namespace ListText {
namespace {

// A key's first sixteen bytes as two numbers whose order is the bytes' order, missing bytes as
// zeros; the key's position in the blocks and its row alongside.
struct TSortHead {
    quint64 High = 0, Low = 0;
    quint32 Key = 0, Row = 0;
};

quint64 BigEndian(const unsigned char* p, size_t bytes) {
    quint64 v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < bytes ? p[i] : 0u);
    return v;
}

} // namespace

std::vector<quint32> TKeyBlocks::Order(const std::vector<quint32>& keyAt, bool descending) const {
    std::vector<TSortHead> heads(keyAt.size());
    for (size_t i = 0; i < keyAt.size(); ++i) {
        size_t bytes = 0;
        const unsigned char* p = Key(keyAt[i], bytes);
        heads[i].High = BigEndian(p, bytes);
        heads[i].Low = bytes > 8 ? BigEndian(p + 8, bytes - 8) : 0;
        heads[i].Key = keyAt[i];
        heads[i].Row = quint32(i);
    }
    const auto before = [&](const TSortHead& a, const TSortHead& b) {
        if (a.High != b.High)
            return (a.High < b.High) != descending;
        if (a.Low != b.Low)
            return (a.Low < b.Low) != descending;
        const int c = Compare(a.Key, b.Key);
        if (c != 0)
            return (c < 0) != descending;
        return a.Row < b.Row;
    };
    if (!std::is_sorted(heads.begin(), heads.end(), before))
        std::sort(heads.begin(), heads.end(), before);
    std::vector<quint32> order(heads.size());
    for (size_t i = 0; i < heads.size(); ++i)
        order[i] = heads[i].Row;
    return order;
}

} // namespace ListText
