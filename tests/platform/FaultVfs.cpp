/*
 * Wraps SQLite's default VFS so that a chosen open, read, write or sync call fails with a planned
 * code or kills the process. Register installs the wrapper under its own name, and Open then gives
 * each file a method table whose functions forward to the real file. Four of the operations first
 * ask Fails, which counts the call and compares it with the plan. Plan and counters are one global
 * state shared by all files opened this way, so Arm starts the count afresh for all of them.
 */
#include "tests/platform/FaultVfs.h"

#include <sqlite3.h>

#include <array>
#include <csignal>
#include <cstring>

namespace curb {

namespace {

struct State {
  bool armed = false;
  FaultPlan plan;
  // Indexed by the FaultOp value, so the size has to grow with that enum.
  std::array<int, 4> calls{};
  int injected = 0;
};
State state;

// Null until Register has run; it doubles as the "already registered" mark.
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;

// Counts the call; true when it is to fail.
bool Fails(FaultOp op) {
  // Counting comes before the armed check, so a run without faults can measure how many calls
  // there are to target. With nth = 3, calls 1 and 2 pass and 3 fails; call 4 fails only if the
  // plan is sticky.
  const int count = ++state.calls[static_cast<int>(op)];
  if (!state.armed || state.plan.op != op) return false;
  if (count == state.plan.nth || (state.plan.sticky && count > state.plan.nth)) {
    // The process dies before the real operation is forwarded, as in a crash just ahead of it.
    if (state.plan.kill) ::raise(SIGKILL);
    ++state.injected;
    return true;
  }
  return false;
}

struct FaultFile {
  // Has to stay the first member: SQLite only knows a sqlite3_file pointer, which Real casts back
  // to FaultFile.
  sqlite3_file base;
  sqlite3_file* real;  // lives right after this struct
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
  if (Fails(FaultOp::Read)) return state.plan.code;
  return Real(file)->pMethods->xRead(Real(file), data, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  // A failed write returns before forwarding, so none of its bytes reach the real file.
  if (Fails(FaultOp::Write)) return state.plan.code;
  return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) { return Real(file)->pMethods->xTruncate(Real(file), size); }
int Sync(sqlite3_file* file, int flags) {
  if (Fails(FaultOp::Sync)) return state.plan.code;
  return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Real(file)->pMethods->xFileSize(Real(file), size); }
int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) { return Real(file)->pMethods->xFileControl(Real(file), op, arg); }
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); }
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag); }
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  // No memory maps: every read goes through Read, where faults are.
  *out = nullptr;
  (void)file, (void)offset, (void)amount;
  return SQLITE_OK;
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  (void)page;
  return Real(file)->pMethods->xUnfetch(Real(file), offset, nullptr);
}

// Filled by position, so the order must match sqlite3_io_methods. Version 3 is what makes SQLite
// look at the shared-memory and fetch entries.
const sqlite3_io_methods kMethods = {
    3,        Close,   Read,    Write,    Truncate,   Sync,  FileSize, Lock,   Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* wrapper = reinterpret_cast<FaultFile*>(file);
  // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the real
  // file has methods of its own to close with.
  wrapper->base.pMethods = nullptr;
  wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
  if (Fails(FaultOp::Open)) return state.plan.code;
  const int rc = real->xOpen(real, name, wrapper->real, flags, outFlags);
  if (wrapper->real->pMethods != nullptr) wrapper->base.pMethods = &kMethods;
  return rc;
}

}  // namespace

void FaultVfs::Register() {
  if (real != nullptr) return;
  real = sqlite3_vfs_find(nullptr);
  vfs = *real;
  // SQLite allocates this many bytes per file: the wrapper, then the real VFS's own file object,
  // which Open places at wrapper + 1.
  vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
  vfs.zName = kName;
  vfs.pNext = nullptr;
  vfs.xOpen = Open;
  // The 0 leaves the default VFS unchanged, so a connection has to ask for kName to get faults.
  sqlite3_vfs_register(&vfs, 0);
}

void FaultVfs::Arm(const FaultPlan& plan) {
  state.armed = true;
  state.plan = plan;
  state.calls = {};
  state.injected = 0;
}

void FaultVfs::Disarm() {
  state.armed = false;
  // The injected count is kept, so a test can still read it after disarming.
  state.calls = {};
}

int FaultVfs::Calls(FaultOp op) { return state.calls[static_cast<int>(op)]; }
int FaultVfs::Injected() { return state.injected; }

const char* ToString(FaultOp op) {
  switch (op) {
    case FaultOp::Open: return "open";
    case FaultOp::Read: return "read";
    case FaultOp::Write: return "write";
    case FaultOp::Sync: return "sync";
  }
  return "?";
}

}  // namespace curb
