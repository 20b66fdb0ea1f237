#pragma once
// What the two catalogue controllers (MoreGamesManager and MyMoreGamesManager) share: once
// before the first frame they sign in to the online services, request the remote
// configuration, read their keys 0.3 s later, latch the review flag and, when the catalogue is
// switched on, build the more-games list from the catalogue document: each game's icon is
// downloaded (one at a time, in the document's order), kept as a file in the data folder and
// shown in a copy of the entry template; the list panel shows when the last game's entry is built.
// Once the icons are all fetched, a "More games" button opens the list again, as often as the
// player likes, as long as the list has entries (it stays hidden while the list has none).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RemoteConfig/MoreGames/Scripts/GameData.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Script.h"

namespace dh {

class MoreGamesCatalogue : public Script {
 public:
  bool isPassedReview = false;   // last value read for "isPassedReview"
  bool isShowMoreGames = false;  // last value read for "IsShowMoreGames"; also set by LoadFormJson
  std::vector<GameData> gamedatas;  // the parsed catalogue
  Ref<SceneObject> GamePrefabObject;  // the template of one list entry (it carries a GamePrefab)
  Ref<SceneObject> allMoreGames;      // the list panel, hidden until the last entry is built
  Ref<Transform> GamePrefabParent;    // the container that receives the entries
  Ref<SceneObject> MoreGamesBtn;      // the button that opens the list again (optional)
  static constexpr const char* ImageName = ".jpg";  // the ending of the icon files

  /// Requests a fresh configuration (score 0); the keys are not read again afterwards.
  void FetchConfigs();
  /// Applies what was read: the review latch, then the catalogue when it is on.
  virtual void UpdateUIStatue();
  /// Switches the catalogue on and builds the list from `json`.
  void LoadFormJson(const std::string& json);
  Routine Loadjson(std::string json);
  Routine LoadImage(std::string iconUrl, int32_t index);
  /// Writes `texture` as PNG to the icon file of `index`, replacing any earlier one.
  void SaveIconTexture(const std::shared_ptr<Texture>& texture, int32_t index);
  /// The picture of the icon file of `index`; none when there is no such file.
  std::shared_ptr<Sprite> LoadSprite(int32_t index);
  /// Builds the entry of game `index`.
  void initGameUI(int32_t index);
  /// The "More games" button: shows the list panel again when the list has entries.
  void OpenMoreGames();
  /// The list's close button: hides the list panel.
  void CloseMoreGames();
  /// How many entries the list holds.
  int32_t EntryCount() const;

  /// The icon file of game `index`: the data folder, then "/ Icon<index>.jpg" (PNG inside).
  static std::string IconPath(int32_t index);

  void OnFirstFrame() override;

  static void Describe(ClassBuilder<MoreGamesCatalogue>& c);

 protected:
  /// Reads this variant's keys from the current configuration into its fields.
  virtual void ReadKeys() = 0;
  /// This variant's own static catalogue document.
  virtual std::string& JsonTextOfVariant() = 0;
  virtual const char* VariantName() const = 0;

 private:
  Routine StartUp();
  Routine ReadKeysAfterFetch();
  /// Shows the "More games" button exactly when the list has entries.
  void ShowOpenButton();

  // The icon last written for each index, until its entry reads the file back: when the file
  // still holds exactly those bytes, its picture is that texture and is not decoded again (a
  // large icon would hold the frame for a long while).
  struct WrittenIcon {
    std::shared_ptr<Texture> texture;
    std::vector<uint8_t> bytes;
  };
  std::map<int32_t, WrittenIcon> writtenIcons_;
};

}  // namespace dh
