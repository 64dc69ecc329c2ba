#pragma once
// The running game: every scene object, the clocks and the engine services.
// One World per process (tests make their own); nothing here is global.
//
// A frame, in order: input and pointer events, Update of active components,
// routines whose wait is over, tweens, the navigation crowd, physics sync,
// drawing, then removal of destroyed objects.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"

namespace curb {

class RoutineScheduler;
class TweenManager;
class Physics;
class Navigation;
class Random;
class Input;
class UiSystem;
class Renderer;
class SceneManager;
class ResourceStore;
class KeyValueStore;
class DataFolder;
class HostBridge;
class AudioSystem;

struct WorldOptions {
  uint64_t seed = 1;
};

class World {
 public:
  explicit World(const WorldOptions& options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Builds the template's tree, named template name + "(Clone)".
  GameObject* Instantiate(const Template& recipe, Transform* parent = nullptr);
  GameObject* Instantiate(const Template& recipe, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  // OnDisable and OnDestroy now; the object and its children go at the end of the frame.
  void Destroy(GameObject* object);
  // Keeps a root object (and its children) alive across scene loads.
  void DontDestroyOnLoad(GameObject* object);
  bool SurvivesSceneLoad(const GameObject& object) const;
  // Destroys every object that does not survive scene loads (scene unload).
  void DestroySceneObjects();

  // Objects built inside a construction scope get Awake and OnEnable when the
  // outermost scope ends, so a whole tree is wired up before any code runs.
  void BeginConstruction();
  void EndConstruction();

  // First active object with that name, searched in creation order.
  GameObject* Find(std::string_view name) const;
  // The live object with that creation number (GameObject::id), active or not.
  GameObject* FindById(uint64_t id) const;
  std::vector<GameObject*> RootObjects() const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& object : objects_) {
      if (object->destroyed_ || (!includeInactive && !object->activeInHierarchy_)) continue;
      if (T* found = object->GetComponent<T>()) return found;
    }
    return nullptr;
  }

  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> found;
    for (const auto& object : objects_) {
      if (object->destroyed_ || (!includeInactive && !object->activeInHierarchy_)) continue;
      for (T* typed : object->GetComponents<T>()) found.push_back(typed);
    }
    return found;
  }

  int objectCount() const { return static_cast<int>(objects_.size()); }

  // --- frames
  void Tick(float unscaledSeconds);
  // Advances `frames` frames of `frameSeconds` real time each (headless driver).
  void RunFrames(int frames, float frameSeconds = 1.0f / 60.0f);
  // Runs frames until `done` holds or `maxSeconds` of real time pass; true when done.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds, float frameSeconds = 1.0f / 60.0f);
  // Runs at the draw step of every frame (the window build draws here).
  std::function<void()> onDraw;
  // Whether anything draws this world: looks nobody can see may skip their work.
  bool drawn() const { return static_cast<bool>(onDraw); }

  // --- services
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  RoutineScheduler& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  Physics& physics() { return *physics_; }
  Navigation& navigation() { return *navigation_; }
  Random& random() { return *random_; }
  Input& input() { return *input_; }
  UiSystem& ui() { return *ui_; }
  AudioSystem& audio() { return *audio_; }
  TemplateRegistry& templates() { return templates_; }

  // Stores and host are given by the program (or a test); null until then.
  ResourceStore* resources() const { return resources_; }
  KeyValueStore* store() const { return store_; }
  DataFolder* dataFolder() const { return dataFolder_; }
  HostBridge* host() const { return host_; }
  SceneManager* scenes() const { return scenes_; }
  void SetResources(ResourceStore* value) { resources_ = value; }
  void SetStore(KeyValueStore* value) { store_ = value; }
  void SetDataFolder(DataFolder* value) { dataFolder_ = value; }
  void SetHost(HostBridge* value) { host_ = value; }
  void SetScenes(SceneManager* value) { scenes_ = value; }

  // The game's own state for this world (its play context): made by the game
  // on first use, destroyed after every object so their teardown can still reach it.
  void* gameState() const { return gameState_.get(); }
  void SetGameState(std::shared_ptr<void> state) { gameState_ = std::move(state); }

  // Is the object alive and not destroyed? Safe on dangling weak references.
  static bool Alive(const std::weak_ptr<GameObject>& object);

 private:
  friend class GameObject;
  friend class Component;

  void Register(GameObject& object);
  void AwakeAndEnable(Component& component);
  void CallOnEnable(Component& component);
  void CallOnDisable(Component& component);
  void ComponentAttached(Component& component);
  void ActivationChanged(GameObject& object, bool wasActive);
  void MarkDestroyed(GameObject& object);
  void UpdateComponents();
  void RemoveDestroyed();

  Time time_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Navigation> navigation_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<AudioSystem> audio_;
  TemplateRegistry templates_;

  ResourceStore* resources_ = nullptr;
  KeyValueStore* store_ = nullptr;
  DataFolder* dataFolder_ = nullptr;
  HostBridge* host_ = nullptr;
  SceneManager* scenes_ = nullptr;
  std::shared_ptr<void> gameState_;

  std::vector<std::shared_ptr<GameObject>> objects_;
  // Puts a component that became active and enabled back in the update list.
  void List(Component& component);
  // Drops what no longer needs Start or Update: inactive, disabled, or done.
  void CompactUpdateList();

  // Active, enabled components that still need Start or Update, in attach
  // order. The many without an Update of their own leave after their Start,
  // inactive ones (pooled objects, hidden panels) until they are enabled again.
  std::vector<Component*> updating_;
  size_t updateCursor_ = 0;  // the entry being updated, while a pass runs
  bool updatePass_ = false;
  bool updateListStale_ = false;  // something in the list no longer needs it
  uint64_t nextComponentSerial_ = 1;
  std::vector<Component*> pendingAwake_;
  int constructionDepth_ = 0;
  uint64_t nextObjectId_ = 1;
  bool anyDestroyed_ = false;
};

}  // namespace curb
