// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IconProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeType>
#include <QStringList>

namespace {

const QString FallbackTheme = QStringLiteral("ferlax-fallback");
const QString FallbackRoot = QStringLiteral(":/icons/ferlax-fallback/scalable/");

// One of our own pictures by its theme name, or a null icon when we draw none of that name.
QIcon OwnIcon(const QString& name) {
    for (const char* context : {"mimetypes/", "places/"}) {
        const QString file = FallbackRoot + QLatin1String(context) + name + QStringLiteral(".svg");
        if (QFile::exists(file))
            return QIcon(file);
    }
    return QIcon();
}

// The user's theme first (with ours behind it), then our pictures directly, in the given order;
// the generic unknown-type picture when none of the names is drawn anywhere.
QIcon IconFromNames(const QStringList& themeNames, const QStringList& ownNames) {
    for (const QString& name : themeNames) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    for (const QString& name : ownNames) {
        if (name.isEmpty())
            continue;
        const QIcon icon = OwnIcon(name);
        if (!icon.isNull())
            return icon;
    }
    const QIcon unknown = QIcon::fromTheme(QStringLiteral("unknown"));
    return unknown.isNull() ? OwnIcon(QStringLiteral("unknown")) : unknown;
}

// The picture of a whole family of types, for a type that neither theme names.
QString CategoryIconName(const QString& mimeName) {
    if (mimeName == QLatin1String("inode/directory"))
        return QStringLiteral("folder");
    const QString major = mimeName.section(QLatin1Char('/'), 0, 0);
    if (major == QLatin1String("text"))
        return QStringLiteral("text-x-generic");
    if (major == QLatin1String("image") || major == QLatin1String("audio") ||
        major == QLatin1String("video"))
        return major + QStringLiteral("-x-generic");
    return QString();
}

// The lower-case text after the last dot of the file name; empty for a name without one, a
// hidden file's leading dot and a trailing dot.
// The name's extension, after its last dot; empty when the name has none.
QStringView SuffixOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1 || dot == path.size() - 1)
        return {};
    return QStringView(path).mid(dot + 1);
}

// The key of an extension in lower case. An extension already in lower-case ASCII (nearly every
// one) is looked up in place, without a copy of its text.
QString LowerKey(QStringView suffix) {
    for (const QChar c : suffix)
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return suffix.toString().toLower();
    return QString::fromRawData(suffix.data(), suffix.size());
}

} // namespace

void InstallFallbackIconTheme() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    Q_INIT_RESOURCE(icons);
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral(":/icons"))) {
        paths << QStringLiteral(":/icons");
        QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setFallbackThemeName(FallbackTheme);
    // Without a desktop theme Qt looks up no theme at all, not even the fallback.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(FallbackTheme);
}

TIconProvider::TIconProvider() {
    InstallFallbackIconTheme();
}

QIcon TIconProvider::AssociatedIcon(const QString& path) {
    const QStringView extension = SuffixOf(path);
    if (!extension.isEmpty()) {
        const QString key = LowerKey(extension);
        auto it = FSuffixes.find(key);
        if (it == FSuffixes.end()) {
            // kept with text of its own, not the path's
            const QString suffix(key.constData(), key.size());
            ++FExtensionLookups;
            TSuffixEntry entry;
            const QMimeType mime = FMimes.mimeTypeForFile(QStringLiteral("x.") + suffix,
                                                          QMimeDatabase::MatchExtension);
            entry.Usable = mime.isValid() && !mime.isDefault();
            if (entry.Usable)
                entry.Icon = IconForMime(mime);
            it = FSuffixes.insert(suffix, entry);
        }
        if (it->Usable)
            return it->Icon;
    }
    return SniffedIcon(path);
}

QIcon TIconProvider::SniffedIcon(const QString& path) {
    if (path.isEmpty())
        return IconForMimeName(QString());
    // isDir() first: its one stat answers exists() as well
    const QFileInfo info(path);
    if (info.isDir())
        return IconForMimeName(QStringLiteral("inode/directory"));
    if (!info.exists())
        return IconForMimeName(QString());
    // Whole-name patterns (Makefile, README) first, then the contents.
    return IconForMime(FMimes.mimeTypeForFile(info, QMimeDatabase::MatchDefault));
}

QIcon TIconProvider::IconForMimeName(const QString& name) {
    if (name.isEmpty()) {
        auto it = FMimeIcons.find(QString());
        if (it == FMimeIcons.end()) {
            ++FIconLookups;
            it = FMimeIcons.insert(QString(), IconFromNames({}, {}));
        }
        return *it;
    }
    return IconForMime(FMimes.mimeTypeForName(name));
}

QIcon TIconProvider::IconForMime(const QMimeType& mime) {
    const QString name = mime.name();
    auto it = FMimeIcons.find(name);
    if (it != FMimeIcons.end())
        return *it;
    ++FIconLookups;

    const QStringList themeNames{mime.iconName(), mime.genericIconName()};
    QStringList ownNames = themeNames;
    for (const QString& ancestorName : mime.allAncestors()) {
        const QMimeType ancestor = FMimes.mimeTypeForName(ancestorName);
        if (ancestor.isValid() && !ancestor.isDefault())
            ownNames << ancestor.iconName() << ancestor.genericIconName();
    }
    ownNames << CategoryIconName(name);
    for (const QString& ancestorName : mime.allAncestors())
        ownNames << CategoryIconName(ancestorName);
    ownNames.removeDuplicates();

    const QIcon icon =
        mime.isDefault() ? IconFromNames({}, {}) : IconFromNames(themeNames, ownNames);
    return *FMimeIcons.insert(name, icon);
}
