#pragma once
// The mods shop of the main menu: browse, buy and select a mod, which re-textures the live
// materials the scene lists (texture, colour, tiling per material). Browsing previews right on
// those materials; the quit button puts the selected mod back on them. Mods are the data files
// of assets/Resources/Mods, in listing order.
#include <cstdint>
#include <memory>
#include <vector>

#include "Scripts/Mod.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class ModsManager : public Script {
 public:
  Ref<Button> NextBtn;
  Ref<Button> PreviousBtn;
  Ref<Button> SelectBtn;
  Ref<Button> BuyBtn;
  Ref<Button> QuitBtn;
  Ref<Text> SelectUI;
  Ref<Text> PriceUI;
  Ref<Text> NameUI;  // the shown mod's name
  int32_t index = 0;             // the mod shown
  int32_t ModSelectedIndex = 0;  // the selected mod
  std::vector<std::shared_ptr<Mod>> Mods;
  std::vector<int32_t> ModPrices;
  std::vector<bool> IsModUnlocked;
  std::vector<std::shared_ptr<Material>> ModObjectsMaterials;  // the live materials mods re-texture

  /// Prepares the shop for display: the stored selection and unlocks, the selected mod shown.
  void InitializeMods();
  /// Puts mod `mod_index` on the live materials.
  void AffecteMaterials(int32_t mod_index);
  /// Puts the stored selection on the live materials (the menu does it when it starts).
  void WearStoredMod();

  void OnNextPressed();
  void OnPreviousPressed();
  void OnBuyPressed();
  void OnSelectPressed();
  void OnModSelectionQuit();

  void OnCreate() override;
  void OnActivated() override;

  static void Describe(ClassBuilder<ModsManager>& c);

 private:
  void CheckUnlocks();
  void PrepareCharacter();
  void LoadCatalogue();
  int32_t StoredSelection() const;
  bool catalogueLoaded_ = false;
  int32_t count() const { return static_cast<int32_t>(Mods.size()); }
  bool warnedShortMod_ = false;
};

}  // namespace dh
