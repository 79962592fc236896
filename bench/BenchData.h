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
// A catalogue shaped like a user's: `docs` shortcuts in docs / 20 groups (trees up to four
// levels), names of about 26 bytes made of Russian and Latin words and a number, a distinct path
// of about 73 bytes each below workDir/files, notes on three in ten, and the files of all but
// three in a hundred present (hard links of one file). Two groups among them hold `perGroup`
// shortcuts each (the groups the switch goes between). Returns the two groups' IDs.
std::pair<int, int> MakeRealCatalogue(const QString& workDir, int docs, int perGroup);
// `count` groups in trees four levels deep, their IDs shuffled.
void MakeGroupCatalogue(const QString& workDir, int count);
// The floor of a refill: bare C-API scan of ID, name, notes, path, ICU keys, sort.
double FloorMs(const QString& workDir, const char* where = "");
// The same floor in a process of its own that has made no window (this program with --floor).
double FloorApartMs(const QString& workDir);
// The item-model reference (not a floor).
double ItemModelMs(const QString& workDir);
QList<QUrl> MakeFiles(const QString& dir, int count);
std::pair<int, int> MakeDropCatalogue(const QString& dir);
double BareInsertMs(const QString& dir, const QList<QUrl>& urls, int groupId);
double BareUpdateMs(const QString& dir, int fromGroup, int toGroup);

} // namespace Bench
