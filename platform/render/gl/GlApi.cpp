/*
 * Defines the GL function pointers as null and fills them from the shared list. Load stops at the
 * first absent name, leaving later pointers untouched, so none should be used after it fails.
 */
#include "platform/render/gl/GlApi.h"

#include <string>

namespace curb::gl {

#define CURB_GL_DEFINE(type, name) type name = nullptr;
CURB_GL_FUNCTIONS(CURB_GL_DEFINE)
#undef CURB_GL_DEFINE

#ifdef __EMSCRIPTEN__
const char* const kShaderHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
const char* const kShaderHeader = "#version 330 core\n";
#endif

bool Load(ProcLookup lookup, const char** missing) {
#define CURB_GL_LOAD(type, name)                                   \
  name = reinterpret_cast<type>(lookup("gl" #name));               \
  if (!name) {                                                     \
    if (missing) *missing = "gl" #name;                            \
    return false;                                                  \
  }
  // The GetString row, for example, looks up "glGetString".
  CURB_GL_FUNCTIONS(CURB_GL_LOAD)
#undef CURB_GL_LOAD
  return true;
}

}  // namespace curb::gl
