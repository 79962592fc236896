// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <stdexcept>

// The one exception type of the platform layer; carries the message shown to the user. It needs
// nothing but QtCore, so that the settings file's editor in the store library can throw it too.
class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
