#include "platform/storage/StoreSync.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// One copy to IndexedDB at a time; writes made meanwhile go in one more copy after it.
EM_JS(void, curbside_sync_store, (), {
  if (typeof FS === 'undefined' || !FS.syncfs) return;
  if (Module.curbsideSyncing) {
    Module.curbsideSyncAgain = true;
    return;
  }
  Module.curbsideSyncing = true;
  FS.syncfs(false, function(error) {
    Module.curbsideSyncing = false;
    if (error) {
      console.error('store: copying the profile to IndexedDB failed: ' + error);
      // The page tells the player (a full disk reads differently).
      if (Module.curbsideStoreFailed) Module.curbsideStoreFailed(error);
    }
    if (Module.curbsideSyncAgain) {
      Module.curbsideSyncAgain = false;
      _curbside_sync_store_again();
    }
    if (Module.onStoreSynced) Module.onStoreSynced();
  });
});

extern "C" EMSCRIPTEN_KEEPALIVE void curbside_sync_store_again() { curbside_sync_store(); }
#endif

namespace curb {

void StoreWritten() {
#ifdef __EMSCRIPTEN__
  curbside_sync_store();
#endif
}

}  // namespace curb
