/*
 * Keeps templates by name and hands out raw pointers to them. Replacing a template assigns into
 * the existing one, so those pointers then see the new recipe, while Remove and Clear end their
 * validity.
 */
#include "platform/scene/Template.h"

namespace curb {

const Template* TemplateRegistry::Add(Template recipe) {
  recipe.world = world_;
  auto found = templates_.find(recipe.name);
  if (found != templates_.end()) {
    *found->second = std::move(recipe);  // same address: holders keep working
    return found->second.get();
  }
  auto stored = std::make_shared<Template>(std::move(recipe));
  const Template* raw = stored.get();
  // Moving the shared pointer leaves the Template in place, so raw->name can still be read.
  templates_.emplace(raw->name, std::move(stored));
  return raw;
}

const Template* TemplateRegistry::Find(std::string_view name) const {
  auto found = templates_.find(name);
  return found == templates_.end() ? nullptr : found->second.get();
}

void TemplateRegistry::Remove(std::string_view name) {
  auto found = templates_.find(name);
  if (found != templates_.end()) templates_.erase(found);
}

}  // namespace curb
