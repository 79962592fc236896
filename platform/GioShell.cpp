#include "platform/Platform.h"

// Not built yet.
std::shared_ptr<IShell> CreateGioShell() { return nullptr; }
