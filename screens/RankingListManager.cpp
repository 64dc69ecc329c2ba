/*
 * Makes up a ranking around the player from a level number, writes it into the row widgets and
 * animates the player's row. ShowRankingList builds the entries and hands them to UpdateRankingUI,
 * which ends any earlier rise before it stores, writes and animates. Names and cities are
 * translated only when written, so a language change needs no new list. The rising row is tracked
 * by a weak pointer next to the raw one, because the row may be destroyed during the animation.
 */
#include "screens/RankingListManager.h"

#include <algorithm>
#include <cstdint>

#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "screens/RankingListInfo.h"

namespace curb {

// The order matters: a city's position is both what CityIndex picks for a level and the number in
// its language key. Moving an entry changes both.
const std::array<std::string_view, RankingListManager::kCityCount> RankingListManager::citys = {
    "厦门", "福州", "苏州", "武汉", "成都", "常州", "重庆", "天津", "青岛", "宁波",
    "无锡", "济南", "长沙", "合肥", "郑州", "西安", "佛山", "南通", "北京", "上海",
    "深圳", "广州", "杭州", "南京", "大连", "鄂尔多斯", "东莞", "沈阳", "绍兴", "烟台",
    "嘉兴", "泉州", "唐山", "温州", "南昌", "长春", "珠海", "昆明", "太原", "榆林",
    "秦州", "杨州", "台州", "潍坊", "石家庄", "镇江", "金华", "盐城", "徐州", "湖州",
    "贵阳", "东营", "芜湖", "宜昌", "淄博", "哈尔滨", "乌鲁木齐", "呼和浩特", "洛阳", "威海",
    "惠州", "淮安", "南宁", "包头", "济宁", "兰州", "漳州", "中山", "宁德", "龙岩",
};

// Positions are language keys here too. No entry may equal kPlayerName, since the player's row is
// found by that name.
const std::array<std::string_view, RankingListManager::kNameCount> RankingListManager::possibleNames = {
    "Nessa",  "幸运",     "Gee",     "阿拉拉",   "Bridget", "Can",    "Pilar",    "波波",     "Corbyn",
    "熊大大", "熊老二",   "熊花花",  "Braelynn", "Steef",   "Burroughs", "啊啊啊", "Valiant",  "Verlin",
    "柯丽丽", "Brielle",  "Triska",  "莫得莫得", "Xael",    "大力",   "Shahnaz",  "波妮妮",   "Honon",
    "盖亚~",  "Caoilte",  "芜湖",    "Moon",     "Whitby",  "白白白", "小青龙",   "玄武",     "六重罪",
    "卡布奇洛", "79号",   "Cana",    "Sachiye",  "Kun",
};

namespace {

template <size_t N>
int IndexIn(const std::array<std::string_view, N>& table, std::string_view text) {
  auto found = std::find(table.begin(), table.end(), text);
  return found == table.end() ? -1 : static_cast<int>(found - table.begin());
}

// The row texts go through the language table; a text of neither table shows as it is.
std::string ShownName(const std::string& name) {
  // Tested first because the player's name is not in the table and would otherwise be shown
  // untranslated.
  if (name == RankingListManager::kPlayerName) return Localize("RankName/Me");
  const int index = IndexIn(RankingListManager::possibleNames, name);
  return index < 0 ? name : Localize("RankName/" + std::to_string(index));
}

std::string ShownCity(const std::string& city) {
  const int index = IndexIn(RankingListManager::citys, city);
  return index < 0 ? city : Localize("City/" + std::to_string(index));
}

}  // namespace

// The clamp keeps the remainder from going negative for levels 0 and 1. Levels 1, 2 and 72 all
// give index 0, and level 3 gives 1.
int RankingListManager::CityIndex(int level) { return std::max(level - 2, 0) % kCityCount; }

void RankingListManager::ShowRankingList(int playerRank) {
  UpdateRankingUI(BuildRankingList(playerRank));
}

std::vector<RankingEntry> RankingListManager::BuildRankingList(int level) {
  if (level < 1) {
    Log::Warning("排行榜关卡号无效: " + std::to_string(level) + ", 按第1关生成");
    level = 1;
  }
  // Squared in 64 bits, as an int would overflow from level 46341 on.
  const int64_t squared = static_cast<int64_t>(level) * level;
  // Level 10 gives 70000 + 500 = 70500, so the player ranks 70501. From level 2646 on the quotient
  // is 0 and the base stays at 500.
  const int base = static_cast<int>(7000000 / squared) + 500;
  const int rows = static_cast<int>(rankingListInfos.size());

  std::vector<RankingEntry> list;
  std::set<std::string> usedNames;
  // k is the distance from the player, who is k = 0. Seven rows run from -2 to 4; with fewer than
  // three rows the player is not in the list. The row count is an int so that rows - 3 can go
  // below zero.
  for (int k = -2; k <= rows - 3; ++k) {
    const int rank = base + k + 1;
    if (rank < 1) continue;
    RankingEntry entry;
    entry.rank = rank;
    entry.name = k == 0 ? std::string(kPlayerName) : GetUniqueRandomName(usedNames);
    // The last two of seven rows fall further behind, so the list thins out below the player.
    const int behind = k == 3 ? 5 : k == 4 ? 7 : 1 + k;
    entry.level = std::max(level - behind, 0);
    entry.city = std::string(citys[CityIndex(entry.level)]);
    list.push_back(std::move(entry));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const RankingEntry& a, const RankingEntry& b) { return a.rank < b.rank; });
  return list;
}

std::string RankingListManager::GetUniqueRandomName(std::set<std::string>& usedNames) {
  // Checked before drawing, because the loop below ends only when it hits a free name.
  const bool anyFree = std::any_of(possibleNames.begin(), possibleNames.end(), [&usedNames](std::string_view name) {
    return usedNames.find(std::string(name)) == usedNames.end();
  });
  if (!anyFree) {
    Log::Error("排行榜名字已用完, 行数超过名字数");
    return "";
  }
  Random& random = world().random();
  while (true) {
    std::string name(possibleNames[random.Range(0, kNameCount)]);
    // The insert both tests and reserves the name; a name already taken leads to another draw.
    if (usedNames.insert(name).second) return name;
  }
}

void RankingListManager::UpdateRankingUI(const std::vector<RankingEntry>& list) {
  // Must come first: StartRise takes the row's current position as its target, so a row caught
  // halfway up would come to rest in the wrong place.
  SettleRise();
  // A caller may pass rankingList itself, which then needs no copy.
  if (&list != &rankingList) rankingList = list;
  if (rankingListInfos.empty()) Log::Warning("排行榜没有行, 无法显示");
  WriteRows();
  const size_t rows = std::min(rankingList.size(), rankingListInfos.size());
  for (size_t i = 0; i < rows; ++i) {
    // Only the first row with the player's name rises; a missing row widget is passed over.
    if (rankingList[i].name != kPlayerName || !rankingListInfos[i]) continue;
    StartRise(*rankingListInfos[i]);
    break;
  }
}

void RankingListManager::WriteRows() {
  const size_t rows = std::min(rankingList.size(), rankingListInfos.size());
  for (size_t i = 0; i < rows; ++i) {
    const RankingEntry& entry = rankingList[i];
    if (RankingListInfo* row = rankingListInfos[i])
      row->Show(entry.rank, ShownName(entry.name), ShownCity(entry.city), entry.level);
  }
}

void RankingListManager::Awake() {
  UIManager::Awake();
  // A language switch while the list shows rewrites it.
  languageShown_ = LocalizationManager::languageChanged().Connect([this](const std::string&) {
    // Only the texts are written again, so a rise in progress goes on undisturbed.
    if (!rankingList.empty()) WriteRows();
  });
}

float RankingListManager::CalculateScrollPosition(float targetY) const {
  RectTransform* viewport = scrollRect ? scrollRect->viewport() : nullptr;
  if (!contentPanel || !viewport) return 1;
  const float hidden = contentPanel->rect().height - viewport->rect().height;
  // Every row in view: nothing to scroll, stay at the top.
  if (hidden <= 0) return 1;
  // With 700 of content in a viewport of 400, 300 is hidden: a row at -150 gives 0.5, and one at
  // -600 is clamped to 0, the bottom.
  return std::clamp(targetY / hidden + 1, 0.0f, 1.0f);
}

// The raw pointer may be used only while the row's object is alive.
RankingListInfo* RankingListManager::risingRow() const { return World::Alive(risingObject_) ? risingRow_ : nullptr; }

void RankingListManager::StartRise(RankingListInfo& row) {
  GameObject* object = &row.gameObject();
  auto* rect = object->GetComponent<RectTransform>();
  if (!rect) {
    Log::Warning("排行榜行没有矩形, 不播放动画: " + object->name);
    return;
  }
  // The resting place has to be read before the row is moved down to its start.
  const Vector2 target = rect->anchoredPosition();
  const float contentHeight = contentPanel ? contentPanel->rect().height : 0;
  // Starts at half the content height below the top edge: y is -350 for a content of 700.
  const Vector2 start(target.x, -0.5f * contentHeight);
  rect->SetAnchoredPosition(start);
  object->transform().SetAsLastSibling();
  risingRow_ = &row;
  risingObject_ = object->weak();
  risingTargetY_ = target.y;

  TweenManager& tweens = world().tweens();
  tweens.Scale(object->transform(), kGrowScale, kGrowSeconds)->SetEase(Ease::Linear)->SetUpdate(true);
  const float scrollStart = 0;
  // The scroll runs from the bottom to this position with the same progress as the row, so both
  // arrive together.
  const float scrollEnd = CalculateScrollPosition(target.y);
  WidgetRef<ScrollRect> scroll(scrollRect);
  auto step = [rect, start, target, scroll, scrollStart, scrollEnd](float progress) {
    // x is read anew at each step, so only y is driven. From -350 to -200, half the progress gives
    // -275.
    rect->SetAnchoredPosition(Vector2(rect->anchoredPosition().x, start.y + (target.y - start.y) * progress));
    if (ScrollRect* view = scroll.get())
      view->SetVerticalNormalizedPosition(scrollStart + (scrollEnd - scrollStart) * progress);
  };
  // The tweens die with the row; the manager may go first, so the callback checks it.
  const std::weak_ptr<GameObject> owner = gameObject().weak();
  tweens.Float(0, 1, kRiseSeconds, step, object)
      ->SetEase(Ease::OutQuad)
      ->SetUpdate(true)
      ->OnComplete([this, owner, object, rect, target] {
        if (!World::Alive(owner)) return;
        TweenManager& settle = world().tweens();
        settle.Sequence()
            ->Append(settle.Scale(object->transform(), 1.0f, kSettleSeconds)->SetEase(Ease::Linear))
            ->Append(AnchorMoveY(settle, *rect, target.y, kSettleSeconds)->SetEase(Ease::Linear))
            ->SetUpdate(true)
            ->SetTarget(&gameObject())
            ->OnComplete([this] {
              // Until here the row counts as rising: 3 s of rise and two settling steps of 0.1 s,
              // about 3.2 s in all.
              risingRow_ = nullptr;
              risingObject_.reset();
            });
      });
}

void RankingListManager::SettleRise() {
  GameObject* object = World::Alive(risingObject_) ? risingObject_.lock().get() : nullptr;
  if (object) {
    // The tweens are stopped before scale and position are reset, so that they cannot overwrite
    // the final values.
    world().tweens().Kill(object);
    object->transform().SetLocalScale(Vector3(1));
    if (auto* rect = object->GetComponent<RectTransform>())
      rect->SetAnchoredPosition(Vector2(rect->anchoredPosition().x, risingTargetY_));
  }
  // Cleared even when the row's object has gone, so that no stale pointer stays behind.
  risingRow_ = nullptr;
  risingObject_.reset();
}

}  // namespace curb
