#pragma once

#include <memory>
#include <vector>

#include "platform/PrintSystem.h"

namespace hearthmill {

// One label image filling its paper.
platform::ImageView labelView(const std::shared_ptr<const platform::Image>& image,
                              const platform::PaperSize& paper);
// Labels stacked top to bottom, one page of the label's height each.
platform::ImageView pagesView(const std::vector<std::shared_ptr<const platform::Image>>& images,
                              const platform::PaperSize& paper);

}  // namespace hearthmill
