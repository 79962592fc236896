#include "platform/Platform.h"

// Not built yet.
std::shared_ptr<IPlatformFamily> CreateHostFamily() { return nullptr; }
