#pragma once
// In the browser the game's files live in memory and are copied to IndexedDB (IDBFS) by a sync:
// every committed write asks for one, so a closed tab loses nothing that was saved. The page mounts
// the folder and loads it back before the game starts (web/pre.js). No-op on the desktop.

namespace Engine {

void SyncBrowserStorage();

}  // namespace Engine
