#include "platform/storage/BrowserStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Engine {

void SyncBrowserStorage() {
#ifdef __EMSCRIPTEN__
    // web/pre.js runs one sync at a time and queues one more if a write lands meanwhile.
    EM_ASM({
        if (Module.arSyncStorage) Module.arSyncStorage();
    });
#endif
}

}  // namespace Engine
