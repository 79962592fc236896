#include "app/Main.h"

// Not built yet.
QString TfmMain::SettingsFileName() const { return FAppDir + QStringLiteral("/Ferlax.ini"); }
void TfmMain::ReadSettings() {}
void TfmMain::WriteSettings() {}
