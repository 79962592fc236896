// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <stdexcept>

// The one base of the program's own errors: the store's (EDatabaseError), the platform layer's
// (EPlatformError) and the exchange files' (Exchange::EExchangeError). Each carries the message
// shown to the user, which the application's error report and the tool's stderr take from here.
// It needs nothing but QtCore, so that every library can throw and catch it.
class EError : public std::runtime_error {
public:
    explicit EError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
