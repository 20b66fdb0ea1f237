#pragma once
// A paged list of widgets: lays out the children of its object (entries added in code
// included) in rows and columns, one page at a time. Children on other pages are switched off;
// the page buttons call NextPage / PreviousPage.
//
//   {"type": "ListLayout", "columns": 2, "rowsPerPage": 3, "firstPlacement": [-230, 150],
//    "step": [460, -150], "pageLabel": {"ref": "Panel/PageLabel"}}
#include <cstdint>

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace dh {

class ListLayout : public Component {
 public:
  int32_t columns = 1;                // entries a row [Limit: >= 1]
  int32_t rowsPerPage = 4;            // rows a page [Limit: >= 1]
  Vec2 firstPlacement{0, 0};          // px: LayoutRect placement of the first entry of a page
  Vec2 step{0, -100};                 // px: from one column to the next (x) and one row to the next (y)
  Ref<Text> pageLabel;                // shows "page / pages" (optional)
  Ref<SceneObject> previousButton;    // shown only when there is an earlier page (optional)
  Ref<SceneObject> nextButton;        // shown only when there is a later page (optional)

  int32_t page() const { return page_; }
  /// Pages the children fill (at least 1).
  int32_t pageCount() const;
  void NextPage();
  void PreviousPage();
  void ShowPage(int32_t page);
  /// Places the children now (it also happens after every frame's OnFrame steps).
  void Arrange();

  void OnLateFrame() override { Arrange(); }
  static void Describe(ClassBuilder<ListLayout>& c);

 private:
  int32_t page_ = 0;
};

}  // namespace dh
