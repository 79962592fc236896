/*
 * Keeps the database aliases in two places: a table in memory for the running session and an
 * INI-like file for later runs. Start reads the file into memory once, and lookups such as
 * AliasPath then use memory only. The persistent alias methods work on the file alone, reading it
 * afresh at each call, so what they change reaches the lookups only after Reset and a new Start.
 * In memory, names are keyed in lower case, while each alias keeps its own spelling for display.
 */
#include "catalog/Session.h"
#include "catalog/DatabaseError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {
// Start compares for equality, so a caller with a higher number is turned away just like one with
// a lower number.
constexpr int EngineInterfaceVersion = 400;

// The engine's configuration file: one section per alias, "KEY=value" lines in it. Lines
// outside the sections that are rewritten (comments, other aliases) are kept as they are.
struct TConfig {
    QStringList Lines;

    // An empty result means that the line is no heading. That includes "[]" and "[ ]", whose lines
    // therefore belong to the section above them.
    static QString SectionName(const QString& line) {
        const QString t = line.trimmed();
        if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            return t.mid(1, t.size() - 2).trimmed();
        return QString();
    }
    // Blank lines count as comments here.
    static bool IsComment(const QString& line) {
        const QString t = line.trimmed();
        return t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
    }
    // Sections in file order with their "KEY=value" lines.
    QList<std::pair<QString, QStringList>> Sections() const {
        // Lines before the first heading belong to no section and are passed over. A name that
        // occurs twice gives two entries.
        QList<std::pair<QString, QStringList>> out;
        for (const QString& line : Lines) {
            const QString name = SectionName(line);
            if (!name.isEmpty())
                out.append({name, {}});
            else if (!out.isEmpty() && !IsComment(line) && line.contains(QLatin1Char('=')))
                out.last().second << line.trimmed();
        }
        return out;
    }
    // Drops every section whose name equals name, ignoring case; true when one was there.
    bool Remove(const QString& name) {
        QStringList kept;
        // The flag changes only at a heading, so everything up to the next heading goes with the
        // section, comments included.
        bool skipping = false, found = false;
        for (const QString& line : Lines) {
            const QString section = SectionName(line);
            if (!section.isEmpty())
                skipping = section.compare(name, Qt::CaseInsensitive) == 0;
            found = found || skipping;
            if (!skipping)
                kept << line;
        }
        Lines = kept;
        return found;
    }
};

// Expects a line with "=" in it, which Sections guarantees for the lines it returns.
QString ParamKey(const QString& line) {
    return line.left(line.indexOf(QLatin1Char('='))).trimmed();
}

// Reads the engine's configuration file. A missing file is an empty configuration; a file
// that exists but cannot be read is an error.
bool LoadConfig(TConfig& config, QString* error) {
    const QString file = TSession::ConfigFile();
    const QFileInfo info(file);
    // A symbolic link whose target is gone does not "exist" either. It must not pass for a missing
    // file, so it goes on to the open below and is reported as an error.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile f(file);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the engine configuration %1").arg(file);
        return false;
    }
    const QByteArray data = f.readAll();
    // readAll cannot report a failure itself. Without this check a file read in part would pass
    // for the whole, and the next save would drop the rest.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read the engine configuration %1").arg(file);
        return false;
    }
    config.Lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (QString& line : config.Lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!config.Lines.isEmpty() && config.Lines.last().isEmpty())
        config.Lines.removeLast();
    return true;
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves
// the old configuration as it was. The folder has to exist before that, hence the mkpath.
void SaveConfig(const TConfig& config) {
    const QString file = TSession::ConfigFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QStringList lines = config.Lines;
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw EDatabaseError(QStringLiteral("Cannot write the engine configuration %1: %2")
                                 .arg(file, out.errorString()));
}

// An alias name must be usable as a section name of the configuration file.
void CheckAliasName(const QString& name) {
    // A bracket or line break would change how the heading is read back, and outer spaces would be
    // lost, as SectionName trims the name.
    if (name.trimmed().isEmpty() || name.trimmed() != name || name.contains(QLatin1Char('[')) ||
        name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n')) ||
        name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('=')))
        throw EDatabaseError(QStringLiteral("Invalid alias name \"%1\"").arg(name));
}

// The first matching key wins, and only the first "=" divides: "PATH=/a=b" gives "/a=b". A missing
// key and an empty value both give an empty string.
QString ParamValue(const QStringList& params, const QString& key) {
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}
} // namespace

TSession& TSession::Default() {
    static TSession session;
    return session;
}

// Returns 0 on success, 1 for another interface version, 2 when SQLite does not initialize and 3
// when the configuration cannot be read. FStarted is set last, so a failed start can be tried
// again, while a repeated call after success does not read the file again.
int TSession::Start(int interfaceVersion) {
    if (interfaceVersion != EngineInterfaceVersion)
        return 1;
    if (FStarted)
        return 0;
    if (sqlite3_initialize() != SQLITE_OK)
        return 2;
    TConfig config;
    if (!LoadConfig(config, nullptr))
        return 3;
    for (const auto& [name, params] : config.Sections()) {
        // The same test lets the first of two sections win when their names differ only in case.
        if (FAliases.contains(name.toLower()))
            continue; // an alias added for this run wins
        // SQLITE is the driver unless a TYPE line in the section names another.
        TAlias alias{name, QStringLiteral("SQLITE"), params};
        for (const QString& line : params)
            if (ParamKey(line).compare(QLatin1String("TYPE"), Qt::CaseInsensitive) == 0)
                alias.Driver = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        FAliases.insert(name.toLower(), alias);
    }
    FStarted = true;
    return 0;
}

bool TSession::IsAlias(const QString& name) const {
    return FAliases.contains(name.toLower());
}

// Changes memory only. Called before Start, the alias takes precedence over a section of the same
// name in the file.
void TSession::AddAlias(const QString& name, const QString& driver, const QStringList& params) {
    CheckAliasName(name);
    if (IsAlias(name))
        throw EDatabaseError(QStringLiteral("Alias \"%1\" already exists").arg(name));
    FAliases.insert(name.toLower(), TAlias{name, driver, params});
}

QString TSession::AliasPath(const QString& name) const {
    const auto it = FAliases.constFind(name.toLower());
    if (it == FAliases.constEnd())
        throw EDatabaseError(QStringLiteral("Unknown database alias \"%1\"").arg(name));
    const QString path = ParamValue(it->Params, QStringLiteral("PATH"));
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Alias \"%1\" has no PATH").arg(name));
    return path;
}

QStringList TSession::AliasNames() const {
    QStringList names;
    for (const TAlias& alias : FAliases)
        names << alias.Name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString TSession::ConfigFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask; otherwise the
    // file would depend on the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/ferlax/engine.ini");
}

// The old section is dropped whole and a new one with just PATH goes to the end of the file, so
// other keys of the old section are not carried over.
void TSession::SavePersistentAlias(const QString& name, const QString& path) {
    CheckAliasName(name);
    // A line break in the path would start a new line in the file, which could be read as another
    // key or heading.
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        throw EDatabaseError(QStringLiteral("Invalid alias path \"%1\"").arg(path));
    TConfig config;
    QString error;
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    config.Remove(name); // also a section spelled in another case
    // Sets the new section off with a blank line, unless the file is empty or already ends in one.
    if (!config.Lines.isEmpty() && !config.Lines.last().trimmed().isEmpty())
        config.Lines << QString();
    config.Lines << QLatin1Char('[') + name + QLatin1Char(']') << QStringLiteral("PATH=") + path;
    SaveConfig(config);
}

bool TSession::RemovePersistentAlias(const QString& name) {
    TConfig config;
    QString error;
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    // Without such a section the file is not rewritten.
    if (!config.Remove(name))
        return false;
    SaveConfig(config);
    return true;
}

// Names are spelled as in the file, and a section without PATH appears with an empty path.
QHash<QString, QString> TSession::PersistentAliases() {
    TConfig config;
    QString error;
    if (!LoadConfig(config, &error))
        throw EDatabaseError(error);
    QHash<QString, QString> out;
    for (const auto& [name, params] : config.Sections())
        out.insert(name, ParamValue(params, QStringLiteral("PATH")));
    return out;
}

// Aliases added for this run are lost too; those in the file come back with the next Start.
void TSession::Reset() {
    FAliases.clear();
    FStarted = false;
    FBeforeFirstWrite = nullptr;
}
