// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark's catalogues and floors: generated catalogues, files for drops, and the bare
// SQLite (and ICU) work each measured figure is set against.

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <utility>

namespace Bench {

double TimeMs(const std::function<void()>& work);
std::string DbFile(const QString& workDir, const char* table);
// A demo catalogue of `docs` shortcuts, two groups among them with `perGroup` shortcuts each
// (the groups the switch goes between). Returns the two groups' IDs.
std::pair<int, int> MakeDocsCatalogue(const QString& workDir, int docs, int perGroup);
// `count` groups in trees four levels deep, their IDs shuffled.
void MakeGroupCatalogue(const QString& workDir, int count);
// The floor of a refill: bare C-API scan of ID, name, notes, path, ICU keys, sort.
double FloorMs(const QString& workDir, const char* where = "");
// The item-model reference (not a floor).
double ItemModelMs(const QString& workDir);
QList<QUrl> MakeFiles(const QString& dir, int count);
std::pair<int, int> MakeDropCatalogue(const QString& dir);
double BareInsertMs(const QString& dir, const QList<QUrl>& urls, int groupId);
double BareUpdateMs(const QString& dir, int fromGroup, int toGroup);

} // namespace Bench
