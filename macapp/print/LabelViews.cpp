// Label images laid out as the printed view: one label, or labels stacked top to bottom.
#include "print/LabelViews.h"

namespace hearthmill {

platform::ImageView labelView(const std::shared_ptr<const platform::Image>& image,
                              const platform::PaperSize& paper) {
    return {.width = paper.width,
            .height = paper.height,
            .images = {{.image = image, .frame = {0, 0, paper.width, paper.height}}}};
}

platform::ImageView pagesView(const std::vector<std::shared_ptr<const platform::Image>>& images,
                              const platform::PaperSize& paper) {
    platform::ImageView view{.width = paper.width,
                             .height = paper.height * static_cast<double>(images.size())};
    view.images.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Image 0 at the top: cut into pages of the label's height, page i shows image i.
        view.images.push_back(
            {.image = images[i],
             .frame = {0, paper.height * static_cast<double>(i), paper.width, paper.height}});
    }
    return view;
}

}  // namespace hearthmill
