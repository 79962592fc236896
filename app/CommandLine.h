// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read before any window or display exists: --help and --version
// answer on stdout and end the program; an unknown option or argument is an error (exit 2).
// Qt's own options (-platform, -style, -display, …) pass through to the application.
#pragma once

#include <QString>
#include <QStringList>

class TCommandLine {
public:
    enum class TAction { Run, Help, Version, Error };

    // Reads the arguments, the program's name first, as the program entry received them.
    static TCommandLine Parse(const QStringList& arguments);

    TAction Action() const { return FAction; }
    // What the start asks beyond running the program: --quick-open shows the quick-open box,
    // --open ID opens that shortcut (of the program already running in the folder, or of one
    // started hidden in the tray).
    enum class TRequest { None, QuickOpen, Open };
    TRequest Request() const { return FRequest; }
    qint32 OpenId() const { return FOpenId; }
    // What --help or --version prints, or the error's line for stderr.
    QString Text() const { return FText; }
    // The exit code of an action that ends the program.
    int ExitCode() const { return FAction == TAction::Error ? 2 : 0; }

    static QString HelpText();
    static QString VersionText();

private:
    TAction FAction = TAction::Run;
    TRequest FRequest = TRequest::None;
    qint32 FOpenId = 0;
    QString FText;
};
