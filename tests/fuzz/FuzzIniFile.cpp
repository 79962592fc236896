// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reader over arbitrary file contents: reading never fails or crashes, and writing
// keys of one section changes nothing that another key reads.
#include "catalog/files/IniFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
QString Put(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
    return name;
}

struct TKey {
    const char* Section;
    const char* Key;
};
const TKey Keys[] = {{"Options", "ShowIcon"},
                     {"Options", "Sound"},
                     {"TfmMain", "Left"},
                     {"TfmMain", "State"},
                     {"options", "SOUND"},
                     {"", ""},
                     {"a", "b"},
                     {"Other", "ShowIcon"}};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-ini-XXXXXX"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = Put(dir.filePath(QStringLiteral("Ferlax.ini")), bytes);

    TIniFile ini(file);
    QStringList before;
    for (const TKey& k : Keys) {
        const QString s = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
        before << ini.ReadString(s, key, QStringLiteral("<none>"));
        (void)ini.ReadInteger(s, key, -7);
        (void)ini.ReadBool(s, key, true);
        (void)ini.SectionExists(s);
        (void)ini.ValueExists(s, key);
    }
    qint32 n = 0;
    (void)TIniFile::ParseInteger(QString::fromUtf8(bytes.left(40)), n);

    // Two writes in section "Written", which the input may or may not have.
    ini.WriteString(QStringLiteral("Written"), QStringLiteral("Text"), QStringLiteral("a b=c"));
    ini.WriteInteger(QStringLiteral("Written"), QStringLiteral("Number"), -123456);

    TIniFile again(Put(dir.filePath(QStringLiteral("again.ini")), ini.Text()));
    if (again.ReadString(QStringLiteral("Written"), QStringLiteral("Text"), QString()) !=
            QStringLiteral("a b=c") ||
        again.ReadInteger(QStringLiteral("Written"), QStringLiteral("Number"), 0) != -123456)
        std::abort(); // a written value does not read back
    int i = 0;
    for (const TKey& k : Keys)
        if (again.ReadString(QString::fromLatin1(k.Section), QString::fromLatin1(k.Key),
                             QStringLiteral("<none>")) != before[i++])
            std::abort(); // a write changed another key
    return 0;
}
