// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShortcutIndex.h"
#include "core/Catalogue.h"
#include <algorithm>
#include <cstring>
#include <numeric>

TShortcutIndex::TShortcutIndex(std::function<TCatalogue*()> catalogue, QString usageDir)
    : FCatalogue(std::move(catalogue)), FUsageDir(std::move(usageDir)) {}

TShortcutIndex::~TShortcutIndex() = default;

void TShortcutIndex::Clear() {
    FText.Clear();
    FIds = {};
    FGroups = {};
    FStored = {};
    FRowStarts = {};
    FRankOf.clear();
    FRanked.clear();
    FStale = true;
}

void TShortcutIndex::Update() {
    if (!FStale)
        return;
    Clear();
    TCatalogue* catalogue = FCatalogue ? FCatalogue() : nullptr;
    if (!catalogue)
        return;
    try {
        catalogue->EveryShortcut([this](const TListedShortcut& s) {
            const QString name = QString::fromUtf8(s.Name), notes = QString::fromUtf8(s.Notes),
                          path = QString::fromUtf8(s.Path);
            FText.Add(s.Id, name, notes, path);
            FIds.append(s.Id);
            FGroups.append(s.GroupId);
            FRowStarts.push_back(quint32(FStored.size()));
            for (const QByteArrayView field : {s.Name, s.Notes, s.Path}) {
                FStored.append(field);
                FStored.append('\0');
            }
        });
    } catch (...) {
        Clear();
        throw;
    }
    FStored.squeeze();
    FIds.squeeze();
    FGroups.squeeze();
    FStale = false;
    RankRecords();
}

QString TShortcutIndex::Field(int position, int field) const {
    const char* at = FStored.constData() + FRowStarts[size_t(position)];
    for (int i = 0; i < field; ++i)
        at += std::strlen(at) + 1;
    return QString::fromUtf8(at);
}

int TShortcutIndex::PositionOf(qint32 id) const {
    if (id == UnaddressableId)
        return -1;
    const auto it = std::lower_bound(FIds.begin(), FIds.end(), id);
    if (it != FIds.end() && *it == id)
        return int(it - FIds.begin());
    // rows read out of order (an ID no integer among them): look at each
    const qsizetype at = FIds.indexOf(id);
    return int(at);
}

void TShortcutIndex::ReadUsage() {
    FRecords.clear();
    if (!FUsageDir.isEmpty()) {
        try {
            TUsage usage(FUsageDir);
            FRecords = usage.AllRecords();
        } catch (const EDatabaseError& e) {
            // without the record every match ranks the same
            qWarning("ferlax: the record of use cannot be read: %s", qPrintable(e.Message()));
        }
    }
    RankRecords();
}

void TShortcutIndex::RankRecords() {
    FRanked.clear();
    FRankOf.clear();
    QVector<qint32> ids;
    QVector<int> positions;
    for (auto it = FRecords.cbegin(); it != FRecords.cend(); ++it) {
        const int position = PositionOf(it.key());
        if (position < 0 || it->Opens <= 0)
            continue;
        ids.append(it.key());
        positions.append(position);
    }
    // the same records in catalogue order first, so equal ranks keep the catalogue's order
    QVector<int> byPlace(positions.size());
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::sort(byPlace.begin(), byPlace.end(),
              [&](int a, int b) { return positions[a] < positions[b]; });
    QVector<qint32> sortedIds;
    QVector<int> sortedPositions;
    for (int i : byPlace) {
        sortedIds.append(ids[i]);
        sortedPositions.append(positions[i]);
    }
    for (int i : TUsage::RankOrder(sortedIds, FRecords)) {
        FRankOf.insert(sortedPositions[i], int(FRanked.size()));
        FRanked.append(sortedPositions[i]);
    }
}

QVector<int> TShortcutIndex::LastOpened(int n) {
    QVector<int> positions;
    if (FUsageDir.isEmpty())
        return positions;
    try {
        TUsage usage(FUsageDir);
        for (const qint32 id : usage.LastOpened(n)) {
            const int position = PositionOf(id);
            if (position >= 0)
                positions.append(position);
        }
    } catch (const EDatabaseError& e) {
        qWarning("ferlax: the record of use cannot be read: %s", qPrintable(e.Message()));
    }
    return positions;
}

QVector<int> TShortcutIndex::Ranked(const QVector<int>& positions) const {
    if (FRankOf.isEmpty())
        return positions;
    QVector<int> ranked, rest;
    ranked.reserve(qMin<qsizetype>(positions.size(), FRankOf.size()));
    rest.reserve(positions.size());
    for (const int position : positions)
        (FRankOf.contains(position) ? ranked : rest).append(position);
    std::sort(ranked.begin(), ranked.end(),
              [this](int a, int b) { return FRankOf.value(a) < FRankOf.value(b); });
    ranked += rest;
    return ranked;
}
