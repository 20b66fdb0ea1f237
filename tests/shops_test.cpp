// The skin shop and the mods shop over resource folders of a fixture root: prices from names
// and files, unlock lists built and stored, buying, selecting, browsing, the live and preview
// materials, and stored data that does not fit the catalogue.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GameRegistry.h"
#include "Scripts/ModsManager.h"
#include "engine/core/TestAccess.h"
#include "Scripts/SkinManager.h"
#include "Scripts/Variables.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/Sim.h"
#include "support/StoreFile.h"

using namespace dh;
using dh::test::Sim;
using dh::test::RawSql;
using dh::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The lookup can come back null, which SkinOf checks for. Most callers dereference the result at
// once, so the path must name an object of the loaded scene.
SceneObject* Obj(std::string_view path) { return TestAccess::ObjectAt(path); }
bool Active(std::string_view path) { return TestAccess::ActiveAt(path); }


// Builds the inside of a "children" array without its brackets. Both shops take the same list, so
// each scene holds some buttons its shop has no reference to. `extra` is pasted directly after the
// last object and must bring its own leading comma.
std::string Buttons(const std::string& extra = "") {
  std::string out;
  // Each button object ends with a comma, which keeps the JSON valid only because the two labels
  // follow the loop.
  for (const char* name : {"Next", "Previous", "Select", "Buy", "Zorva", "Kettor", "Quit"})
    out += std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Button"}]},)";
  return out + R"({"name": "SelectLabel", "components": [{"type": "Text"}]},
                  {"name": "PriceLabel", "components": [{"type": "Text"}]})" + extra;
}

// The shop object starts inactive, so a test can look at or change the stored data before Open
// switches the shop on. The references are paths from the scene root. The Layer materials are the
// live ones and the Temp materials are the previews, each figure having one per body part.
const std::string kSkinShop = R"({"objects": [
  {"name": "ZorvaModel", "children": [
    {"name": "Body", "components": [{"type": "MeshView"}]}, {"name": "Head", "components": [{"type": "MeshView"}]}]},
  {"name": "KettorModel", "children": [
    {"name": "Body", "components": [{"type": "MeshView"}]}, {"name": "Head", "components": [{"type": "MeshView"}]}]},
  {"name": "Shop", "active": false, "components": [{"type": "SkinManager",
    "NextBtn": {"ref": "Shop/Next"}, "PreviousBtn": {"ref": "Shop/Previous"}, "SelectBtn": {"ref": "Shop/Select"},
    "BuyBtn": {"ref": "Shop/Buy"}, "SkinsZorvaBtn": {"ref": "Shop/Zorva"}, "SkinsKettorBtn": {"ref": "Shop/Kettor"},
    "SelectUI": {"ref": "Shop/SelectLabel"}, "PriceUI": {"ref": "Shop/PriceLabel"},
    "ZorvaLayer1": {"color": [1, 0, 0]}, "ZorvaLayer2": {"color": [1, 0, 0]},
    "ZorvaTemp1": {"color": [0, 1, 0]}, "ZorvaTemp2": {"color": [0, 1, 0]},
    "KettorLayer1": {"color": [0, 0, 1]}, "KettorLayer2": {"color": [0, 0, 1]},
    "KettorTemp1": {"color": [1, 1, 0]}, "KettorTemp2": {"color": [1, 1, 0]},
    "ZorvaRender1": {"ref": "ZorvaModel/Body"}, "ZorvaRender2": {"ref": "ZorvaModel/Head"},
    "KettorRender1": {"ref": "KettorModel/Body"}, "KettorRender2": {"ref": "KettorModel/Head"}}],
   "children": [)" + Buttons() + R"(]}]})";

/// The mods shop on an object named `name` (its buttons below it), as a list of root objects.
std::string ModShopObjects(const std::string& name) {
  // References carry the full path, so they must be built from the object's name. That lets the
  // menu test place this shop as "Mods" beside a skin shop that is already called "Shop".
  auto ref = [&](const char* child) { return R"({"ref": ")" + name + "/" + child + R"("})"; };
  return R"({"name": ")" + name + R"(", "active": false, "components": [{"type": "ModsManager",
    "NextBtn": )" + ref("Next") + R"(, "PreviousBtn": )" + ref("Previous") + R"(, "SelectBtn": )" + ref("Select") + R"(,
    "BuyBtn": )" + ref("Buy") + R"(, "QuitBtn": )" + ref("Quit") + R"(,
    "SelectUI": )" + ref("SelectLabel") + R"(, "PriceUI": )" + ref("PriceLabel") + R"(, "NameUI": )" + ref("NameLabel") + R"(,
    "ModObjectsMaterials": [{"color": [1, 1, 1]}, {"color": [1, 1, 1]}]}],
   "children": [)" + Buttons(R"(, {"name": "NameLabel", "components": [{"type": "Text"}]})") + "]}";
}

const std::string kModShop = R"({"objects": [)" + ModShopObjects("Shop") + "]}";

// Tests write their resource files first, then call Start, then Open. Values that should already
// be stored when the shop opens are saved between Start and Open, because Start is what points the
// stores at this test's data folder.
class ShopTest : public ::testing::Test {
 protected:
  // Money is static and would otherwise carry over from one test to the next in the same process.
  void SetUp() override { Variables::Money = 0; }
  // TearDown runs before the fixture's members are destroyed, so the stores are closed while the
  // data folder object still exists.
  void TearDown() override { Stores::Close(); }

  /// A picture file under the fixture's assets/.
  void Picture(const std::string& path, Color c) {
    fs::path full = fs::path(root.path()) / "assets" / path;
    // An output stream does not create missing folders, so the parent has to exist before the file
    // is opened.
    fs::create_directories(full.parent_path());
    auto t = Texture::Create(4, 4, c);
    auto png = t->EncodePng();
    std::ofstream(full, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  void Folder(const std::string& name) { fs::create_directories(fs::path(root.path()) / "assets" / "Resources" / name); }
  // The names become file names, and with them the source of the prices. Tests pass them in
  // alphabetical order and expect each skin at the same position in the catalogue.
  void Skins(const std::string& folder, const std::vector<std::string>& names) {
    Folder(folder);
    float shade = 0.1f;
    // The shade grows before each use, so every picture gets its own red value: the first skin
    // 0.2, the second 0.3, and so on.
    for (const auto& n : names) Picture("Resources/" + folder + "/" + n + ".png", {shade += 0.1f, 0.2f, 0.3f, 1});
  }
  // `price` is pasted in as raw JSON, so 300 gives a number and a quoted word gives a text, which
  // is how the faulty price cases are made. The two texture entries use the same picture and
  // differ in colour and scale, so a test can tell which entry reached which material.
  void ModFile(const std::string& name, const std::string& price) {
    Folder("Mods");
    Picture("Textures/" + name + ".png", {0.5f, 0.5f, 0.5f, 1});
    std::ofstream(fs::path(root.path()) / "assets" / "Resources" / "Mods" / (name + ".json"))
        << R"({"Name": "The )" << name << R"(", "Price": )" << price << R"(, "TexturesMods": [
             {"texture": "Textures/)" << name << R"(.png", "color": [0.5, 0.6, 0.7, 1], "textureScale": [2, 3]},
             {"texture": "Textures/)" << name << R"(.png", "color": [0.1, 0.2, 0.3, 1], "textureScale": [4, 5]}]})";
  }

  /// Starts the engine on the fixture root and loads `scene` (the shop still closed).
  void Start(const std::string& scene) {
    sim = std::make_unique<Sim>(60, root.path());
    // Set after the Sim is made, because a Sim has a data folder of its own and this one has to
    // replace it.
    DataFolder::Set(data.path());
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // after a scene that did not load.
    ASSERT_TRUE(sim->Load(scene)) << sim->lastError();
    sim->Frame();
  }
  void Open() {
    Obj("Shop")->SetActivated(true);
    sim->Frame();
  }
  void Close() {
    Obj("Shop")->SetActivated(false);
    sim->Frame();
  }
  // The click itself is checked, so a button that does not take it is reported by name instead of
  // showing up later as a puzzling wrong value.
  void Press(const char* button) { ASSERT_TRUE(UI::Click(Obj(std::string("Shop/") + button))) << button; }
  std::string Label(const char* name) { return Obj(std::string("Shop/") + name)->Get<Text>()->text; }
  bool SelectInteractable() { return Obj("Shop/Select")->Get<Button>()->interactable; }

  // Members are destroyed in reverse order, so the Sim goes first, while both of its folders are
  // still there.
  TempDir root, data;
  std::unique_ptr<Sim> sim;
};

// ---- skins ----

TEST_F(ShopTest, SkinPricesComeFromTheNamesAndTheFirstOpeningStoresTheUnlocks) {
  Skins("ZorvaSkin", {"a_Classic", "b_Free_0", "c_Skin_2500"});
  Skins("KettorSkin", {"Only"});
  Start(kSkinShop);
  SkinManager* shop = Obj("Shop")->Get<SkinManager>();
  EXPECT_FALSE(SaveFile::Exists("Zorva")) << "nothing is stored before the shop opens";
  Open();
  // A name without a number at its end costs 1000, as a_Classic shows. Otherwise the last part of
  // the name is the price, so c_Skin_2500 costs 2500.
  EXPECT_EQ(shop->ZorvaPrices, (std::vector<int32_t>{1000, 0, 2500}));
  // The first skin is owned although its price is 1000, and the second because its price is 0.
  // Only the third is left to buy.
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, true, false}));
  // Kettor's list is stored by the same opening, before his tab has been pressed.
  EXPECT_EQ(SaveFile::LoadBoolList("Kettor"), (std::vector<bool>{true}));
  EXPECT_TRUE(sim->log().Contains("initializing"));

  // One row for each skin in browsing order, telling which buttons are shown. The price is
  // compared only where Buy is shown, so the empty texts in the table are not expectations.
  struct Step {
    bool buy, next, previous;
    std::string price;
  };
  const Step steps[] = {{false, true, false, ""}, {false, true, true, ""}, {true, false, true, "2,500"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("skin " + std::to_string(i));
    EXPECT_EQ(Active("Shop/Buy"), steps[i].buy);
    EXPECT_EQ(Active("Shop/Next"), steps[i].next);
    EXPECT_EQ(Active("Shop/Previous"), steps[i].previous);
    if (steps[i].buy) {
      EXPECT_EQ(Label("PriceLabel"), steps[i].price);
    }
    // There is no step after the last skin, where Next is hidden.
    if (i < 2) Press("Next");
  }
  Press("Kettor");
  EXPECT_FALSE(Active("Shop/Next") || Active("Shop/Previous")) << "a single skin has nothing to browse to";
}

TEST_F(ShopTest, BuyingWithExactlyThePriceLeavesNothingAndTooLittleBuysNothing) {
  Skins("ZorvaSkin", {"a_Classic", "b_Free_0", "c_Skin_2500"});
  Skins("KettorSkin", {"Only"});
  Start(kSkinShop);
  Open();
  Press("Next");
  Press("Next");
  // One coin short of 2500, to pin the comparison at its edge. The next step pays the exact price
  // and must leave 0.
  Variables::Money = 2499;
  Press("Buy");
  EXPECT_EQ(Variables::Money, 2499);
  EXPECT_TRUE(Active("Shop/Buy"));
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, true, false}));

  Variables::Money = 2500;
  Press("Buy");
  EXPECT_EQ(Variables::Money, 0);
  // The fallback of -1 tells a stored 0 apart from no stored value.
  EXPECT_EQ(Preferences::GetInt("Money", -1), 0);
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(Active("Shop/Buy"));
  // Buying does not select. The selection is still skin 0, so skin 2 offers "Select" and needs a
  // press of its own.
  EXPECT_TRUE(SelectInteractable()) << "Select keeps its state";
  EXPECT_EQ(Label("SelectLabel"), "Select");
}

TEST_F(ShopTest, APurchaseWhoseSaveFailsIsUndone) {
  Skins("ZorvaSkin", {"a_Free_0", "b_Skin_300"});
  Skins("KettorSkin", {"Only"});
  Start(kSkinShop);
  Open();
  // The trigger needs the table to exist and the row for Zorva to be there already, so it is added
  // after the first opening has stored the lists. It refuses only updates of that one row, and
  // other names can still be saved.
  RawSql("CREATE TRIGGER refuse BEFORE UPDATE ON save_file WHEN NEW.name = 'Zorva' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  Press("Next");
  Variables::Money = 500;
  Press("Buy");
  // The skin costs 300, so 200 here would mean that the coins were taken although the purchase did
  // not go through.
  EXPECT_EQ(Variables::Money, 500);
  EXPECT_TRUE(Active("Shop/Buy"));
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, false}));
  EXPECT_TRUE(sim->log().Contains("could not be saved"));
  Close();
  Open();
  // Reopening starts at the selected skin 0, so one step leads back to the skin for sale. Its Buy
  // button shows that no unlock was left behind in memory.
  Press("Next");
  EXPECT_TRUE(Active("Shop/Buy")) << "still for sale after reopening";
}

TEST_F(ShopTest, SelectingStoresTheChoiceAndDressesOnlyThatCharactersLiveMaterials) {
  // The price of 0 makes all the skins owned from the start, so selecting can be tested without
  // buying.
  Skins("ZorvaSkin", {"a_0", "b_0", "c_0"});
  Skins("KettorSkin", {"a_0", "b_0"});
  Start(kSkinShop);
  SkinManager* shop = Obj("Shop")->Get<SkinManager>();
  Open();
  EXPECT_EQ(Obj("ZorvaModel/Body")->Get<MeshView>()->material, shop->ZorvaTemp1) << "the preview is shown";
  // Nothing was stored, so the selection is skin 0, which is also the one shown. That is why
  // Select is off.
  EXPECT_EQ(Label("SelectLabel"), "Selected");
  EXPECT_FALSE(SelectInteractable());
  Press("Kettor");
  Press("Next");  // Kettor's preview now shows a skin that is not selected
  Press("Zorva");
  Press("Next");
  Press("Next");
  EXPECT_EQ(Label("SelectLabel"), "Select");
  Press("Select");
  EXPECT_EQ(Label("SelectLabel"), "Selected");
  EXPECT_EQ(SaveFile::LoadInt("zorvaSelectedIndex", -1), 2);
  EXPECT_EQ(shop->ZorvaLayer1->mainTexture, shop->zorvaTextures[2]);
  EXPECT_EQ(shop->ZorvaLayer2->mainTexture, shop->zorvaTextures[2]);
  // This scene has no menu object to dress the live materials at the start, so a null texture
  // proves that selecting for Zorva did not touch Kettor's.
  EXPECT_EQ(shop->KettorLayer1->mainTexture, nullptr) << "Kettor's live materials are left alone";

  // Applying switches the shop off by itself and puts the live materials back on the figures in
  // place of the previews.
  shop->ApplySkins();
  EXPECT_FALSE(Active("Shop"));
  EXPECT_EQ(Obj("ZorvaModel/Body")->Get<MeshView>()->material, shop->ZorvaLayer1);
  EXPECT_EQ(Obj("KettorModel/Head")->Get<MeshView>()->material, shop->KettorLayer2);
}

TEST_F(ShopTest, EachCharacterKeepsItsBrowsingPlaceAndReopeningStartsAtTheSelections) {
  Skins("ZorvaSkin", {"a_0", "b_0", "c_0", "d_0", "e_0"});
  Skins("KettorSkin", {"a_0", "b_0"});
  Start(kSkinShop);
  SkinManager* shop = Obj("Shop")->Get<SkinManager>();
  Open();
  for (int i = 0; i < 3; ++i) Press("Next");
  Press("Kettor");
  // `index` belongs to the tab being shown. Zorva's place, 3, is put aside while Kettor's tab is
  // open and comes back with her tab.
  EXPECT_EQ(shop->index, 0);
  Press("Zorva");
  EXPECT_EQ(shop->index, 3);
  EXPECT_EQ(shop->ZorvaTemp1->mainTexture, shop->zorvaTextures[3]);
  // Select was never pressed, so the selection is still 0 although skin 3 was on show.
  Close();
  Open();
  EXPECT_EQ(shop->index, 0) << "the selected skin, not the last one shown";
  EXPECT_EQ(shop->ZorvaTemp1->mainTexture, shop->zorvaTextures[0]);
}

TEST_F(ShopTest, ASkinOnlyBrowsedIsTakenOffOnATabSwitchAndWhenTheShopClosesAnyWay) {
  Skins("ZorvaSkin", {"a_0", "b_1500", "c_0"});
  Skins("KettorSkin", {"a_0", "b_750"});
  Start(kSkinShop);
  SkinManager* shop = Obj("Shop")->Get<SkinManager>();
  Open();
  Press("Next");  // Zorva in a skin she does not own
  // Makes sure the preview really changed. Otherwise the check after the tab switch would pass
  // without anything having been taken off.
  ASSERT_EQ(shop->ZorvaTemp1->mainTexture->name, "b_1500");
  Press("Kettor");
  EXPECT_EQ(shop->ZorvaTemp1->mainTexture->name, shop->zorvaTextures[0]->name) << "Zorva is back in her selected skin";
  EXPECT_EQ(shop->ZorvaTemp2->mainTexture->name, shop->zorvaTextures[0]->name);
  Press("Next");  // and Kettor in one he does not own
  Press("Zorva");
  EXPECT_EQ(shop->KettorTemp1->mainTexture->name, shop->kettorTextures[0]->name) << "Kettor is back in his";
  EXPECT_EQ(shop->KettorTemp2->mainTexture->name, shop->kettorTextures[0]->name);
  // Only the picture on the preview was taken off by the tab switch. The place stays at 1, so
  // coming back shows the unowned skin again.
  EXPECT_EQ(shop->index, 1) << "Zorva's browsing place is kept";
  EXPECT_EQ(shop->ZorvaTemp1->mainTexture->name, shop->zorvaTextures[1]->name);

  Close();  // not through the close control: the shop is switched off as it stands
  const std::pair<const char*, std::shared_ptr<Material>> worn[] = {
      {"ZorvaModel/Body", shop->ZorvaLayer1}, {"ZorvaModel/Head", shop->ZorvaLayer2},
      {"KettorModel/Body", shop->KettorLayer1}, {"KettorModel/Head", shop->KettorLayer2}};
  // Zorva's preview still shows the unowned skin at this moment, so each figure part must have
  // been moved from its preview material to its live one by the switching off alone.
  for (const auto& [part, live] : worn)
    EXPECT_EQ(Obj(part)->Get<MeshView>()->material, live) << part << " wears its live material again";
}

TEST_F(ShopTest, StoredSkinDataThatDoesNotFitTheCatalogueIsRepairedInMemory) {
  Skins("ZorvaSkin", {"a_Classic", "b_Free_0", "c_Skin_2500", "d_0"});
  Skins("KettorSkin", {"a_0"});
  Start(kSkinShop);
  SaveFile::Save("Zorva", std::vector<bool>{true, false});  // saved before two skins were added
  // The valid positions are 0 to 3, so 9 has to fall back to the first skin.
  SaveFile::Save("zorvaSelectedIndex", 9);
  SkinManager* shop = Obj("Shop")->Get<SkinManager>();
  Open();
  // The stored entries win where they exist, so b_Free_0 stays locked despite its price of 0. The
  // two added skins are judged by price: 2500 is locked and 0 is unlocked.
  EXPECT_EQ(shop->IsZorvaUnlocked, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, false})) << "the stored list is used as stored";
  EXPECT_EQ(shop->ZorvaSelectedIndex, 0);
  EXPECT_EQ(shop->index, 0);
  EXPECT_EQ(Label("SelectLabel"), "Selected");
}

TEST_F(ShopTest, AnEmptySkinFolderLeavesTheShopUsable) {
  Skins("ZorvaSkin", {"a_0", "b_500"});
  // The folder exists but holds no picture, so Kettor's catalogue has no entry that the shop could
  // show or select.
  Folder("KettorSkin");
  Start(kSkinShop);
  Open();
  EXPECT_TRUE(sim->log().Contains("no skin textures"));
  Press("Kettor");
  EXPECT_FALSE(Active("Shop/Next") || Active("Shop/Previous") || Active("Shop/Buy"));
  EXPECT_FALSE(SelectInteractable());
  Press("Zorva");
  Press("Next");
  Variables::Money = 500;
  Press("Buy");
  EXPECT_EQ(Variables::Money, 0) << "the other character's shop still works";
}

// ---- mods ----

TEST_F(ShopTest, ModsPricedFromTheirFilesBuildTheirUnlocksAndPreviewOnTheLiveMaterials) {
  ModFile("a", "0");
  ModFile("b", "300");
  ModFile("c", "0");
  Start(kModShop);
  ModsManager* shop = Obj("Shop")->Get<ModsManager>();
  Open();
  EXPECT_EQ(shop->ModPrices, (std::vector<int32_t>{0, 300, 0}));
  EXPECT_EQ(SaveFile::LoadBoolList("Mods"), (std::vector<bool>{true, false, true}));
  // The mods shop has no preview materials. These references point at the live ones, and entry 0
  // of a mod's textures dresses the first material, entry 1 the second.
  Material& wall = *shop->ModObjectsMaterials[0];
  Material& floor = *shop->ModObjectsMaterials[1];
  EXPECT_EQ(wall.mainTexture, shop->Mods[0]->TexturesMods[0].texture);
  EXPECT_EQ(floor.color, (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(floor.mainTextureScale.x, 4);

  Press("Next");  // the locked mod shows at once
  EXPECT_EQ(wall.mainTexture, shop->Mods[1]->TexturesMods[0].texture);
  EXPECT_TRUE(Active("Shop/Buy"));
  EXPECT_EQ(Label("PriceLabel"), "300");
  Press("Quit");
  EXPECT_EQ(wall.mainTexture, shop->Mods[0]->TexturesMods[0].texture) << "the selected mod comes back";

  // Quit restored the materials but kept the browsing place, so Buy still buys mod 1, the one last
  // looked at. The stored list below shows it.
  Variables::Money = 300;
  Press("Buy");
  EXPECT_EQ(Variables::Money, 0);
  EXPECT_EQ(Preferences::GetInt("Money", -1), 0);
  EXPECT_FALSE(Active("Shop/Buy"));
  EXPECT_EQ(Label("SelectLabel"), "Select") << "Select keeps its state until the next browse";
  EXPECT_EQ(SaveFile::LoadBoolList("Mods"), (std::vector<bool>{true, true, true}));
}

TEST_F(ShopTest, OpeningWithAStoredSelectionShowsAndAppliesIt) {
  ModFile("a", "0");
  ModFile("b", "300");
  ModFile("c", "0");
  Start(kModShop);
  ModsManager* shop = Obj("Shop")->Get<ModsManager>();
  // Saved after Start, which sets the data folder, and before Open, which reads the selection.
  SaveFile::Save("ModSelectedIndex", 2);
  Open();
  EXPECT_EQ(shop->index, 2);
  EXPECT_EQ(Label("SelectLabel"), "Selected");
  EXPECT_FALSE(SelectInteractable());
  EXPECT_EQ(shop->ModObjectsMaterials[0]->mainTexture, shop->Mods[2]->TexturesMods[0].texture);
  Press("Previous");
  Press("Select");
  EXPECT_EQ(SaveFile::LoadInt("ModSelectedIndex", -1), 1);

  Close();
  // Three mods give the positions 0 to 2, so 5 is out of range.
  SaveFile::Save("ModSelectedIndex", 5);
  Open();
  EXPECT_EQ(shop->index, 0) << "a selection beyond the catalogue reads as the first mod";
}

TEST_F(ShopTest, TheShopShowsEachModsNameAndAFileWithoutOneByItsFileName) {
  ModFile("a", "0");
  ModFile("b", "300");
  std::ofstream(fs::path(root.path()) / "assets" / "Resources" / "Mods" / "c_Nameless.json") << R"({"Price": 0, "TexturesMods": []})";
  // A number is no more accepted as a name than a missing entry is. Both fall back to the file
  // name without its extension, and each gets one log line saying what was found.
  std::ofstream(fs::path(root.path()) / "assets" / "Resources" / "Mods" / "d.json") << R"({"Name": 7, "Price": 0, "TexturesMods": []})";
  Start(kModShop);
  Open();
  const char* shown[] = {"The a", "The b", "c_Nameless", "d"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Label("NameLabel"), shown[i]) << "mod " << i;
    if (i < 3) Press("Next");
  }
  EXPECT_EQ(sim->log().Count("c_Nameless.json: \"Name\" must be a text (found nothing)", true), 1);
  EXPECT_EQ(sim->log().Count("d.json: \"Name\" must be a text (found 7)", true), 1);
}

TEST_F(ShopTest, AModWithAFaultyPriceIsNotSold) {
  ModFile("a", "0");
  ModFile("b", "-300");
  ModFile("c", "\"cheap\"");
  Start(kModShop);
  ModsManager* shop = Obj("Shop")->Get<ModsManager>();
  Open();
  EXPECT_EQ(sim->log().Count("the mod is not for sale", true), 2);
  // Taking away a price of -300 would raise the coins from 1000 to 1300, so an unchanged sum rules
  // out a sale that pays the player.
  Variables::Money = 1000;
  for (int i = 1; i <= 2; ++i) {
    Press("Next");
    Press("Buy");
    EXPECT_EQ(Variables::Money, 1000);
    EXPECT_FALSE(shop->IsModUnlocked[static_cast<size_t>(i)]);
  }
}

TEST_F(ShopTest, AnEmptyModFolderLeavesTheShopUsable) {
  Folder("Mods");
  Start(kModShop);
  Open();
  EXPECT_FALSE(Active("Shop/Next") || Active("Shop/Previous") || Active("Shop/Buy"));
  // Quit normally brings the selected mod back. With an empty catalogue there is none, and the
  // press has to get by without one.
  Press("Quit");
  EXPECT_FALSE(SelectInteractable());
}

TEST_F(ShopTest, TheMenuPutsTheStoredSelectionsOnTheLiveMaterialsBeforeAnyShopOpens) {
  Skins("ZorvaSkin", {"a_0", "b_0", "c_0"});
  Skins("KettorSkin", {"a_0", "b_0"});
  ModFile("a", "0");
  ModFile("b", "300");
  ModFile("c", "0");
  std::string scene = kSkinShop;
  // The first bracket opens the scene's object list, so the menu and the mods shop become its
  // first entries. The trailing comma joins them to the objects already there.
  scene.insert(scene.find('[') + 1, R"({"name": "Menu", "components": [{"type": "MenuManager"}]}, )" + ModShopObjects("Mods") + ", ");
  // Start is not used here, because it loads the scene in the same step. These selections have to
  // be stored after the data folder is set and before the scene is loaded.
  sim = std::make_unique<Sim>(60, root.path());
  DataFolder::Set(data.path());
  SaveFile::Save("zorvaSelectedIndex", 2);
  SaveFile::Save("kettorSelectedIndex", 1);
  SaveFile::Save("ModSelectedIndex", 2);
  ASSERT_TRUE(sim->Load(scene)) << sim->lastError();
  sim->Frame();
  SkinManager* skins = Obj("Shop")->Get<SkinManager>();
  ModsManager* shopOfMods = Obj("Mods")->Get<ModsManager>();
  // Both shops are still closed, so the textures checked next cannot have come from opening one.
  ASSERT_FALSE(Active("Shop") || Active("Mods"));
  EXPECT_EQ(skins->ZorvaLayer1->mainTexture, skins->zorvaTextures[2]);
  EXPECT_EQ(skins->ZorvaLayer2->mainTexture, skins->zorvaTextures[2]);
  EXPECT_EQ(skins->KettorLayer1->mainTexture, skins->kettorTextures[1]);
  EXPECT_EQ(shopOfMods->ModObjectsMaterials[0]->mainTexture, shopOfMods->Mods[2]->TexturesMods[0].texture);
  EXPECT_FALSE(SaveFile::Exists("Zorva") || SaveFile::Exists("Mods")) << "nothing is stored before a shop opens";
  Open();
  // Reading the folder again on opening and adding to the list would give 6 prices instead of 3.
  EXPECT_EQ(skins->ZorvaPrices.size(), 3u) << "the catalogue is read once";
  EXPECT_EQ(Label("SelectLabel"), "Selected");
}

TEST_F(ShopTest, AModFileThatCannotBeReadIsLeftOutWithALineNamingIt) {
  ModFile("a", "0");
  ModFile("c", "0");
  // This file breaks off in the middle, while d.json below is valid JSON of the wrong kind. The
  // two cases have different log lines.
  std::ofstream(fs::path(root.path()) / "assets" / "Resources" / "Mods" / "b.json") << R"({"Price": 300, "TexturesMods": [)";
  std::ofstream(fs::path(root.path()) / "assets" / "Resources" / "Mods" / "d.json") << "[1, 2]";
  Start(kModShop);
  Open();
  ModsManager* shop = Obj("Shop")->Get<ModsManager>();
  EXPECT_EQ(shop->Mods.size(), 2u);
  EXPECT_EQ(sim->log().Count("b.json is not valid JSON", true), 1);
  EXPECT_EQ(sim->log().Count("d.json: the file must hold a JSON object", true), 1);
  // The unlock list has one entry for each mod that loaded, not for each file, so c takes position
  // 1 directly after a.
  EXPECT_EQ(SaveFile::LoadBoolList("Mods"), (std::vector<bool>{true, true}));
}


// ---- the skins on the enemies of the game ----

// The figures of the game wear the live materials: a skin bought and selected in the real
// menu is the skin the enemies of the next scene wear, body, limbs and head.
class SkinsInTheGame : public ::testing::Test {
 protected:
  // Each Sim keeps its stores in a data folder of its own.
  void TearDown() override { Stores::Close(); }
  // Gives a describing text instead of a name when the object or its texture is missing, so a
  // failed comparison says what was wrong. An object that is found must have a MeshView. The drawn
  // material is asked for, not the assigned one.
  static std::string SkinOf(const std::string& path) {
    SceneObject* o = Obj(path);
    if (!o) return "no " + path;
    const auto& m = o->Get<MeshView>()->drawnMaterial();
    return m && m->mainTexture ? m->mainTexture->name : "no texture on " + path;
  }
  void ExpectEnemiesWear(const std::string& zorva, const std::string& kettor) {
    for (const char* part : {"Body/Torso", "Body/Torso/Head", "Body/Torso/LeftArm/LeftForearm", "Body/RightLeg/RightShin"}) {
      EXPECT_EQ(SkinOf(std::string("Enemies/ZorvaSpawn/Zorva/") + part), zorva) << part;
      EXPECT_EQ(SkinOf(std::string("Enemies/KettorSpawn/Kettor/") + part), kettor) << part;
    }
  }
};

TEST_F(SkinsInTheGame, ASkinSelectedInTheMenuIsWornByTheEnemiesOfTheGameSceneAfterIt) {
  Sim sim;
  // Put into the preferences before the menu opens. 5000 covers the skin of 1,500 bought below.
  Preferences::SetInt("Money", 5000);
  ASSERT_TRUE(sim.OpenScene("MainMenu")) << sim.lastError();
  sim.Frames(2);
  // Finds a widget by the end of its path, so the steps need not spell out the whole menu tree. If
  // several objects match, the last one is clicked, so the ending has to be specific enough.
  auto click = [&](const std::string& widget) {
    SceneObject* o = nullptr;
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->path().size() >= widget.size() && g->path().ends_with(widget)) o = g;
    ASSERT_TRUE(o && UI::Click(o)) << widget;
    sim.Frame();
  };
  click("Column/SkinsBtn");
  click("SkinShop/Controls/SkinNextBtn");  // Zorva's Bloodmoon, 1,500 coins
  click("SkinShop/Controls/SkinBuyBtn");
  click("SkinShop/Controls/SkinSelectBtn");
  EXPECT_EQ(SkinOf("MenuFigures/Zorva/Body/LeftLeg"), "Bloodmoon_1500") << "the preview on the menu's figure, limbs too";
  click("SkinShop/Controls/SkinDoneBtn");
  // The same name as before the shop closed, but from another material: the figure wore the
  // preview then and wears the live one now.
  EXPECT_EQ(SkinOf("MenuFigures/Zorva/Body/LeftLeg"), "Bloodmoon_1500") << "the live skin, once the shop is closed";
  EXPECT_EQ(SkinOf("MenuFigures/Kettor/Body/Torso/Head"), "Burlap_0");

  // The change of scene happens inside the running program, with no new Sim, so the enemies have
  // to get the skin from what the menu left behind. The scene is checked only after two frames
  // have run.
  Scenes::Load("WorldTest");
  sim.Frames(2);
  ASSERT_EQ(Scenes::Current(), "WorldTest");
  ExpectEnemiesWear("Bloodmoon_1500", "Burlap_0");
}

TEST_F(SkinsInTheGame, TheMenuFiguresIdleInPlaceWithNothingOfTheEnemyOnThem) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("MainMenu")) << sim.lastError();
  sim.Frame();
  for (const char* who : {"MenuFigures/Zorva", "MenuFigures/Kettor"}) {
    SceneObject* figure = Obj(who);
    ASSERT_TRUE(figure) << who;
    // The menu figures share their looks with the enemies, but must not bring along path finding,
    // collisions or sounds, on themselves or on anything below them.
    EXPECT_TRUE(figure->FindAllBelow<NavAgent>(true).empty()) << who;
    EXPECT_TRUE(figure->FindAllBelow<Collider>(true).empty()) << who;
    EXPECT_TRUE(figure->FindAllBelow<AudioSource>(true).empty()) << who;
    ASSERT_TRUE(figure->Get<Animator>()) << who;
  }
  Transform* arm = Obj("MenuFigures/Zorva/Body/Torso/LeftArm")->transform();
  const Vec3 place = Obj("MenuFigures/Zorva")->transform()->position();
  // Position and arm angle are noted before time runs, to be compared afterwards.
  const Vec3 swing = arm->localAngles();
  // A quarter of 0.75 seconds means a breath of 3 seconds. After a whole breath the arm would be
  // back near its starting angle and the check would see no movement.
  sim.RunFor(0.75f);  // a quarter of the idle's breath
  EXPECT_TRUE(Obj("MenuFigures/Zorva")->Get<Animator>()->IsInState("Idle"));
  EXPECT_TRUE(Obj("MenuFigures/Kettor")->Get<Animator>()->IsInState("Idle"));
  EXPECT_GT(std::abs(arm->localAngles().x - swing.x), 1.0f) << "the arm swings with the breath";
  EXPECT_EQ(Obj("MenuFigures/Zorva")->transform()->position(), place) << "the figure stays where it stands";
}

TEST_F(SkinsInTheGame, AGameSceneOpenedFirstWearsTheStoredSelections) {
  Sim sim;
  // Positions in the catalogues count from 0, so 3 is Zorva's fourth skin, Decay_2500, and 2 is
  // Kettor's third, Frost.
  SaveFile::Save("zorvaSelectedIndex", 3);
  SaveFile::Save("kettorSelectedIndex", 2);
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  StartGame();  // as the program does once its first scene is open
  sim.Frame();
  ExpectEnemiesWear("Decay_2500", "Frost");

  // A stored selection the catalogue does not have reads as the first skin.
  SaveFile::Save("zorvaSelectedIndex", 40);
  // Called again without loading the scene anew or running a frame. The enemies already wear the
  // live materials, so changing the texture on those is enough to change them. Kettor's stored
  // choice is untouched and stays.
  StartGame();
  ExpectEnemiesWear("Ashen_0", "Frost");
}

}  // namespace
