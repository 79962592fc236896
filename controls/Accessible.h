// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader learns of the status bar's painted panels: each with its text. Installed
// once, before the first status bar is asked for.

class QObject;

namespace Accessible {

void InstallFactory();
// The object that stands for one status panel (its text is the panel's name).
QObject* PanelObject(QObject* statusBar, int index);
// Tells an assistive technology that a panel's text changed.
void PanelTextChanged(QObject* statusBar, int index);

} // namespace Accessible
