// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shortcut list's rows as the refill reads them, kept compactly: sixteen bytes a row over one
// arena of UTF-8 text, and the sort keys of a sort in blocks of their own.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <vector>

class TListModel;

// Rows of a list as the refill reads them: compact records over one arena of UTF-8 text.
class TListRows {
public:
    void Reserve(qsizetype rows, qsizetype textBytes);
    void Append(qint32 id, qint32 image, QByteArrayView caption, QByteArrayView notes,
                QByteArrayView path);
    qsizetype Size() const { return qsizetype(Rows.size()); }
    qint32 IdAt(qsizetype row) const { return Rows[size_t(row)].Id; }
    qint32 ImageAt(qsizetype row) const { return Rows[size_t(row)].Image; }
    // The text of one column (0 caption, 1 notes, 2 path) of a row.
    QByteArrayView TextAt(qsizetype row, int column) const;

private:
    friend class TListModel;
    // Sixteen bytes a row. A row's text starts at `Text` in the arena: the byte lengths of the
    // caption, the notes and the path (seven bits a byte, the high bit set where more follow),
    // then the three texts one after another. No two rows share a start, so the start also
    // names the row's item object, where one was made.
    struct TRow {
        qint32 Id = -1;          // the state index
        quint32 Text = 0;        // where the row's text starts in the arena
        qint32 Image : 31 = -1;  // the image index
        quint32 HasItem : 1 = 0; // an item object holds the row's data
        quint32 PathHash = 0;    // ListText::PathHash of the path, made as the row is read
    };
    static_assert(sizeof(TRow) == 16);
    std::vector<TRow> Rows;
    QByteArray Arena;
};

// A set of row IDs asked about once a row: a bit an ID over the span of the IDs where that span is
// not much wider than their number, else the IDs sorted and searched. Made once for a pass over
// a list, so that the pass costs the list's rows and not the list's rows times the IDs'.
class TIdSet {
public:
    template <typename Ids> explicit TIdSet(const Ids& ids) {
        FSorted.assign(ids.begin(), ids.end());
        std::sort(FSorted.begin(), FSorted.end());
        FSorted.erase(std::unique(FSorted.begin(), FSorted.end()), FSorted.end());
        if (FSorted.empty())
            return;
        FMin = FSorted.front();
        const quint64 span = quint64(qint64(FSorted.back()) - qint64(FMin)) + 1;
        if (span <= 64 * quint64(FSorted.size()) + 4096) {
            FBits.assign(size_t((span + 63) / 64), 0);
            for (qint32 id : FSorted) {
                const quint64 bit = quint64(qint64(id) - qint64(FMin));
                FBits[size_t(bit / 64)] |= quint64(1) << (bit % 64);
            }
            FSorted.clear();
            FSorted.shrink_to_fit();
        }
    }
    bool Contains(qint32 id) const {
        if (!FBits.empty()) {
            if (id < FMin)
                return false;
            const quint64 bit = quint64(qint64(id) - qint64(FMin));
            return bit / 64 < FBits.size() && (FBits[size_t(bit / 64)] >> (bit % 64)) & 1;
        }
        return std::binary_search(FSorted.begin(), FSorted.end(), id);
    }
    bool IsEmpty() const { return FBits.empty() && FSorted.empty(); }

private:
    qint32 FMin = 0;
    std::vector<quint64> FBits;
    std::vector<qint32> FSorted;
};

// The arena's text of a row: the byte lengths of the caption, the notes and the path (seven bits
// a byte, low group first, the high bit set where more follow), then the three texts.
namespace ListText {

char* PutLength(char* at, quint32 bytes);
// A hash of a path's UTF-8 bytes, to tell whether a row's path is still the one checked.
quint32 PathHash(QByteArrayView path);
quint32 ReadLength(const char*& at);
// The text of one column (0 caption, 1 notes, 2 path) of the row whose text starts at `at`.
QByteArrayView ColumnBytes(const QByteArray& arena, quint32 at, int column);
// Room for `more` bytes at the end of the arena. The arena grows in place (a long one is moved
// by the system without a copy); an append that has to grow it would first copy it whole.
void MakeRoom(QByteArray& arena, qsizetype more);
void AppendText(QByteArray& arena, QByteArrayView caption, QByteArrayView notes,
                QByteArrayView path);

// Sort keys side by side in blocks of about a mebibyte, each key led by its length: a block
// that is full is never moved, so the keys of a long list never exist twice while they grow.
class TKeyBlocks {
public:
    static constexpr unsigned Shift = 20;
    // Where the key appended by `append` starts.
    template <typename F> quint32 Append(F append) {
        if (FBlocks.empty() || FBlocks.back().size() >= (1u << Shift) - 64) {
            FBlocks.emplace_back();
            FBlocks.back().reserve((1u << Shift) + 4096);
        }
        std::vector<unsigned char>& block = FBlocks.back();
        const size_t at = block.size();
        FKey.clear();
        append(FKey);
        quint32 bytes = quint32(FKey.size());
        do {
            block.push_back(
                static_cast<unsigned char>((bytes & 0x7f) | (bytes >= 0x80 ? 0x80 : 0)));
            bytes >>= 7;
        } while (bytes);
        block.insert(block.end(), FKey.begin(), FKey.end());
        return quint32((FBlocks.size() - 1) << Shift) | quint32(at);
    }
    // The positions of the keys at `keyAt` in sort order (by bytes, shorter first where one key
    // begins the other; `descending` the other way), equal keys in their order in `keyAt`. Keys
    // are compared sixteen bytes at a time as two numbers kept beside their row: all of them on
    // their first sixteen bytes, then each run that agrees on those on its next sixteen.
    std::vector<quint32> Order(const std::vector<quint32>& keyAt, bool descending) const;
    int Compare(quint32 a, quint32 b) const {
        size_t la = 0, lb = 0;
        const unsigned char* pa = Key(a, la);
        const unsigned char* pb = Key(b, lb);
        const int c = std::memcmp(pa, pb, std::min(la, lb));
        return c != 0 ? c : (la < lb ? -1 : la > lb ? 1 : 0);
    }

private:
    const unsigned char* Key(quint32 at, size_t& bytes) const {
        const unsigned char* p = FBlocks[at >> Shift].data() + (at & ((1u << Shift) - 1));
        bytes = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char c = *p++;
            bytes |= size_t(c & 0x7f) << shift;
            if (!(c & 0x80))
                return p;
        }
    }
    std::vector<std::vector<unsigned char>> FBlocks;
    std::vector<unsigned char> FKey;
};

} // namespace ListText
