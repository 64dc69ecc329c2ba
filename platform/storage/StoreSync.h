#pragma once
// Called after every committed write to the store. On the desktop the write
// is on disk already; in the browser the file lives in memory and is copied
// to IndexedDB here, so closing the tab loses at most the write in flight.

namespace curb {

void StoreWritten();

}  // namespace curb
