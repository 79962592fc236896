// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

// Bundles the results of the Create functions into one TPlatformServices; the braces run those
// calls left to right.
TPlatformServices TPlatformServices::Real() {
    return TPlatformServices{CreateHostFamily(),      CreateHostResources(), CreateGioShell(),
                             CreateAudioSinkOutput(), CreateMessageDialog(), CreateTaskbarHint(),
                             CreateGlobalShortcut()};
}
