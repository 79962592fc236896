// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the exchange and backup tests: the real ferlax-db, files written by the test, and
// the tables' rows as text.

#include "support/TestSupport.h"
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>

struct TToolRun {
    int Code = -1;
    QString Out;
    QString Err;
};

inline TToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline bool WriteBytes(const QString& file, const QByteArray& data) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray FileHash(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every row of both tables of a folder, IDs included.
inline QStringList TableRows(const QString& dbDir) {
    QStringList out;
    for (const TGroupRow& g : TestRows::Groups(dbDir))
        out << QStringLiteral("G %1 %2 %3").arg(g.ID).arg(g.Parent).arg(g.Name);
    for (const TDocRow& d : TestRows::Docs(dbDir))
        out << QStringLiteral("D %1 %2 %3|%4|%5")
                   .arg(d.ID)
                   .arg(d.GroupID)
                   .arg(d.Name, d.Path, d.Notes);
    return out;
}
