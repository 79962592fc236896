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

// Sixteen bytes of a key from some depth on, as two numbers whose order is the bytes' order
// (missing bytes as zeros), how many bytes are left from that depth (17 for more than sixteen),
// and the key's row.
struct TSortHead {
    quint64 High = 0, Low = 0;
    quint32 Row = 0, Left = 0;
};

quint64 BigEndian(const unsigned char* p, size_t bytes) {
    quint64 v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < bytes ? p[i] : 0u);
    return v;
}

} // namespace

// The keys are sorted sixteen bytes at a time: by their first sixteen bytes, then each run that
// agrees on them (and goes on past them) by its next sixteen, and so on; equal keys by row. A
// key's bytes are read once a level, never at every comparison.
std::vector<quint32> TKeyBlocks::Order(const std::vector<quint32>& keyAt, bool descending) const {
    std::vector<TSortHead> heads(keyAt.size());
    const auto fill = [&](TSortHead& head, size_t depth) {
        size_t bytes = 0;
        const unsigned char* p = Key(keyAt[head.Row], bytes);
        const size_t left = bytes > depth ? bytes - depth : 0;
        head.High = BigEndian(p + depth, std::min<size_t>(left, 8));
        head.Low = left > 8 ? BigEndian(p + depth + 8, std::min<size_t>(left - 8, 8)) : 0;
        head.Left = quint32(std::min<size_t>(left, 17));
    };
    for (size_t i = 0; i < keyAt.size(); ++i) {
        heads[i].Row = quint32(i);
        fill(heads[i], 0);
    }
    const auto before = [descending](const TSortHead& a, const TSortHead& b) {
        if (a.High != b.High)
            return (a.High < b.High) != descending;
        if (a.Low != b.Low)
            return (a.Low < b.Low) != descending;
        if (a.Left != b.Left)
            return (a.Left < b.Left) != descending;
        return a.Row < b.Row;
    };
    const auto same = [](const TSortHead& a, const TSortHead& b) {
        return a.High == b.High && a.Low == b.Low && a.Left == b.Left;
    };
    if (!std::is_sorted(heads.begin(), heads.end(), before))
        std::sort(heads.begin(), heads.end(), before);
    {
        // runs that agree so far and go on: the next sixteen bytes decide within them
        struct TRun {
            size_t First, Last, Depth;
        };
        std::vector<TRun> runs;
        const auto findRuns = [&](size_t first, size_t last, size_t depth) {
            for (size_t i = first; i < last;) {
                size_t end = i + 1;
                while (end < last && same(heads[i], heads[end]))
                    ++end;
                if (end - i > 1 && heads[i].Left > 16)
                    runs.push_back({i, end, depth + 16});
                i = end;
            }
        };
        findRuns(0, heads.size(), 0);
        while (!runs.empty()) {
            const TRun run = runs.back();
            runs.pop_back();
            for (size_t i = run.First; i < run.Last; ++i)
                fill(heads[i], run.Depth);
            const auto first = heads.begin() + qsizetype(run.First);
            const auto last = heads.begin() + qsizetype(run.Last);
            if (!std::is_sorted(first, last, before))
                std::sort(first, last, before);
            findRuns(run.First, run.Last, run.Depth);
        }
    }
    std::vector<quint32> order(heads.size());
    for (size_t i = 0; i < heads.size(); ++i)
        order[i] = heads[i].Row;
    return order;
}

} // namespace ListText
