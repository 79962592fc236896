#include "platform/Platform.h"

// Not built yet.
std::shared_ptr<ISoundOutput> CreateAudioSinkOutput() { return nullptr; }
