// The paged list layout (platform/ListLayout.h).
#include "platform/ListLayout.h"

#include <algorithm>
#include <string>

namespace dh {

namespace {
// Both factors are raised to at least 1, so the divisions by the page size cannot divide by zero:
// 0 columns and 4 rows give 4.
int32_t PerPage(const ListLayout& l) { return std::max(1, l.columns) * std::max(1, l.rowsPerPage); }
}  // namespace

void ListLayout::Describe(ClassBuilder<ListLayout>& c) {
  c.Field("columns", &ListLayout::columns)
      .Field("rowsPerPage", &ListLayout::rowsPerPage)
      .Field("firstPlacement", &ListLayout::firstPlacement)
      .Field("step", &ListLayout::step)
      .Field("pageLabel", &ListLayout::pageLabel)
      .Field("previousButton", &ListLayout::previousButton)
      .Field("nextButton", &ListLayout::nextButton)
      .Method("NextPage", &ListLayout::NextPage)
      .Method("PreviousPage", &ListLayout::PreviousPage)
      .Method("ShowPage", &ListLayout::ShowPage);
}

int32_t ListLayout::pageCount() const {
  int32_t n = static_cast<int32_t>(transform()->children().size());
  // Rounds up: 9 children at 4 per page give (9 + 3) / 4 = 3 pages. No children still count as one
  // page, which keeps the clamp range 0 .. pageCount() - 1 valid.
  return std::max(1, (n + PerPage(*this) - 1) / PerPage(*this));
}

// Stepping past either end is harmless, because ShowPage clamps the number and the same page is
// arranged again.
void ListLayout::NextPage() { ShowPage(page_ + 1); }
void ListLayout::PreviousPage() { ShowPage(page_ - 1); }

void ListLayout::ShowPage(int32_t page) {
  page_ = std::clamp(page, 0, pageCount() - 1);
  Arrange();
}

void ListLayout::Arrange() {
  const int32_t perPage = PerPage(*this), cols = std::max(1, columns);
  // The number of children or the page size may have changed since page_ was set, so it is limited
  // again before use.
  page_ = std::clamp(page_, 0, pageCount() - 1);
  const auto children = transform()->children();  // a copy: switching a child may touch the list
  for (size_t i = 0; i < children.size(); ++i) {
    SceneObject* child = children[i]->sceneObject();
    int32_t n = static_cast<int32_t>(i);
    bool onPage = n / perPage == page_;
    if (onPage) {
      // Slots fill row by row: with 3 columns, slot 4 lands in column 1 of row 1, one step in each
      // direction from firstPlacement.
      int32_t slot = n % perPage;
      if (LayoutRect* r = child->Get<LayoutRect>())
        r->placement = {firstPlacement.x + step.x * float(slot % cols), firstPlacement.y + step.y * float(slot / cols)};
    }
    // Compares the child's own switch, and calls SetActivated only for a real change.
    if (child->activeOwn() != onPage) child->SetActivated(onPage);
  }
  if (Text* label = pageLabel.get()) label->SetText(std::to_string(page_ + 1) + " / " + std::to_string(pageCount()));
  if (SceneObject* b = previousButton.get(); b && b->activeOwn() != (page_ > 0)) b->SetActivated(page_ > 0);
  if (SceneObject* b = nextButton.get(); b && b->activeOwn() != (page_ + 1 < pageCount())) b->SetActivated(page_ + 1 < pageCount());
}

}  // namespace dh
