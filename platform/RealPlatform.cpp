#include "platform/Platform.h"

TPlatformServices TPlatformServices::Real() {
    return TPlatformServices{CreateHostFamily(),      CreateHostResources(),
                             CreateGioShell(),        CreateAudioSinkOutput(),
                             CreateMessageDialog(),   CreateTaskbarHint()};
}
