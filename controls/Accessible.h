#pragma once
// What a screen reader learns of the program's own painted controls: the status bar's panels
// with their texts and the free-resources gauge with its value. Installed once, before the
// first such control is asked for.

class QObject;

namespace Accessible {

void InstallFactory();
// The object that stands for one status panel (its text is the panel's name).
QObject* PanelObject(QObject* statusBar, int index);
// Tells an assistive technology that a panel's text changed.
void PanelTextChanged(QObject* statusBar, int index);

} // namespace Accessible
