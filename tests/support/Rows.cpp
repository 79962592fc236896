// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Rows.h"
#include <SQLiteCpp/SQLiteCpp.h>

namespace TestRows {

// The suffix is added only when it is missing, so "Docs" and "Docs.db" both give dbDir/Docs.db.
// The check is case-sensitive.
std::string FileOf(const QString& dbDir, const QString& table) {
    QString name = table;
    if (!name.endsWith(QLatin1String(".db")))
        name += QStringLiteral(".db");
    return (dbDir + QLatin1Char('/') + name).toStdString();
}

// The file is opened without the create flag, so a missing table file throws instead of appearing
// as an empty database.
void Exec(const std::string& file, const std::string& sql) {
    // as another program with a busy timeout: a window that just opened may be reading the
    // tables for its backup
    SQLite::Database db(file, SQLite::OPEN_READWRITE, 5000);
    db.exec(sql);
}

// A row of 3, 1 and "A" reads as "3:1:A". Colons inside a value are not escaped, so such a value
// looks like two columns.
QStringList Rows(const std::string& file, const char* sql) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement st(db, sql);
    QStringList out;
    while (st.executeStep()) {
        QStringList cells;
        for (int i = 0; i < st.getColumnCount(); ++i)
            cells << QString::fromUtf8(st.getColumn(i).getText());
        out << cells.join(QLatin1Char(':'));
    }
    return out;
}

std::vector<TGroupRow> Groups(const QString& dbDir) {
    std::vector<TGroupRow> rows;
    SQLite::Database db(FileOf(dbDir, QStringLiteral("Group")), SQLite::OPEN_READONLY);
    // GROUP is an SQL keyword, so the table name must stay in quotes.
    SQLite::Statement st(db, "SELECT ID, Parent, Name FROM \"Group\" ORDER BY ID");
    while (st.executeStep())
        rows.push_back({st.getColumn(0).getInt(), st.getColumn(1).getInt(),
                        QString::fromStdString(st.getColumn(2).getString())});
    return rows;
}

std::vector<TDocRow> Docs(const QString& dbDir) {
    std::vector<TDocRow> rows;
    SQLite::Database db(FileOf(dbDir, QStringLiteral("Docs")), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, "SELECT ID, GroupID, Name, Path, Notes FROM Docs ORDER BY ID");
    // The braces fill TDocRow by position, so the SELECT must keep the struct's member order.
    // Swapping Name, Path or Notes would still compile, as all three are strings.
    while (st.executeStep())
        rows.push_back({st.getColumn(0).getInt(), st.getColumn(1).getInt(),
                        QString::fromStdString(st.getColumn(2).getString()),
                        QString::fromStdString(st.getColumn(3).getString()),
                        QString::fromStdString(st.getColumn(4).getString())});
    return rows;
}

} // namespace TestRows
