#pragma once
// A template is a named recipe that builds an object tree with its components.
// World::Instantiate names the copy template name + "(Clone)".

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace curb {

class GameObject;
class World;

struct Template {
  std::string name;
  // Fills in the copy's root (already named and parented): children, components, fields.
  std::function<void(GameObject& root)> build;
  // The world whose registry holds the template (set by TemplateRegistry::Add).
  World* world = nullptr;
};

class TemplateRegistry {
 public:
  explicit TemplateRegistry(World* world = nullptr) : world_(world) {}

  // Adds or replaces a template; the returned pointer stays valid while registered.
  const Template* Add(Template recipe);
  const Template* Find(std::string_view name) const;
  void Remove(std::string_view name);
  void Clear() { templates_.clear(); }

 private:
  World* world_;
  std::map<std::string, std::shared_ptr<Template>, std::less<>> templates_;
};

}  // namespace curb
