// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key presses held during a short wait for the catalogue are replayed through the window's
// shortcuts (the focused control first, as a key typed then would be), so that a command's key
// typed during the wait runs it.

// Installs the replay for the program's held keys (catalog/store/BusyWait.h).
void InstallHeldKeyReplay();
