// libFuzzer entry for fuzz::LanguageTable (fuzz/Harness.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/Harness.h"
#include "platform/log/Log.h"

// Limits console logging to Error once at start-up, then passes each input's bytes, which carry no
// terminating zero, to the harness as a view.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  curb::Log::SetConsoleLevel(curb::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  curb::fuzz::LanguageTable(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
