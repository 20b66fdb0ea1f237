#pragma once
// The enemy skin shop of the main menu: browse the skins of Zorva and Kettor, buy them with coins
// and select one per character. Skins are the textures of assets/Resources/ZorvaSkin and
// .../KettorSkin (listing order is shop order); a skin's price is the first number in its name,
// 1000 when there is none. The shop previews on its own preview materials and copies the chosen
// skin onto the characters' live materials (the enemy models' materials) on Select.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class SkinManager : public Script {
 public:
  static constexpr int32_t kUnnumberedPrice = 1000;  // the price of a skin whose name has no number

  Ref<Button> NextBtn;
  Ref<Button> PreviousBtn;
  Ref<Button> SelectBtn;
  Ref<Button> BuyBtn;
  Ref<Button> SkinsZorvaBtn;
  Ref<Button> SkinsKettorBtn;
  Ref<Text> SelectUI;  // the Select button's label
  Ref<Text> PriceUI;   // the price on the Buy button
  int32_t index = 0;   // the skin shown, in the current character's list
  int32_t zorvaIndex = 0;
  int32_t kettorIndex = 0;
  int32_t ZorvaSelectedIndex = 0;
  int32_t KettorSelectedIndex = 0;
  std::vector<std::shared_ptr<Texture>> zorvaTextures;
  std::vector<std::shared_ptr<Texture>> kettorTextures;
  std::vector<int32_t> ZorvaPrices;
  std::vector<int32_t> KettorPrices;
  std::shared_ptr<Material> ZorvaLayer1, ZorvaLayer2;    // Zorva's live materials
  std::shared_ptr<Material> ZorvaTemp1, ZorvaTemp2;      // Zorva's preview materials
  std::shared_ptr<Material> KettorLayer1, KettorLayer2;
  std::shared_ptr<Material> KettorTemp1, KettorTemp2;
  Ref<MeshView> ZorvaRender1, ZorvaRender2;    // Zorva's model in the menu
  Ref<MeshView> KettorRender1, KettorRender2;
  bool isZorva = true;
  std::vector<bool> IsZorvaUnlocked;
  std::vector<bool> IsKettorUnlocked;

  /// Prepares the shop for display: previews on the models, the stored selections and unlocks.
  void InitializeSkins();
  /// The close control: the live materials back on the models, and the shop hidden.
  void ApplySkins();
  /// Puts the stored selections on the live materials (the menu does it when it starts, so the
  /// chosen skins are worn from the start of every run, before the shop is ever opened).
  void WearStoredSkins();
  /// The same without a shop, on the enemies' live material files (the materials the figures
  /// wear in every scene), so a game scene opened first, without the menu, shows the selected
  /// skins too. The application calls it once as its first scene opens.
  static void WearStoredSkinsOnTheFigures();
  static constexpr const char* kZorvaLiveMaterials[2] = {"Materials/ZorvaLayer1.json", "Materials/ZorvaLayer2.json"};
  static constexpr const char* kKettorLiveMaterials[2] = {"Materials/KettorLayer1.json", "Materials/KettorLayer2.json"};

  void OnNextPressed();
  void OnPreviousPressed();
  void OnBuyPressed();
  void OnSelectPressed();
  void SwitchToZorva();
  void SwitchToKettor();

  /// The price a skin's texture name carries.
  static int32_t PriceOf(const std::string& textureName);

  void OnCreate() override;
  void OnActivated() override;
  void OnDeactivated() override;

  static void Describe(ClassBuilder<SkinManager>& c);

 private:
  void CheckUnlocks();
  void PrepareCharacter();
  /// Both preview materials of Zorva (or Kettor) take that character's selected skin.
  void ShowSelectedSkin(bool zorva);
  void LoadCatalogue();
  int32_t count() const;
  bool catalogueLoaded_ = false;
};

}  // namespace dh
