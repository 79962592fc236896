// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' one way to read and write table files behind the store's back: plain SQL on the
// SQLite files, so that what a test sees is what is stored, not what the program shows.

#include "catalog/store/GroupForest.h"
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

struct TDocRow {
    int ID;
    int GroupID;
    QString Name;
    QString Path;
    QString Notes;
};

namespace TestRows {

// The table file `table` ("Group" or "Docs", with or without ".db") of the folder dbDir.
std::string FileOf(const QString& dbDir, const QString& table);
// Runs statements on a table file.
void Exec(const std::string& file, const std::string& sql);
// Each row's columns joined by ":" (NULL reads as empty), in the query's order.
QStringList Rows(const std::string& file, const char* sql);
// Every group row of dbDir/Group.db and every shortcut row of dbDir/Docs.db, in ID order.
std::vector<TGroupRow> Groups(const QString& dbDir);
std::vector<TDocRow> Docs(const QString& dbDir);

} // namespace TestRows
