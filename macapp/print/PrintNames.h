#pragma once

#include <cstddef>
#include <string>

#include "platform/PrintSystem.h"

namespace hearthmill {

// What a print queue, and a file a queue writes, calls a job of this many label images: the
// application's name and "label" or "labels", in the interface language.
std::string labelJobName(std::size_t labels);

// The label paper's name in the page setup, its size in whole or tenths of millimetres, width
// first, such as "Label 62 × 29 mm".
std::string labelPaperName(const platform::PaperSize& size);

}  // namespace hearthmill
