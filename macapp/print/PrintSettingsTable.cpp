// The print settings of label jobs: the label's paper, no margins, the label fitted and centred.
#include "print/PrintSettingsTable.h"

#include "print/PrintNames.h"

namespace hearthmill {

platform::PrintSettings labelInfo(const platform::PaperSize& size) {
    platform::PrintSettings settings;
    // A square label is portrait.
    settings.orientation = size.height < size.width ? platform::Orientation::landscape
                                                    : platform::Orientation::portrait;
    settings.paperSize = size;
    settings.paperName = labelPaperName(size);
    settings.margins = 0;
    settings.horizontalPagination = platform::Pagination::fit;
    settings.verticalPagination = platform::Pagination::fit;
    settings.horizontallyCentered = true;
    settings.verticallyCentered = true;
    return settings;
}

}  // namespace hearthmill
