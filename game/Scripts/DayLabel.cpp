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
  text->SetText(ui ? "Day " + std::to_string(ui->DayCounter) : std::string());
}

}  // namespace dh
