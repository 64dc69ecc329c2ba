#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers and click actions of the level play components, the tutorial and the looks of play.
void RegisterRunReaders(ComponentRegistry& registry);

}  // namespace curb
