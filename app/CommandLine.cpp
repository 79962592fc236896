// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include <QCommandLineParser>

#ifndef FERLAX_VERSION
#define FERLAX_VERSION "1.0"
#endif

namespace {
// Qt's application options: the application takes them out of the arguments itself.
const char* const QtValueOptions[] = {"platform",
                                      "platformpluginpath",
                                      "platformtheme",
                                      "plugin",
                                      "qwindowgeometry",
                                      "qwindowicon",
                                      "qwindowtitle",
                                      "session",
                                      "display",
                                      "geometry",
                                      "name",
                                      "title",
                                      "visual",
                                      "style",
                                      "stylesheet",
                                      "fontengine",
                                      "qmljsdebugger"};
const char* const QtFlagOptions[] = {"reverse",     "sync",        "nograb", "dograb",
                                     "widgetcount", "testability", "ncols",  "cmap"};
} // namespace

QString TCommandLine::HelpText() {
    return QStringLiteral(
        "Usage: ferlax [--help] [--version]\n"
        "\n"
        "Ярлыкарь 1.0, a catalogue of document shortcuts in a tree of groups.\n"
        "The catalogue (the folder DB) and the settings file Ferlax.ini are those of the\n"
        "working folder the program is started in; ferlax-launch starts it in the user's\n"
        "own folder ($XDG_DATA_HOME/ferlax).\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "\n"
        "Qt's own options (-platform, -style, -display, ...) are passed to Qt.\n");
}

QString TCommandLine::VersionText() {
    return QStringLiteral("ferlax %1\n").arg(QStringLiteral(FERLAX_VERSION));
}

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are single-dash words; ours are -h/--help and -v/--version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : QtValueOptions)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : QtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    TCommandLine result;
    if (!parser.parse(arguments)) {
        result.FAction = TAction::Error;
        result.FText = QStringLiteral("ferlax: %1\nTry 'ferlax --help'.\n").arg(parser.errorText());
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.FAction = TAction::Error;
        result.FText = QStringLiteral("ferlax: unexpected argument '%1'\nTry 'ferlax --help'.\n")
                           .arg(parser.positionalArguments().constFirst());
        return result;
    }
    if (parser.isSet(help)) {
        result.FAction = TAction::Help;
        result.FText = HelpText();
    } else if (parser.isSet(version)) {
        result.FAction = TAction::Version;
        result.FText = VersionText();
    }
    return result;
}
