/*
 * Polls the UIManager's day counter every frame and writes it to the Text found on the same object
 * at creation.
 */
#include "Scripts/DayLabel.h"

#include <string>

#include "Scripts/UIManager.h"
#include "platform/Log.h"

namespace dh {

void DayLabel::Describe(ClassBuilder<DayLabel>&) {}

void DayLabel::OnCreate() {
  label = Get<Text>();
  if (!label) Log::Error("DayLabel on '" + sceneObject()->path() + "': no Text on the object to show the day");
}

void DayLabel::OnFrame() {
  Text* text = label.get();
  if (!text) return;
  UIManager* ui = UIManager::Instance();
  // Since -1 differs from the initial -2, the first frame without a UIManager still clears the
  // label.
  const int32_t day = ui ? ui->DayCounter : -1;
  if (day == shownDay_) return;  // the text is rebuilt only when the day changes
  shownDay_ = day;
  text->SetText(ui ? "Day " + std::to_string(day) : std::string());
}

}  // namespace dh
