// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include <QCommandLineParser>

#ifndef FERLAX_VERSION
// Turns the argument list into a TCommandLine that says what to do, what to ask of the running
// program and what to print. Parse declares the program's options and Qt's, then goes through the
// errors in turn, returning at the first, and only then looks at help and version. Nothing is
// printed and the program is not ended here: the caller acts on the action, text and exit code.
// This fallback version serves a build that defines none.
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
// Kept apart from the options with a value, because the parser gives such an option the next
// argument: were sync among them, "-sync --help" would swallow --help as its value.
const char* const QtFlagOptions[] = {"reverse",     "sync",        "nograb", "dograb",
                                     "widgetcount", "testability", "ncols",  "cmap"};
} // namespace

// Written by hand, not generated by the parser, so an option added to Parse needs its lines here
// too.
QString TCommandLine::HelpText() {
    return QStringLiteral(
        "Usage: ferlax [--quick-open | --open ID] [--help] [--version]\n"
        "\n"
        "Ярлыкарь 1.0, a catalogue of document shortcuts in a tree of groups.\n"
        "The catalogue (the folder DB) and the settings file Ferlax.ini are those of the\n"
        "working folder the program is started in; ferlax-launch starts it in the user's\n"
        "own folder ($XDG_DATA_HOME/ferlax).\n"
        "\n"
        "      --quick-open  show the quick-open box of the program running in this\n"
        "                    folder (started hidden in the tray if it is not running);\n"
        "                    bind it to a key where the desktop offers no key to programs\n"
        "      --open ID     open the shortcut with this ID as a double click does;\n"
        "                    exit 1 when the catalogue holds none\n"
        "  -h, --help        show this help and exit\n"
        "  -v, --version     show the version and exit\n"
        "\n"
        "Qt's own options (-platform, -style, -display, ...) are passed to Qt.\n");
}

// Ends in a newline, as the help and error texts do. With the fallback version it gives "ferlax
// 1.0".
QString TCommandLine::VersionText() {
    return QStringLiteral("ferlax %1\n").arg(QStringLiteral(FERLAX_VERSION));
}

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are single-dash words; ours are -h/--help and -v/--version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // With single-dash words read as long names, -h is found as the name "h", and -platform is one
    // option rather than a cluster of letters.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption quickOpen(QStringLiteral("quick-open"));
    // The value name is what makes the option take a value; an --open that ends the line fails in
    // parse().
    const QCommandLineOption open(QStringLiteral("open"), QString(), QStringLiteral("ID"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(quickOpen);
    parser.addOption(open);
    // Declared only to be accepted: without them "-platform xcb" would be an unknown option. Their
    // values are not read here.
    for (const char* name : QtValueOptions)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : QtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    TCommandLine result;
    // parse() reports failure by its result, where process() would print and exit by itself. Since
    // this comes first, an unknown option is an error even beside --help.
    if (!parser.parse(arguments)) {
        result.FAction = TAction::Error;
        result.FText = QStringLiteral("ferlax: %1\nTry 'ferlax --help'.\n").arg(parser.errorText());
        return result;
    }
    // No bare arguments are taken: "ferlax 12" is refused, naming the 12. Only the first is named.
    if (!parser.positionalArguments().isEmpty()) {
        result.FAction = TAction::Error;
        result.FText = QStringLiteral("ferlax: unexpected argument '%1'\nTry 'ferlax --help'.\n")
                           .arg(parser.positionalArguments().constFirst());
        return result;
    }
    if (parser.isSet(quickOpen) && parser.isSet(open)) {
        result.FAction = TAction::Error;
        result.FText = QStringLiteral(
            "ferlax: --quick-open and --open cannot be given together\nTry 'ferlax --help'.\n");
        return result;
    }
    if (parser.isSet(open)) {
        bool number = false;
        // Accepts whole decimal numbers that fit an int: "12" gives 12, while "abc" and
        // "3000000000" clear the flag. Zero and negative numbers pass, and whether the catalogue
        // holds the ID is not checked here.
        result.FOpenId = parser.value(open).toInt(&number);
        if (!number) {
            result.FAction = TAction::Error;
            result.FText = QStringLiteral("ferlax: --open needs a shortcut's ID, a whole number, "
                                          "not '%1'\nTry 'ferlax --help'.\n")
                               .arg(parser.value(open));
            return result;
        }
        result.FRequest = TRequest::Open;
    } else if (parser.isSet(quickOpen)) {
        result.FRequest = TRequest::QuickOpen;
    }
    // Help wins over version when both are given. A request read above stays set: "--open 12
    // --help" gives the action Help with the request Open, so the caller must look at the action
    // first.
    if (parser.isSet(help)) {
        result.FAction = TAction::Help;
        result.FText = HelpText();
    } else if (parser.isSet(version)) {
        result.FAction = TAction::Version;
        result.FText = VersionText();
    }
    // With no options this is still the default: Run, no request, ID 0 and no text.
    return result;
}
