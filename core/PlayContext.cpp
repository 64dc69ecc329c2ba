/*
 * Ties a context to its world as the game state, made on first request, and keeps a process-wide
 * pointer to the newest one.
 */
#include "core/PlayContext.h"

#include "platform/scene/World.h"

namespace curb {

namespace {
// The one process-wide pointer: what the `instance` accessors read.
PlayContext* current = nullptr;
}  // namespace

PlayContext::PlayContext(World& world) : world_(world) { current = this; }

PlayContext::~PlayContext() {
  // A newer context may have taken the pointer since; it must keep it.
  if (current == this) current = nullptr;
}

PlayContext& PlayContext::Of(World& world) {
  if (PlayContext* found = Find(world)) return *found;
  auto made = std::make_shared<PlayContext>(world);
  PlayContext& context = *made;
  world.SetGameState(std::move(made));
  return context;
}

// The cast is unchecked, so a world's game state must be a PlayContext or null.
PlayContext* PlayContext::Find(World& world) { return static_cast<PlayContext*>(world.gameState()); }

PlayContext* PlayContext::Current() { return current; }

LevelRun* PlayContext::RunOf(World& world) {
  PlayContext* context = Find(world);
  return context ? context->levelRun.get() : nullptr;
}

}  // namespace curb
