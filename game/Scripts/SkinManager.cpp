// The enemy skin shop.
//
// [SECTION] index
//   helpers              the skin folders, stored unlocks and selections, materials on renderers
//   creation             wiring, the catalogue, the stored skins worn before the shop opens, and
//                        the panel switched on and off
//   opening              the preview materials on the figures and the stored state
//   browsing             next, previous and the two characters' tabs
//   buying and selecting and the close control
#include "Scripts/SkinManager.h"

#include <string>
#include <string_view>

#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "platform/Text.h"
#include "_Scripts/Utilities/Browse.h"
#include "_Scripts/Utilities/Show.h"

namespace dh {

namespace Pk = PersistedKeys;

// ---- helpers ----

namespace {

// The extension is lower-cased first, so "Skin.PNG" counts as well as "skin.png"; a path without a
// dot is no picture.
bool IsPicture(const std::string& path) {
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == "png" || ext == "jpg" || ext == "jpeg";
}

// A texture's place in the result is the skin's index everywhere else: in the prices, the unlock
// list and the stored selection. A file that is no picture or does not load takes up no place.
std::vector<std::shared_ptr<Texture>> LoadFolder(std::string_view folder) {
  std::vector<std::shared_ptr<Texture>> out;
  for (const std::string& path : ResourceFolder::Files(folder)) {
    if (!IsPicture(path)) continue;
    if (auto t = Texture::Load(path)) out.push_back(std::move(t));
  }
  // An empty folder is logged but not fatal: the empty list goes back, and the users of the list
  // check for it before indexing.
  if (out.empty()) Log::Error("SkinManager: no skin textures in the resource folder '" + std::string(folder) + "'");
  return out;
}

/// The stored unlock list, completed (entry 0 owned, later ones owned when free) when it is
/// shorter than the catalogue; built and saved when there is none.
std::vector<bool> LoadUnlocks(const char* key, const std::vector<int32_t>& prices) {
  std::vector<bool> list;
  bool stored = SaveFile::Exists(key);
  if (stored) list = SaveFile::LoadBoolList(key);
  // With 3 stored entries and 5 prices, entries 3 and 4 are added and the first three stay as
  // stored. A list longer than the catalogue is left at its full length.
  if (list.size() < prices.size()) {
    if (stored)
      Log::Info(std::string("SkinManager: the stored \"") + key + "\" has " + std::to_string(list.size()) +
                " entries for " + std::to_string(prices.size()) + " skins; the new skins are added");
    for (size_t i = list.size(); i < prices.size(); ++i) list.push_back(i == 0 || prices[i] == 0);
  }
  // Only a newly built list is written here. A stored list that was just completed is completed
  // again at the next load unless something else saves it.
  if (!stored) SaveFile::Save(key, list);
  return list;
}

/// A stored selection outside the catalogue reads as the first skin.
int32_t LoadSelection(const char* key, size_t count) {
  // Returns 0 for an empty catalogue too, so a caller must check that there are textures before it
  // uses the result as an index.
  int32_t i = SaveFile::LoadInt(key, 0);
  if (i < 0 || static_cast<size_t>(i) >= count) {
    // A 0 can only get here when the catalogue is empty, which LoadFolder has already logged, so
    // it is not reported again.
    if (i != 0) Log::Info(std::string("SkinManager: the stored \"") + key + "\" " + std::to_string(i) +
                          " is not a skin of the shop; the first skin is shown");
    return 0;
  }
  return i;
}

void SetTexture(const std::shared_ptr<Material>& m, const std::shared_ptr<Texture>& t) {
  if (m) m->SetMainTexture(t);
}

// Changes which material the renderer uses, while SetTexture changes the picture on a material
// that may be in use elsewhere. The shop needs both: renderers swap between live and preview
// materials, and browsing repaints the preview.
void Wear(const Ref<MeshView>& r, const std::shared_ptr<Material>& m) {
  if (MeshView* renderer = r.get()) renderer->SetMaterial(m);
}

}  // namespace

void SkinManager::Describe(ClassBuilder<SkinManager>& c) {
  c.Field("NextBtn", &SkinManager::NextBtn)
      .Field("PreviousBtn", &SkinManager::PreviousBtn)
      .Field("SelectBtn", &SkinManager::SelectBtn)
      .Field("BuyBtn", &SkinManager::BuyBtn)
      .Field("SkinsZorvaBtn", &SkinManager::SkinsZorvaBtn)
      .Field("SkinsKettorBtn", &SkinManager::SkinsKettorBtn)
      .Field("SelectUI", &SkinManager::SelectUI)
      .Field("PriceUI", &SkinManager::PriceUI)
      .Field("ZorvaLayer1", &SkinManager::ZorvaLayer1)
      .Field("ZorvaLayer2", &SkinManager::ZorvaLayer2)
      .Field("ZorvaTemp1", &SkinManager::ZorvaTemp1)
      .Field("ZorvaTemp2", &SkinManager::ZorvaTemp2)
      .Field("KettorLayer1", &SkinManager::KettorLayer1)
      .Field("KettorLayer2", &SkinManager::KettorLayer2)
      .Field("KettorTemp1", &SkinManager::KettorTemp1)
      .Field("KettorTemp2", &SkinManager::KettorTemp2)
      .Field("ZorvaRender1", &SkinManager::ZorvaRender1)
      .Field("ZorvaRender2", &SkinManager::ZorvaRender2)
      .Field("KettorRender1", &SkinManager::KettorRender1)
      .Field("KettorRender2", &SkinManager::KettorRender2)
      .Method("InitializeSkins", &SkinManager::InitializeSkins)
      .Method("ApplySkins", &SkinManager::ApplySkins)
      .Method("WearStoredSkins", &SkinManager::WearStoredSkins)
      .Method("OnNextPressed", &SkinManager::OnNextPressed)
      .Method("OnPreviousPressed", &SkinManager::OnPreviousPressed)
      .Method("OnBuyPressed", &SkinManager::OnBuyPressed)
      .Method("OnSelectPressed", &SkinManager::OnSelectPressed)
      .Method("SwitchToZorva", &SkinManager::SwitchToZorva)
      .Method("SwitchToKettor", &SkinManager::SwitchToKettor);
}

// A name such as "Robot 250" gives 250, and one with no number gives kUnnumberedPrice. A price of
// 0 makes the skin owned from the start in LoadUnlocks.
int32_t SkinManager::PriceOf(const std::string& textureName) {
  return Strings::FirstInteger(textureName, kUnnumberedPrice);
}

// Signed on purpose of the comparisons with index: for an empty list, count() - 1 is -1 and not a
// huge unsigned number.
int32_t SkinManager::count() const {
  return static_cast<int32_t>(isZorva ? zorvaTextures.size() : kettorTextures.size());
}

// ---- creation: wiring and the catalogue ----

void SkinManager::OnCreate() {
  auto bind = [this](const Ref<Button>& b, void (SkinManager::*fn)()) {
    // The click handler takes fn by value, because bind and its arguments are gone by the time a
    // button is pressed. A button not set in the scene is passed over.
    if (Button* button = b.get()) button->clicked.Subscribe([this, fn] { (this->*fn)(); }, this);
  };
  bind(NextBtn, &SkinManager::OnNextPressed);
  bind(PreviousBtn, &SkinManager::OnPreviousPressed);
  bind(BuyBtn, &SkinManager::OnBuyPressed);
  bind(SelectBtn, &SkinManager::OnSelectPressed);
  bind(SkinsZorvaBtn, &SkinManager::SwitchToZorva);
  bind(SkinsKettorBtn, &SkinManager::SwitchToKettor);

  // InitializeSkins does not load the catalogue itself, so the lists must be filled before the
  // shop is prepared for display.
  LoadCatalogue();
}

// Both OnCreate and WearStoredSkins call this, in whichever order they come; the first call loads
// and later ones return at once. The flag is set before loading, so an empty folder is not read
// again either.
void SkinManager::LoadCatalogue() {
  if (catalogueLoaded_) return;
  catalogueLoaded_ = true;
  zorvaTextures = LoadFolder("ZorvaSkin");
  kettorTextures = LoadFolder("KettorSkin");
  ZorvaPrices.clear();
  KettorPrices.clear();
  // One price per texture, in the same order: PrepareCharacter and OnBuyPressed check an index
  // against the texture count and then use it on the prices.
  for (const auto& t : zorvaTextures) ZorvaPrices.push_back(PriceOf(t->name));
  for (const auto& t : kettorTextures) KettorPrices.push_back(PriceOf(t->name));
}

namespace {

/// Puts each character's stored selection on its two live materials.
void WearSelections(const std::vector<std::shared_ptr<Texture>>& zorva, const std::shared_ptr<Material>& zorva1,
                    const std::shared_ptr<Material>& zorva2, const std::vector<std::shared_ptr<Texture>>& kettor,
                    const std::shared_ptr<Material>& kettor1, const std::shared_ptr<Material>& kettor2) {
  int32_t z = LoadSelection(Pk::kZorvaSelectedIndex, zorva.size());
  int32_t k = LoadSelection(Pk::kKettorSelectedIndex, kettor.size());
  // The selection reads as 0 for an empty folder, where there is no element 0 to take.
  if (!zorva.empty()) {
    SetTexture(zorva1, zorva[static_cast<size_t>(z)]);
    SetTexture(zorva2, zorva[static_cast<size_t>(z)]);
  }
  if (!kettor.empty()) {
    SetTexture(kettor1, kettor[static_cast<size_t>(k)]);
    SetTexture(kettor2, kettor[static_cast<size_t>(k)]);
  }
  Log::Info("SkinManager: the stored skins are worn: Zorva " + std::to_string(z) + ", Kettor " + std::to_string(k));
}

}  // namespace

// Touches only the live materials; the preview materials and the shop's selected indices are set
// by InitializeSkins.
void SkinManager::WearStoredSkins() {
  LoadCatalogue();
  WearSelections(zorvaTextures, ZorvaLayer1, ZorvaLayer2, kettorTextures, KettorLayer1, KettorLayer2);
}

// Being static, it has no catalogue to draw on, so each call reads both texture folders and the
// four material files itself.
void SkinManager::WearStoredSkinsOnTheFigures() {
  // A missing material file is logged by its loader and left out.
  auto load = [](const char* path) { return Material::Load(path); };
  WearSelections(LoadFolder("ZorvaSkin"), load(kZorvaLiveMaterials[0]), load(kZorvaLiveMaterials[1]),
                 LoadFolder("KettorSkin"), load(kKettorLiveMaterials[0]), load(kKettorLiveMaterials[1]));
}

// Each opening starts afresh from the stored state: the Zorva tab is in front, and browsing places
// from the last visit are dropped.
void SkinManager::OnActivated() {
  InitializeSkins();
  Log::Info("initializing");
}

// However the shop is closed, the figures wear their live materials again: the selected skins,
// never one only browsed.
void SkinManager::OnDeactivated() {
  Wear(ZorvaRender1, ZorvaLayer1);
  Wear(ZorvaRender2, ZorvaLayer2);
  Wear(KettorRender1, KettorLayer1);
  Wear(KettorRender2, KettorLayer2);
}

// ---- opening ----

void SkinManager::InitializeSkins() {
  // The figures change to the preview materials before any browsing, so that trying on a skin
  // repaints those and leaves the live materials as they are.
  Wear(ZorvaRender1, ZorvaTemp1);
  Wear(ZorvaRender2, ZorvaTemp2);
  Wear(KettorRender1, KettorTemp1);
  Wear(KettorRender2, KettorTemp2);

  // Browsing starts at the selected skin. From here the two values part: the browsing index
  // follows Next and Previous, the selected one changes only on Select.
  zorvaIndex = ZorvaSelectedIndex = LoadSelection(Pk::kZorvaSelectedIndex, zorvaTextures.size());
  kettorIndex = KettorSelectedIndex = LoadSelection(Pk::kKettorSelectedIndex, kettorTextures.size());
  // The tab and index must agree before CheckUnlocks, because PrepareCharacter writes index back
  // as the browsing place of the current character.
  isZorva = true;
  index = zorvaIndex;
  Log::Info("SkinManager: selected skins: Zorva " + std::to_string(ZorvaSelectedIndex) + ", Kettor " +
            std::to_string(KettorSelectedIndex));

  // Both characters are painted here, since PrepareCharacter paints only the one whose tab is
  // open.
  if (!zorvaTextures.empty()) {
    SetTexture(ZorvaTemp1, zorvaTextures[static_cast<size_t>(ZorvaSelectedIndex)]);
    SetTexture(ZorvaTemp2, zorvaTextures[static_cast<size_t>(ZorvaSelectedIndex)]);
  }
  if (!kettorTextures.empty()) {
    SetTexture(KettorTemp1, kettorTextures[static_cast<size_t>(KettorSelectedIndex)]);
    SetTexture(KettorTemp2, kettorTextures[static_cast<size_t>(KettorSelectedIndex)]);
  }
  CheckUnlocks();
}

// The lengths of the price lists decide how many unlock entries are built, so the catalogue must
// be loaded first. It ends by drawing the page, which needs the unlocks.
void SkinManager::CheckUnlocks() {
  IsZorvaUnlocked = LoadUnlocks(Pk::kZorva, ZorvaPrices);
  IsKettorUnlocked = LoadUnlocks(Pk::kKettor, KettorPrices);
  PrepareCharacter();
}

// Redraws the whole page from index and isZorva: the figure, the arrows, the price and the Select
// label. Callers set those two first; index is then saved as this character's browsing place, to
// which its tab returns.
void SkinManager::PrepareCharacter() {
  (isZorva ? zorvaIndex : kettorIndex) = index;
  const auto& textures = isZorva ? zorvaTextures : kettorTextures;
  const auto& prices = isZorva ? ZorvaPrices : KettorPrices;
  const auto& unlocked = isZorva ? IsZorvaUnlocked : IsKettorUnlocked;
  int32_t selected = isZorva ? ZorvaSelectedIndex : KettorSelectedIndex;
  int32_t n = count();

  // In an empty catalogue index is 0 and n is 0, so this branch is taken before any list is
  // indexed.
  if (index < 0 || index >= n) {
    // No skin to show (an empty folder): nothing to browse, buy or select.
    Show(NextBtn, false);
    Show(PreviousBtn, false);
    Show(BuyBtn, false);
    if (SelectBtn) SelectBtn->SetInteractable(false);
    if (SelectUI) SelectUI->SetText("Select");
    return;
  }
  auto i = static_cast<size_t>(index);
  SetTexture(isZorva ? ZorvaTemp1 : KettorTemp1, textures[i]);
  SetTexture(isZorva ? ZorvaTemp2 : KettorTemp2, textures[i]);
  // With 3 skins, index 0 shows only Next, index 1 shows both arrows and index 2 shows only
  // Previous.
  Show(NextBtn, index < n - 1);
  Show(PreviousBtn, index != 0);
  // A skin without an entry in the unlock list counts as not owned and is offered for sale.
  if (i < unlocked.size() && unlocked[i]) {
    Show(BuyBtn, false);
  } else {
    Show(BuyBtn, true);
    if (PriceUI) PriceUI->SetText(Strings::GroupDigits(prices[i]));
  }
  if (index == selected) {
    if (SelectBtn) SelectBtn->SetInteractable(false);
    if (SelectUI) SelectUI->SetText("Selected");
  } else {
    if (SelectBtn) SelectBtn->SetInteractable(true);
    if (SelectUI) SelectUI->SetText("Select");
  }
}

// ---- browsing ----

// A tab switch leaves the other character in its selected skin: a skin only browsed is not
// left on the figure the player no longer looks at (its browsing place is kept all the same).
void SkinManager::SwitchToZorva() {
  // The false stands for Kettor, the character being left. Its browsing place was already saved by
  // the last PrepareCharacter, so index can be overwritten below.
  ShowSelectedSkin(false);
  isZorva = true;
  index = zorvaIndex;
  PrepareCharacter();
}

void SkinManager::SwitchToKettor() {
  ShowSelectedSkin(true);
  isZorva = false;
  index = kettorIndex;
  PrepareCharacter();
}

// Takes the character as a parameter and does not read isZorva, as it is called for the tab being
// left while the other one is about to open.
void SkinManager::ShowSelectedSkin(bool zorva) {
  const auto& textures = zorva ? zorvaTextures : kettorTextures;
  int32_t selected = zorva ? ZorvaSelectedIndex : KettorSelectedIndex;
  // Also covers an empty catalogue, where the selected index is 0 but there is no texture.
  if (selected < 0 || static_cast<size_t>(selected) >= textures.size()) return;
  SetTexture(zorva ? ZorvaTemp1 : KettorTemp1, textures[static_cast<size_t>(selected)]);
  SetTexture(zorva ? ZorvaTemp2 : KettorTemp2, textures[static_cast<size_t>(selected)]);
}

// BrowseStep moves index itself, by reference. From index 1 of 3 it goes to 2 and hides Next;
// PrepareCharacter then paints that skin. At the last skin it returns false and nothing is
// redrawn.
void SkinManager::OnNextPressed() {
  if (BrowseStep(index, count(), true, PreviousBtn, NextBtn)) PrepareCharacter();
}

// From index 1 it goes to 0 and hides Previous; at index 0 it changes nothing.
void SkinManager::OnPreviousPressed() {
  if (BrowseStep(index, count(), false, PreviousBtn, NextBtn)) PrepareCharacter();
}

// ---- buying and selecting ----

void SkinManager::OnBuyPressed() {
  if (index < 0 || index >= count()) return;
  auto i = static_cast<size_t>(index);
  const auto& prices = isZorva ? ZorvaPrices : KettorPrices;
  auto& unlocked = isZorva ? IsZorvaUnlocked : IsKettorUnlocked;
  const char* key = isZorva ? Pk::kZorva : Pk::kKettor;
  int32_t price = prices[i];
  // A negative price would pass the balance check below: with 0 coins, 0 < -50 is false. It is
  // therefore refused first.
  if (price < 0) {
    Log::Error("SkinManager: skin " + std::to_string(index) + " has the faulty price " + std::to_string(price) +
               "; it is not sold");
    return;
  }
  // A balance equal to the price is enough: 500 coins buy a skin of 500. With less, the press has
  // no effect.
  if (Variables::Money < price) return;
  // The balance and the unlock list are not changed in this method itself; StorePurchase is given
  // the list, the entry and the price, and its result decides whether the page shows the skin as
  // bought.
  if (!Pk::StorePurchase(key, unlocked, i, price)) {
    Log::Error("SkinManager: the purchase of skin " + std::to_string(index) +
               " could not be saved; it is undone and the coins are kept");
    return;
  }
  // Buying does not select: the skin is worn by the enemies only after Select is pressed.
  Show(BuyBtn, false);
}

void SkinManager::OnSelectPressed() {
  if (index < 0 || index >= count()) return;
  (isZorva ? ZorvaSelectedIndex : KettorSelectedIndex) = index;
  // Saved at once, because WearStoredSkins and the next opening of the shop read the selection
  // from the save file, not from these fields.
  SaveFile::Save(isZorva ? Pk::kZorvaSelectedIndex : Pk::kKettorSelectedIndex, index);
  if (SelectBtn) SelectBtn->SetInteractable(false);
  if (SelectUI) SelectUI->SetText("Selected");
  // Only this character's: the other's preview may show a skin that is not its selection.
  auto copy = [](const std::shared_ptr<Material>& live, const std::shared_ptr<Material>& preview) {
    // Only the texture is copied, so live and preview remain separate materials and later browsing
    // does not reach the enemies. The preview holds the skin at index, painted by
    // PrepareCharacter.
    if (live && preview) live->SetMainTexture(preview->mainTexture);
  };
  if (isZorva) {
    copy(ZorvaLayer1, ZorvaTemp1);
    copy(ZorvaLayer2, ZorvaTemp2);
  } else {
    copy(KettorLayer1, KettorTemp1);
    copy(KettorLayer2, KettorTemp2);
  }
}

// Saves and selects nothing. The live materials already carry the selected skins, from
// WearStoredSkins or OnSelectPressed, so putting them back drops a skin that was only browsed.
void SkinManager::ApplySkins() {
  Wear(ZorvaRender1, ZorvaLayer1);
  Wear(ZorvaRender2, ZorvaLayer2);
  Wear(KettorRender1, KettorLayer1);
  Wear(KettorRender2, KettorLayer2);
  sceneObject()->SetActivated(false);
}

}  // namespace dh
