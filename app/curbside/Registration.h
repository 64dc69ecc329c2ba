#pragma once
// Every component kind that scene files may name.

namespace curb {

class ComponentRegistry;

void RegisterAllComponents(ComponentRegistry& registry);

}  // namespace curb
