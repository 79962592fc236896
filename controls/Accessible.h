// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader learns of the controls that draw their parts themselves: the status
// bar's panels, each with its text, and the rows of the shortcut list and the group tree
// (controls/ListAccessible.h). Installed once, before the first of them is asked for.

class QObject;

namespace Accessible {

void InstallFactory();
// The object that stands for one status panel (its text is the panel's name).
QObject* PanelObject(QObject* statusBar, int index);
// Tells an assistive technology that a panel's text changed.
void PanelTextChanged(QObject* statusBar, int index);

} // namespace Accessible
