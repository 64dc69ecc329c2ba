/*
 * Teaches the scene loader to build sound, localization and cosmetic components from JSON. Each
 * reader is registered under a type name, adds its component to the object and copies the fields
 * it finds, falling back to a default for those left out. References to other components go
 * through ComponentRef with the scene context. A few methods are registered as well, under
 * "Type.Method" names, so that scene data can call them. The type and key strings are the scene
 * format: renaming one here breaks the scenes that use it.
 */
#include "presentation/PresentationReaders.h"

#include <memory>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/ButtonClickTools.h"
#include "presentation/CameraManager.h"
#include "presentation/FaceCamera.h"
#include "presentation/FewTools.h"
#include "presentation/HudMotion.h"
#include "presentation/LanguageSwitch.h"
#include "presentation/SceneActions.h"
#include "presentation/LocalizationImage.h"
#include "presentation/LocalizationText.h"
#include "presentation/MaterialManager.h"
#include "presentation/RowLayout.h"

namespace curb {

namespace {

void RegisterAudio(ComponentRegistry& registry) {
  registry.Add("AudioSource", [](GameObject& object, const Json& data, SceneContext&) {
    auto* source = object.AddComponent<AudioSource>();
    source->clip = ReadString(data, "clip", "");
    source->loop = ReadBool(data, "loop", false);
    source->SetEnabled(ReadBool(data, "enabled", true));
  });

  // AudioManager::Awake picks the first track from `bgms` and makes channels for references that
  // are still null, so what is read here has to be in place before Awake runs.
  registry.Add("AudioManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* audio = object.AddComponent<AudioManager>();
    // The field's present value is the fallback, so a key the scene leaves out keeps the clip name
    // set in AudioManager.h.
    auto clip = [&data](const char* key, std::string& field) { field = ReadString(data, key, field); };
    clip("carMoveToBusStopClip", audio->carMoveToBusStopClip);
    clip("carLeaveBusStopClip", audio->carLeaveBusStopClip);
    clip("hitCarClip", audio->hitCarClip);
    clip("helicopterClip", audio->helicopterClip);
    clip("passengerGetInCarClip", audio->passengerGetInCarClip);
    clip("coinClip", audio->coinClip);
    clip("winGameClip", audio->winGameClip);
    clip("loseGameClip", audio->loseGameClip);
    clip("tapButtonClip", audio->tapButtonClip);
    clip("celebrateClip", audio->celebrateClip);
    clip("difficultyIncreaseClip", audio->difficultyIncreaseClip);
    // ReadPaths runs only when the key exists; otherwise the list stays as the component made it.
    if (data.contains("bgms")) audio->bgms = ReadPaths(data, "bgms");
    // Channels the scene does not give are made at creation.
    ComponentRef(context, data, "sound", &audio->sound);
    ComponentRef(context, data, "music", &audio->music);
    ComponentRef(context, data, "walk", &audio->walk);
  });
}

void RegisterLocalization(ComponentRegistry& registry) {
  registry.Add("LocalizationText", [](GameObject& object, const Json& data, SceneContext&) {
    auto* text = object.AddComponent<LocalizationText>();
    text->key = ReadString(data, "key", "");
    // An empty key is only reported: the component stays on the object and loading goes on.
    if (text->key.empty()) Log::Warning("本地化文本没有 key: " + object.name);
  });
  registry.Add("LocalizationImage", [](GameObject& object, const Json& data, SceneContext&) {
    auto* image = object.AddComponent<LocalizationImage>();
    image->zh = ReadString(data, "zh", "");
    image->en = ReadString(data, "en", "");
  });
  registry.Add("LanguageSwitch",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<LanguageSwitch>(); });
}

void RegisterLooks(ComponentRegistry& registry) {
  // Every body material starts as a plain colour; the scene may replace any of
  // the 36 by name: {"materials": {"CarRed": {"color": ..., "texture": ...}}}.
  registry.Add("MaterialManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* materials = object.AddComponent<MaterialManager>();
    auto list = data.find("materials");
    if (list == data.end()) return;
    // A table of the wrong type gives up the whole list, while a bad entry further down costs just
    // that entry. Either way the component stays, with the materials it started with.
    if (!list->is_object()) {
      Log::Error("材质表应为对象: " + object.name);
      return;
    }
    for (const auto& [name, entry] : list->items()) {
      if (!entry.is_object()) {
        Log::Error("材质描述无效: " + name);
        continue;
      }
      // The current material supplies the fallbacks and also proves that the name is known.
      std::shared_ptr<Material> current = materials->GetMaterial(name);
      if (!current) continue;  // unknown name, logged
      // A new material is built and the current one is left unchanged. An entry such as {"CarRed":
      // {"texture": "x"}} keeps the current colour and shader and changes only the texture. Float
      // parameters are not carried over: the new material gets just those listed under "floats".
      auto material = std::make_shared<Material>(name, ReadColor(entry, "color", current->color));
      material->texture = ReadString(entry, "texture", current->texture);
      material->shader = ReadString(entry, "shader", current->shader);
      if (auto floats = entry.find("floats"); floats != entry.end() && floats->is_object())
        for (const auto& [parameter, value] : floats->items()) material->SetFloat(parameter, AsFloat(value, parameter, 0));
      materials->SetMaterial(name, std::move(material));
    }
  });

  registry.Add("CameraManager",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<CameraManager>(); });
  registry.Add("RowLayout", [](GameObject& object, const Json& data, SceneContext&) {
    object.AddComponent<RowLayout>()->spacing = ReadFloat(data, "spacing", 20);
  });
  registry.Add("Bob", [](GameObject& object, const Json& data, SceneContext&) {
    auto* bob = object.AddComponent<Bob>();
    // Bob and Pulse pass their own field values as fallbacks, so their defaults live in the
    // component classes; RowLayout's default of 20 is set in its reader.
    bob->height = ReadFloat(data, "height", bob->height);
    bob->speed = ReadFloat(data, "speed", bob->speed);
  });
  registry.Add("GivesWayTo", [](GameObject& object, const Json& data, SceneContext& context) {
    ComponentRef(context, data, "other", &object.AddComponent<GivesWayTo>()->other);
  });
  registry.Add("Pulse", [](GameObject& object, const Json& data, SceneContext&) {
    auto* pulse = object.AddComponent<Pulse>();
    pulse->amount = ReadFloat(data, "amount", pulse->amount);
    pulse->speed = ReadFloat(data, "speed", pulse->speed);
  });
  registry.Add("FaceCamera", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* face = object.AddComponent<FaceCamera>();
    // Without this key targetCamera stays null, which FaceCamera takes as the main camera.
    ComponentRef(context, data, "targetCamera", &face->targetCamera);
  });
  registry.Add("ButtonClickTools",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<ButtonClickTools>(); });
  registry.Add("FewTools", [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<FewTools>(); });
  // These names are bound to member functions of the component type given in the angle brackets.
  // DisableClick and PlayOut belong together: the first takes the hold on taps, and hiding the
  // object in the second ends it.
  AddPlain<FewTools>(registry, "FewTools.DisableClick", &FewTools::DisableClick);
  AddPlain<FewTools>(registry, "FewTools.PlayAudio", &FewTools::PlayAudio);
  AddPlain<FewTools>(registry, "FewTools.PlayOut", &FewTools::PlayOut);
  AddPlain<LanguageSwitch>(registry, "LanguageSwitch.Switch", &LanguageSwitch::Switch);
}

}  // namespace

void RegisterCosmeticReaders(ComponentRegistry& registry) {
  RegisterAudio(registry);
  RegisterLocalization(registry);
  RegisterLooks(registry);
}

}  // namespace curb
