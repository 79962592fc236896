// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary catalogue of real SQLite files for the core's tests: rows are written behind the
// store's back with SQL, read back the same way, and the tables are opened through an alias.

#include "catalog/store/Catalog.h"
#include "catalog/store/GroupForest.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "support/Rows.h"
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>

class TCoreCatalogue {
public:
    TCoreCatalogue() {
        Catalog::CreateTables(Dir.path());
        TSession::Default().Reset();
        TSession::Default().Start(400);
        TSession::Default().SetBusyTimeout(200); // a write refused by a lock fails fast
        TSession::Default().AddAlias(QStringLiteral("Core"), QStringLiteral("SQLITE"),
                                     {QStringLiteral("PATH=") + Dir.path()});
    }
    QTemporaryDir Dir;

    std::string File(const char* table) const {
        return (Dir.path() + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".db"))
            .toStdString();
    }
    void Exec(const char* table, const std::string& sql) const { TestRows::Exec(File(table), sql); }
    // Each row's columns joined by ":" (NULL reads as empty), in the query's order.
    QStringList Rows(const char* table, const char* sql) const {
        return TestRows::Rows(File(table), sql);
    }
    QStringList Groups() const {
        return Rows("Group", "SELECT ID, Parent FROM \"Group\" ORDER BY ID");
    }
    QStringList Docs() const { return Rows("Docs", "SELECT ID, GroupID FROM Docs ORDER BY ID"); }
    std::unique_ptr<TTable> Open(const char* table) const {
        auto t = std::make_unique<TTable>();
        t->DatabaseName = QStringLiteral("Core");
        t->TableName = QLatin1String(table) + QStringLiteral(".db");
        t->Open();
        return t;
    }
};

// Group rows written as "ID:Parent" items separated by blanks, in row order; "U" stands for a
// value that is no 32-bit integer. Each group is named "g" and its ID.
inline QVector<TGroupRow> GroupRowsOf(const QString& items) {
    QVector<TGroupRow> rows;
    for (const QString& item : items.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        const auto number = [](const QString& s) {
            return s == QLatin1String("U") ? UnaddressableId : s.toInt();
        };
        rows.append({number(parts[0]), number(parts[1]), QStringLiteral("g") + parts[0]});
    }
    return rows;
}
