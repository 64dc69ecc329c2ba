/*
 * Reads click arguments from scene data; a wrong type is logged and replaced by a default, so the
 * action still runs.
 */
#include "presentation/SceneActions.h"

namespace curb {

bool ArgBool(const Json& arg, bool fallback, const std::string& what) {
  if (arg.is_boolean()) return arg.get<bool>();
  if (arg.is_number_integer()) return arg.get<int>() != 0;
  if (!arg.is_null()) Log::Error("点击动作的参数应为布尔值: " + what);
  return fallback;
}

std::string ArgString(const Json& arg, const std::string& what) {
  if (arg.is_string()) return arg.get<std::string>();
  Log::Error("点击动作的参数应为文本: " + what);
  return {};
}

}  // namespace curb
