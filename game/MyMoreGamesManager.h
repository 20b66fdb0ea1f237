#pragma once
// The reduced catalogue controller: the review latch and the more-games list, with no
// hand-over of timings to the adverts or the connectivity watch.
#include <string>

#include "RemoteConfig/MoreGames/Scripts/MoreGamesCatalogue.h"

namespace dh {

class MyMoreGamesManager : public MoreGamesCatalogue {
 public:
  static inline std::string JsonText;  // last value read for "JsonText": the catalogue document

  static void Describe(ClassBuilder<MyMoreGamesManager>& c);

 protected:
  void ReadKeys() override;
  std::string& JsonTextOfVariant() override { return JsonText; }
  const char* VariantName() const override { return "MyMoreGamesManager"; }
};

}  // namespace dh
