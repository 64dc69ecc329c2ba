#pragma once
// A SQLite VFS over the system's own that fails chosen file operations, the
// way SQLite's own tests inject I/O errors: arm a plan, open a store through
// FaultVfs::kName, and the Nth open, read, write or sync from then on returns
// the planned error (and, when sticky, every later one of that kind too).
// Test code only: one plan at a time, not thread-safe.

namespace curb {

enum class FaultOp { Open, Read, Write, Sync };

struct FaultPlan {
  FaultOp op = FaultOp::Read;
  int nth = 1;          // 1 = the first call after Arm
  int code = 10;        // SQLITE_IOERR
  bool sticky = false;  // keep failing after the first
  bool kill = false;    // end the process with SIGKILL there instead (a kill at that point)
};

class FaultVfs {
 public:
  static constexpr const char* kName = "curbside-fault";
  // Registers the VFS once (not as the default).
  static void Register();
  static void Arm(const FaultPlan& plan);
  static void Disarm();
  // Calls of `op` since the last Arm or Disarm.
  static int Calls(FaultOp op);
  // Faults returned since the last Arm.
  static int Injected();
};

const char* ToString(FaultOp op);

}  // namespace curb
