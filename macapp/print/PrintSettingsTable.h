#pragma once

#include "platform/PrintSystem.h"

namespace hearthmill {

// The print settings of a label job on paper of the given size.
platform::PrintSettings labelInfo(const platform::PaperSize& size);

}  // namespace hearthmill
