// The props list against what ships with it: every text it names is in the
// language table, and the level scene shows each prop with the list's
// picture, caption, shop line and price. A new entry that the scene or the
// table forgets fails here.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Props.h"
#include "economy/PlayerPrefsManager.h"
#include "screens/StoreManager.h"
#include "screens/TipsManager.h"
#include "platform/log/Log.h"
#include "platform/storage/ResourceStore.h"
#include "platform/ui/Widgets.h"
#include "screens/GameUIManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/LocalizationText.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

TEST(PropsList, EveryTextItNamesIsInBothLanguagesAndItsKeysAreDistinct) {
  LogCapture quiet;
  ResourceStore resources(CURBSIDE_RESOURCES);
  std::set<std::string_view> names, storeKeys;
  for (const char* language : {"zh", "en"}) {
    ScopedLocalization scope(&resources, language);
    const LocalizationManager& table = LocalizationManager::GetInstance();
    for (const PropInfo& prop : kProps) {
      SCOPED_TRACE(std::string(prop.name) + " in " + language);
      for (std::string_view key : {prop.titleKey, prop.shopItemKey, prop.shortageKey, prop.boughtKey, prop.gotKey}) {
        EXPECT_TRUE(table.HasKey(key)) << key;
        EXPECT_FALSE(Localize(key).empty()) << key;
      }
      EXPECT_NE(Localize(prop.gotKey).find("{0}"), std::string::npos) << "the gift names its number";
    }
  }
  for (const PropInfo& prop : kProps) {
    EXPECT_TRUE(names.insert(prop.name).second) << prop.name;
    EXPECT_TRUE(storeKeys.insert(prop.storeKey).second) << prop.storeKey;
    EXPECT_GE(prop.price, 0) << prop.name;
  }
}

class PropsInTheScene : public ::testing::Test, public scenetest::GameScene {};

// The first of `root` and its descendants named `name`, depth first; null when none.
GameObject* Named(Transform& root, const std::string& name) {
  if (root.gameObject().name == name) return &root.gameObject();
  for (int i = 0; i < root.childCount(); ++i)
    if (GameObject* found = Named(*root.GetChild(i), name)) return found;
  return nullptr;
}

const LocalizationText* KeyUnder(GameObject* object, const char* child) {
  Transform* found = object ? object->transform().Find(child) : nullptr;
  return found ? found->gameObject().GetComponent<LocalizationText>() : nullptr;
}

TEST_F(PropsInTheScene, EachPropShowsTheListsPictureCaptionShopLineAndPrice) {
  ASSERT_TRUE(loaded);
  ASSERT_NE(GameUIManager::instance.get(), nullptr);
  const auto* shop = world.FindObjectOfType<StoreManager>();
  ASSERT_TRUE(shop && shop->storePanel);
  for (int item = 1; item <= kPropCount; ++item) {
    const PropInfo& prop = kProps[static_cast<size_t>(item - 1)];
    SCOPED_TRACE(prop.name);
    const PropButton& button = GameUIManager::instance.get()->PropPanel(prop.kind);
    ASSERT_NE(button.propButton, nullptr) << "the scene names " << prop.name << "Panel";
    GameObject& face = button.propButton->gameObject();
    ASSERT_NE(face.GetComponent<Image>(), nullptr);
    EXPECT_EQ(face.GetComponent<Image>()->sprite, prop.sprite);
    const LocalizationText* caption = KeyUnder(&face, "Name");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->key, prop.titleKey);

    // The shop's item n sells the list's entry n - 1.
    GameObject* line = Named(shop->storePanel->transform(), "Item" + std::to_string(item));
    ASSERT_NE(line, nullptr);
    const LocalizationText* shopName = KeyUnder(line, "Name");
    ASSERT_NE(shopName, nullptr);
    EXPECT_EQ(shopName->key, prop.shopItemKey);
    Transform* icon = line->transform().Find("Icon");
    ASSERT_TRUE(icon && icon->gameObject().GetComponent<Image>());
    EXPECT_EQ(icon->gameObject().GetComponent<Image>()->sprite, prop.sprite);
    Transform* price = line->transform().Find("BuyButton/Price");
    ASSERT_TRUE(price && price->gameObject().GetComponent<Text>());
    EXPECT_EQ(price->gameObject().GetComponent<Text>()->text, std::to_string(prop.price));

    // The prompts find its use panel and gift by the list's name, and the
    // panel's buttons call the actions named after it (a name nobody knows
    // would have logged an error while the scene loaded).
    const size_t i = PropIndex(prop.kind);
    EXPECT_NE(tips->usePanels[i], nullptr) << prop.promptName << "UsePanel";
    if (prop.giftGuideLevel > 0) {
      EXPECT_NE(tips->giftButtons[i], nullptr) << prop.promptName << "GiftButton";
    }
  }
  EXPECT_EQ(loadErrors, "");
}

// Its tutorial gift comes once, from its own tutorial level's flag, and the
// use panel's gift button shows only while it is still to take.
TEST_F(PropsInTheScene, EachPropsTutorialGiftComesOnceAndItsButtonFollowsTheFlag) {
  ASSERT_TRUE(loaded);
  auto* profile = PlayerPrefsManager::instance.get();
  ASSERT_NE(profile, nullptr);
  for (const PropInfo& prop : kProps) {
    if (prop.giftGuideLevel == 0) continue;
    SCOPED_TRACE(prop.name);
    const size_t i = PropIndex(prop.kind);
    profile->SetGuideLevel(prop.giftGuideLevel, false);
    const int before = profile->propNum(prop.kind);
    tips->OpenOrCloseUseProp(prop.kind, true);
    EXPECT_TRUE(tips->giftButtons[i]->activeSelf());
    tips->GetPropReward(prop.kind, 2);
    tips->GetPropReward(prop.kind, 2);
    EXPECT_EQ(profile->propNum(prop.kind), before + 2);
    EXPECT_TRUE(profile->guideLevel(prop.giftGuideLevel));
    Advance(0.6f);
    tips->OpenOrCloseUseProp(prop.kind, true);
    EXPECT_FALSE(tips->giftButtons[i]->activeSelf());
    tips->OpenOrCloseUseProp(prop.kind, false);
    Advance(0.6f);
  }
}

}  // namespace
}  // namespace curb
