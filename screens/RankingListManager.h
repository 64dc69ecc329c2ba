#pragma once
// The ranking list of the loss panel. Nothing is fetched: the list is made up
// from the level number alone, with the player ("我") always in the third row
// below two players one and two levels ahead, and the player's row rises into
// place while the list scrolls to it (real time: the panel opens paused).
// The manager also owns the city table the level caption reads.
//
// Entries keep the table texts; the rows show them through the language
// table ("City/<index>", "RankName/<index>", "RankName/Me").

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Signal.h"
#include "presentation/LevelCaption.h"
#include "screens/UIManager.h"

namespace curb {

class GameObject;
class RankingListInfo;
class RectTransform;
class ScrollRect;

struct RankingEntry {
  int rank = 0;
  std::string name;
  std::string city;
  int level = 0;
  bool operator==(const RankingEntry&) const = default;
};

class RankingListManager : public UIManager {
 public:
  static constexpr int kCityCount = curb::kCityCount;
  static constexpr int kNameCount = 41;
  static const std::array<std::string_view, kCityCount> citys;
  static const std::array<std::string_view, kNameCount> possibleNames;
  static constexpr std::string_view kPlayerName = "我";
  static constexpr float kRiseSeconds = 3.0f;
  static constexpr float kGrowSeconds = 0.3f;
  static constexpr float kGrowScale = 1.15f;
  static constexpr float kSettleSeconds = 0.1f;

  ScrollRect* scrollRect = nullptr;
  RectTransform* contentPanel = nullptr;
  // The row widgets, top to bottom; at most 42 (one per name, and the player).
  std::vector<RankingListInfo*> rankingListInfos;
  // The list shown last.
  std::vector<RankingEntry> rankingList;
  // The row now rising into place, if any.
  RankingListInfo* risingRow() const;

  // Builds the list for level `playerRank` (a level number, not a rank),
  // writes it into the rows and starts the player's animation.
  void ShowRankingList(int playerRank);
  // One entry per row, by rank; the player holds rank ⌊7000000 / L²⌋ + 501.
  // A level below 1 is logged and taken as 1.
  std::vector<RankingEntry> BuildRankingList(int level);
  // A name not yet in `usedNames`, then added to it; "" when every name is used.
  std::string GetUniqueRandomName(std::set<std::string>& usedNames);
  // Fills row i with entry i (rows beyond the list keep their texts) and
  // animates the player's row.
  void UpdateRankingUI(const std::vector<RankingEntry>& list);
  // The vertical scroll position (0 bottom, 1 top) that shows a row at
  // local height `targetY` (a row's anchored y; rows hang from the content's
  // top edge, so they go negative downwards). 1 when nothing is hidden.
  float CalculateScrollPosition(float targetY) const;

  // The city shown for a level number: index max(level − 2, 0) mod 70.
  static int CityIndex(int level);

  void Awake() override;

 private:
  // Writes rankingList into the rows in the current language.
  void WriteRows();
  void StartRise(RankingListInfo& row);
  // Stops a rise still running and puts its row back in place.
  void SettleRise();

  RankingListInfo* risingRow_ = nullptr;
  std::weak_ptr<GameObject> risingObject_;
  float risingTargetY_ = 0;
  Connection languageShown_;
};

}  // namespace curb
