// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Error.h"
#include <QString>

// The one exception type of the platform layer; carries the message shown to the user. It needs
// nothing but QtCore, so that the settings file's editor in the store library can throw it too.
class EPlatformError : public EError {
public:
    using EError::EError;
};
