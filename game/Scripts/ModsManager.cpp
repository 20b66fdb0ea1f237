/*
 * Runs the mods shop on three parallel lists, Mods, ModPrices and IsModUnlocked, where one index
 * means the same mod. The catalogue is read once, by OnCreate or WearStoredMod, whichever runs
 * first. Each activation goes from InitializeMods through CheckUnlocks to PrepareCharacter, which
 * redraws the widgets and previews the shown mod on the live materials. Browsing moves `index`,
 * while OnSelectPressed moves ModSelectedIndex and stores it, so leaving the shop can undo a
 * preview by applying ModSelectedIndex again.
 */
#include "Scripts/ModsManager.h"

#include <string>

#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "platform/Text.h"
#include "_Scripts/Utilities/Browse.h"
#include "_Scripts/Utilities/Show.h"

namespace dh {

namespace Pk = PersistedKeys;

void ModsManager::Describe(ClassBuilder<ModsManager>& c) {
  c.Field("NextBtn", &ModsManager::NextBtn)
      .Field("PreviousBtn", &ModsManager::PreviousBtn)
      .Field("SelectBtn", &ModsManager::SelectBtn)
      .Field("BuyBtn", &ModsManager::BuyBtn)
      .Field("QuitBtn", &ModsManager::QuitBtn)
      .Field("SelectUI", &ModsManager::SelectUI)
      .Field("PriceUI", &ModsManager::PriceUI)
      .Field("NameUI", &ModsManager::NameUI)
      .Field("ModObjectsMaterials", &ModsManager::ModObjectsMaterials)
      .Method("InitializeMods", &ModsManager::InitializeMods)
      .Method("AffecteMaterials", &ModsManager::AffecteMaterials)
      .Method("WearStoredMod", &ModsManager::WearStoredMod)
      .Method("OnNextPressed", &ModsManager::OnNextPressed)
      .Method("OnPreviousPressed", &ModsManager::OnPreviousPressed)
      .Method("OnBuyPressed", &ModsManager::OnBuyPressed)
      .Method("OnSelectPressed", &ModsManager::OnSelectPressed)
      .Method("OnModSelectionQuit", &ModsManager::OnModSelectionQuit);
}

// ---- creation: wiring and the catalogue ----

void ModsManager::OnCreate() {
  auto bind = [this](const Ref<Button>& b, void (ModsManager::*fn)()) {
    if (Button* button = b.get()) button->clicked.Subscribe([this, fn] { (this->*fn)(); }, this);
  };
  bind(NextBtn, &ModsManager::OnNextPressed);
  bind(PreviousBtn, &ModsManager::OnPreviousPressed);
  bind(BuyBtn, &ModsManager::OnBuyPressed);
  bind(SelectBtn, &ModsManager::OnSelectPressed);
  bind(QuitBtn, &ModsManager::OnModSelectionQuit);

  LoadCatalogue();
}

void ModsManager::LoadCatalogue() {
  // The flag is set before reading, so a folder that yields no mods is not read again.
  if (catalogueLoaded_) return;
  catalogueLoaded_ = true;
  Mods.clear();
  ModPrices.clear();
  for (const std::string& path : ResourceFolder::Files("Mods")) {
    // The length test comes first because size() - 5 is unsigned and would wrap on a shorter path.
    // The comparison is case-sensitive.
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".json") != 0) continue;
    // A file that gives no Mod takes no index. The stored selection and unlock list refer to mods
    // by position in this list, so the listing order matters to existing saves.
    if (auto mod = Mod::Load(path)) Mods.push_back(std::move(mod));
  }
  if (Mods.empty()) Log::Error("ModsManager: no mods in the resource folder 'Mods'");
  for (const auto& mod : Mods) ModPrices.push_back(mod->Price);
}

// Returns 0 for a stored index outside the catalogue and leaves the save file as it is: with 3
// mods, a stored 3 is logged and read as 0. With no mods the result is still 0, so callers must
// check it against count().
int32_t ModsManager::StoredSelection() const {
  int32_t i = SaveFile::LoadInt(Pk::kModSelectedIndex, 0);
  if (i < 0 || i >= count()) {
    if (i != 0)
      Log::Info("ModsManager: the stored \"ModSelectedIndex\" " + std::to_string(i) +
                " is not a mod of the shop; the first mod is shown");
    return 0;
  }
  return i;
}

// Loads the catalogue itself, so it does not depend on OnCreate having run. It changes neither the
// shown index nor any widget.
void ModsManager::WearStoredMod() {
  LoadCatalogue();
  AffecteMaterials(StoredSelection());
}

void ModsManager::OnActivated() {
  InitializeMods();
  Log::Info("initializing");
}

// ---- opening ----

void ModsManager::InitializeMods() {
  ModSelectedIndex = StoredSelection();
  index = ModSelectedIndex;
  CheckUnlocks();
}

// Fills a list that is too short: with prices 0, 300, 0, 500 and a stored list of true, false, the
// result is true, false, true, false. Stored entries keep their value whatever the price is now.
// An extended list is not written here; it reaches the save file with the next purchase.
void ModsManager::CheckUnlocks() {
  bool stored = SaveFile::Exists(Pk::kMods);
  IsModUnlocked = stored ? SaveFile::LoadBoolList(Pk::kMods) : std::vector<bool>{};
  if (IsModUnlocked.size() < ModPrices.size()) {
    if (stored)
      Log::Info("ModsManager: the stored \"Mods\" has " + std::to_string(IsModUnlocked.size()) + " entries for " +
                std::to_string(ModPrices.size()) + " mods; the new mods are added");
    for (size_t i = IsModUnlocked.size(); i < ModPrices.size(); ++i) IsModUnlocked.push_back(i == 0 || ModPrices[i] == 0);
  }
  if (!stored) SaveFile::Save(Pk::kMods, IsModUnlocked);
  PrepareCharacter();
}

void ModsManager::PrepareCharacter() {
  int32_t n = count();
  // With an empty catalogue index 0 already fails this test, which keeps the Mods and ModPrices
  // lookups below in range.
  if (index < 0 || index >= n) {
    Show(NextBtn, false);
    Show(PreviousBtn, false);
    Show(BuyBtn, false);
    if (SelectBtn) SelectBtn->SetInteractable(false);
    if (SelectUI) SelectUI->SetText("Select");
    if (NameUI) NameUI->SetText("");
    return;
  }
  // The preview goes on whether or not the mod is unlocked.
  AffecteMaterials(index);
  if (NameUI) NameUI->SetText(Mods[static_cast<size_t>(index)]->Name);
  // With 3 mods, index 0 offers next, index 1 both directions and index 2 previous.
  Show(NextBtn, index < n - 1);
  Show(PreviousBtn, index != 0);
  auto i = static_cast<size_t>(index);
  if (i < IsModUnlocked.size() && IsModUnlocked[i]) {
    Show(BuyBtn, false);
  } else {
    Show(BuyBtn, true);
    if (PriceUI) PriceUI->SetText(Strings::GroupDigits(ModPrices[i]));
  }
  bool selected = index == ModSelectedIndex;
  if (SelectBtn) SelectBtn->SetInteractable(!selected);
  if (SelectUI) SelectUI->SetText(selected ? "Selected" : "Select");
}

// Entry i goes to material i. An empty material slot is skipped but still uses up its entry, so
// the pairing holds.
void ModsManager::AffecteMaterials(int32_t mod_index) {
  if (mod_index < 0 || mod_index >= count()) return;
  const Mod& mod = *Mods[static_cast<size_t>(mod_index)];
  for (size_t i = 0; i < ModObjectsMaterials.size(); ++i) {
    Material* m = ModObjectsMaterials[i].get();
    if (!m) continue;
    if (i >= mod.TexturesMods.size()) {
      // One warning per shop object, whichever mod is short; otherwise each browse step onto such
      // a mod would log again.
      if (!warnedShortMod_)
        Log::Error("ModsManager: mod '" + mod.name + "' has " + std::to_string(mod.TexturesMods.size()) +
                   " entries for " + std::to_string(ModObjectsMaterials.size()) +
                   " materials; the materials beyond keep their look");
      warnedShortMod_ = true;
      break;
    }
    const TextureMod& t = mod.TexturesMods[i];
    m->SetMainTexture(t.texture);
    m->SetColor(t.color);
    m->SetMainTextureScale(t.textureScale);
  }
}

// ---- browsing ----

void ModsManager::OnNextPressed() {
  if (BrowseStep(index, count(), true, PreviousBtn, NextBtn)) PrepareCharacter();
}

void ModsManager::OnPreviousPressed() {
  if (BrowseStep(index, count(), false, PreviousBtn, NextBtn)) PrepareCharacter();
}

// ---- buying, selecting, leaving ----

void ModsManager::OnBuyPressed() {
  if (index < 0 || index >= count()) return;
  auto i = static_cast<size_t>(index);
  int32_t price = ModPrices[i];
  if (price < 0) {
    Log::Error("ModsManager: mod '" + Mods[i]->name + "' has a faulty price; it is not sold");
    return;
  }
  // A balance equal to the price is enough. With too few coins the press does nothing and logs
  // nothing.
  if (Variables::Money < price) return;
  // StorePurchase changes the balance and IsModUnlocked itself, for example 350 coins to 50 for a
  // price of 300, and restores both on failure, so nothing needs undoing here.
  if (!Pk::StorePurchase(Pk::kMods, IsModUnlocked, i, price)) {
    Log::Error("ModsManager: the purchase of mod '" + Mods[i]->name +
               "' could not be saved; it is undone and the coins are kept");
    return;
  }
  // Hiding the button keeps an unlocked mod from being paid for twice. Buying does not select the
  // mod.
  Show(BuyBtn, false);
}

// The materials need no update, since PrepareCharacter already put the shown mod on them.
void ModsManager::OnSelectPressed() {
  if (index < 0 || index >= count()) return;
  ModSelectedIndex = index;
  SaveFile::Save(Pk::kModSelectedIndex, ModSelectedIndex);
  if (SelectBtn) SelectBtn->SetInteractable(false);
  if (SelectUI) SelectUI->SetText("Selected");
}

void ModsManager::OnModSelectionQuit() { AffecteMaterials(ModSelectedIndex); }

}  // namespace dh
