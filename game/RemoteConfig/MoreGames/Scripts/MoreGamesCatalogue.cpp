/*
 * Builds the more-games list in a chain of coroutines: sign in, request the configuration, wait
 * briefly, read the keys, parse the catalogue, then download icons and create entries. The derived
 * class supplies the keys, the document text and the name used in logs through virtual functions.
 * The steps share gamedatas, where a game's index also names its icon file and its entry. Each
 * icon goes to disk and is read back while its entry is built, with writtenIcons_ carrying the
 * texture across to avoid a second decode.
 */
#include "RemoteConfig/MoreGames/Scripts/MoreGamesCatalogue.h"

#include <string>
#include <utility>

#include "RemoteConfig/MoreGames/Scripts/GamePrefab.h"
#include "RemoteConfig/MoreGames/Scripts/JsonHelper.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/RemoteConfig.h"
#include "platform/Stores.h"
#include "platform/UI.h"

namespace dh {

void MoreGamesCatalogue::Describe(ClassBuilder<MoreGamesCatalogue>& c) {
  c.Field("GamePrefabObject", &MoreGamesCatalogue::GamePrefabObject)
      .Field("allMoreGames", &MoreGamesCatalogue::allMoreGames)
      .Field("GamePrefabParent", &MoreGamesCatalogue::GamePrefabParent)
      .Field("MoreGamesBtn", &MoreGamesCatalogue::MoreGamesBtn)
      .Method("FetchConfigs", &MoreGamesCatalogue::FetchConfigs)
      .Method("OpenMoreGames", &MoreGamesCatalogue::OpenMoreGames)
      .Method("CloseMoreGames", &MoreGamesCatalogue::CloseMoreGames)
      .Method("LoadFormJson", &MoreGamesCatalogue::LoadFormJson);
}

void MoreGamesCatalogue::OnFirstFrame() { StartSequence(StartUp()); }

// Each step needs the one before it, so a failure ends the sequence and the keys are never read.
// An existing sign-in is reused.
Routine MoreGamesCatalogue::StartUp() {
  bool ready = co_await RemoteConfig::InitializeServices();
  if (!ready) {
    Log::Error(std::string(VariantName()) + ": the online services did not start; nothing is fetched or shown");
    co_return;
  }
  if (!RemoteConfig::IsSignedIn()) {
    bool signedIn = co_await RemoteConfig::SignInAnonymously();
    if (!signedIn) {
      Log::Error(std::string(VariantName()) + ": the anonymous sign-in failed; nothing is fetched or shown");
      co_return;
    }
  }
  // The fetch is not awaited; the follow-up sequence relies on its own delay instead.
  RemoteConfig::FetchConfigs(RemoteConfig::Attributes().Set("score", int32_t{10}), {});
  StartSequence(ReadKeysAfterFetch());
}

Routine MoreGamesCatalogue::ReadKeysAfterFetch() {
  // The keys are read now whether or not the fetch has completed: each takes what the service
  // holds at this moment, or its default.
  co_await Wait{0.3f};
  // Must come before UpdateUIStatue, which acts on the flags and the document text filled in here.
  ReadKeys();
  UpdateUIStatue();
  Log::Info("Called");
}

void MoreGamesCatalogue::FetchConfigs() { RemoteConfig::FetchConfigs(RemoteConfig::Attributes().Set("score", int32_t{0}), {}); }

void MoreGamesCatalogue::UpdateUIStatue() {
  // The stored value only goes from 0 to 1 here, so a later false flag does not take it back.
  if (Preferences::GetInt("PASSED", 0) == 0 && isPassedReview) Preferences::SetInt("PASSED", 1);
  if (isShowMoreGames) LoadFormJson(JsonTextOfVariant());
}

void MoreGamesCatalogue::LoadFormJson(const std::string& json) {
  // initGameUI passes this flag to the panel, so a direct call must set it or the finished list
  // would stay hidden.
  isShowMoreGames = true;
  StartSequence(Loadjson(json));
}

// Taking the text by value gives the coroutine its own copy, independent of the caller's string.
Routine MoreGamesCatalogue::Loadjson(std::string json) {
  if (json.empty()) {
    Log::Info("External file url is null or empty");
    co_return;
  }
  gamedatas = JsonHelper::FromJson<GameData>(json);
  // One icon at a time, in the document's order.
  for (int32_t index = 0; static_cast<size_t>(index) < gamedatas.size(); ++index) {
    // A copy, so that moving it into LoadImage leaves the catalogue record intact.
    std::string iconUrl = gamedatas[static_cast<size_t>(index)].GameIconUrl;
    co_await LoadImage(std::move(iconUrl), index);
  }
  // Reached after every download has ended, failed ones included; a catalogue without games comes
  // straight here.
  ShowOpenButton();
}

Routine MoreGamesCatalogue::LoadImage(std::string iconUrl, int32_t index) {
  Http::ImageResponse response = co_await Http::GetImage(iconUrl);
  if (!response.succeeded) {
    Log::Error("Could not download image " + response.error);
    co_return;
  }
  if (!response.texture) {
    Log::Error("Texture is null (" + response.imageProblem + ", from " + iconUrl + ")");
    co_return;
  }
  // The file must be written first, because initGameUI reads the icon back through LoadSprite.
  SaveIconTexture(response.texture, index);
  initGameUI(index);
}

std::string MoreGamesCatalogue::IconPath(int32_t index) {
  return Files::PersistentDataPath() + "/ Icon" + std::to_string(index) + ImageName;
}

void MoreGamesCatalogue::SaveIconTexture(const std::shared_ptr<Texture>& texture, int32_t index) {
  if (!texture) return;
  std::vector<uint8_t> png = texture->EncodePng();  // a downloaded icon has its PNG ready
  // Dropping the old record first means a failed write leaves nothing remembered for this index.
  writtenIcons_.erase(index);
  if (Files::WriteAllBytes(IconPath(index), png)) writtenIcons_[index] = {texture, std::move(png)};
}

std::shared_ptr<Sprite> MoreGamesCatalogue::LoadSprite(int32_t index) {
  std::string path = IconPath(index);
  if (!Files::Exists(path)) return nullptr;
  std::string why;
  auto bytes = Files::ReadAllBytes(path, &why);
  WrittenIcon written;
  // The record is taken out even if it turns out not to match, so its memory is held for one read
  // only.
  if (auto it = writtenIcons_.find(index); it != writtenIcons_.end()) {
    written = std::move(it->second);
    writtenIcons_.erase(it);
  }
  if (!bytes) {
    Log::Error("icon file '" + path + "' cannot be read (" + why + "); the entry shows no icon");
    return nullptr;
  }
  if (written.texture && *bytes == written.bytes) return Sprites::Create(written.texture);
  auto texture = Texture::Create(2, 2);  // decoding gives it the picture's own size
  if (!texture->Decode(*bytes)) {
    Log::Error("icon file '" + path + "' is not a picture; the entry shows no icon");
    return nullptr;
  }
  return Sprites::Create(texture);
}

void MoreGamesCatalogue::initGameUI(int32_t index) {
  // The index is checked again because gamedatas may have been replaced while the icon was
  // downloading.
  if (index < 0 || static_cast<size_t>(index) >= gamedatas.size()) return;
  SceneObject* prefab = GamePrefabObject.get();
  if (!prefab) {
    Log::Error(std::string(VariantName()) + " on '" + sceneObject()->path() + "': no GamePrefabObject; game " +
               std::to_string(index) + " gets no entry");
    return;
  }
  SceneObject* entry = Spawn(prefab, GamePrefabParent.get());
  GamePrefab* item = entry ? entry->Get<GamePrefab>() : nullptr;
  if (!item) {
    Log::Error(std::string(VariantName()) + ": the entry template carries no GamePrefab; game " + std::to_string(index) +
               " gets no entry");
    // Removes the useless copy so it does not linger in the container.
    if (entry) RemoveAtFrameEnd(entry);
    return;
  }
  const GameData& game = gamedatas[static_cast<size_t>(index)];
  item->index = index;
  // A null sprite does not stop the entry: it still gets its address and title.
  if (Image* icon = item->IconImage.get()) icon->sprite = LoadSprite(index);
  item->GameUrl = game.GameUrl;
  if (Text* title = item->Title.get()) {
    title->richText = false;  // a name is shown as written
    title->SetText(game.GameName);
  }
  // With 3 games the panel is switched at index 2, since 2 + 1 == 3.
  if (static_cast<size_t>(index) + 1 == gamedatas.size())
    if (SceneObject* panel = allMoreGames.get()) panel->SetActivated(isShowMoreGames);
}

// ---- opening and closing the list ----

int32_t MoreGamesCatalogue::EntryCount() const {
  int32_t n = 0;
  // Only direct children carrying a GamePrefab count, so other objects in the container are
  // ignored; no container gives 0.
  if (Transform* parent = GamePrefabParent.get())
    for (Transform* child : parent->children()) n += child->sceneObject()->Get<GamePrefab>() ? 1 : 0;
  return n;
}

void MoreGamesCatalogue::ShowOpenButton() {
  if (SceneObject* button = MoreGamesBtn.get()) button->SetActivated(EntryCount() > 0);
}

void MoreGamesCatalogue::OpenMoreGames() {
  SceneObject* panel = allMoreGames.get();
  if (!panel) return;
  if (EntryCount() == 0) {
    Log::Info(std::string(VariantName()) + ": the more-games list has no entries; nothing to open");
    return;
  }
  panel->SetActivated(true);
}

void MoreGamesCatalogue::CloseMoreGames() {
  if (SceneObject* panel = allMoreGames.get()) panel->SetActivated(false);
}

}  // namespace dh
