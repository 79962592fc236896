// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A refused store operation in the store's tests.

#include "catalog/store/DatabaseError.h"
#include <QString>
#include <QTest>

// Runs action, which must be refused with EDatabaseError, and returns the refusal's message.
// An action that goes through fails the running test with whenNone and returns an empty message.
template <class F> QString RefusalOf(F&& action, const char* whenNone = "no error") {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    QTest::qFail(whenNone, __FILE__, __LINE__);
    return QString();
}
