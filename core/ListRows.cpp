// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListRows.h"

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
    ListText::AppendText(Arena, caption, notes, path);
    Rows.push_back(row);
}

QByteArrayView TListRows::TextAt(qsizetype row, int column) const {
    return ListText::ColumnBytes(Arena, Rows[size_t(row)].Text, column);
}
