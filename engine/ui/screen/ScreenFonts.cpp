// The label fonts: DejaVu Sans regular and bold, baked into ImGui's font atlas at those of three
// sizes the labels have asked for; until a size is baked the nearest one held stands in.
#include "engine/ui/screen/WidgetScreen.h"

#include <imgui.h>

#include <filesystem>
#include <string>

#include "platform/Log.h"

namespace dh::ui {

namespace {
constexpr float kBakeSizes[3] = {16, 32, 64};  // px at which the fonts are rasterised
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
}  // namespace

void WidgetScreen::LoadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  namespace fs = std::filesystem;
  std::string regular = std::string(kFontDir) + "DejaVuSans.ttf", bold = std::string(kFontDir) + "DejaVuSans-Bold.ttf";
  std::error_code ec;
  bool haveRegular = fs::is_regular_file(regular, ec), haveBold = fs::is_regular_file(bold, ec);
  if (!haveRegular && !fontsLoaded_) Log::Error("widgets: " + regular + " not found (package fonts-dejavu-core); labels use ImGui's own font");
  if (!haveBold) wanted_ |= (wanted_ >> 3) & 7u;  // bold labels are drawn in the regular font
  io.Fonts->Clear();
  fonts_ = {};
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 1;
  // Latin-1, and the dashes, quotes and ellipsis of General Punctuation ("[a door creaks — left]").
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
  for (int i = 0; i < 3; ++i) {
    config.OversampleH = kBakeSizes[i] >= 64 ? 1 : 2;  // large glyphs gain nothing from it
    if (haveRegular && (wanted_ & (1u << i))) fonts_.regular[i] = io.Fonts->AddFontFromFileTTF(regular.c_str(), kBakeSizes[i], &config, kRanges);
    if (haveBold && (wanted_ & (8u << i))) fonts_.bold[i] = io.Fonts->AddFontFromFileTTF(bold.c_str(), kBakeSizes[i], &config, kRanges);
  }
  ImFont* fallback = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (!fonts_.regular[i] && !haveRegular) fonts_.regular[i] = fallback ? fallback : (fallback = io.Fonts->AddFontDefault());
    if (!fonts_.bold[i] && !haveBold) fonts_.bold[i] = fonts_.regular[i];
  }
  // Before any label has asked, the atlas holds only ImGui's own small font (ImGui needs one).
  baked_ = haveRegular ? wanted_ : 63u;  // without the file, ImGui's one font serves every size
  fontsLoaded_ = true;
}

ImFont* WidgetScreen::FontFor(bool bold, float pixels) const {
  if (!fontsLoaded_) return ImGui::GetFont();
  int i = 0;
  while (i < 2 && kBakeSizes[i] < pixels * 0.9f) ++i;
  wanted_ |= 1u << ((bold ? 3 : 0) + i);
  if (ImFont* f = bold ? fonts_.bold[i] : fonts_.regular[i]) return f;
  // Not in the atlas yet (the frame is drawn again once it is): the nearest size held.
  for (int d = 1; d < 3; ++d)
    for (int j : {i - d, i + d})
      if (j >= 0 && j < 3) {
        if (ImFont* f = bold ? fonts_.bold[j] : fonts_.regular[j]) return f;
        if (ImFont* f = fonts_.regular[j]) return f;
      }
  return fonts_.regular[i] ? fonts_.regular[i] : ImGui::GetFont();
}

}  // namespace dh::ui
