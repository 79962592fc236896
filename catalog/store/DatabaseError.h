// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Error.h"
#include <QString>

// The one exception type of the table store; carries the engine's (SQLite's) or the store's
// message, which the application's error report shows.
class EDatabaseError : public EError {
public:
    using EError::EError;
};
