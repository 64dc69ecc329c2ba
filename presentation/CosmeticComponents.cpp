/*
 * Registers scene readers for the audio and material managers. A reader gets the object being
 * built and its JSON data, and adds the component to that object.
 */
#include "presentation/CosmeticComponents.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "presentation/AudioManager.h"
#include "presentation/MaterialManager.h"

namespace curb {

void RegisterCosmeticComponents(ComponentRegistry& registry) {
  registry.Add("AudioManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* audio = object.AddComponent<AudioManager>();
    // The field's present value goes in as the fallback, so a clip the scene does not name keeps
    // its default: without "coinClip" it stays "coin". `field` is a reference, so the result lands
    // directly in the component.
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
    clip("difficultyIncreaseClip", audio->difficultyIncreaseClip);
  });

  // The 36 plain-colour materials are made in code; the scene only places the manager.
  registry.Add("MaterialManager", [](GameObject& object, const Json&, SceneContext&) {
    // The JSON parameter is unnamed because nothing is read from it.
    object.AddComponent<MaterialManager>();
  });
}

}  // namespace curb
