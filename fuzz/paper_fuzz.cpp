// Label sizes come from pages: any text gives a size within the label bounds, or none.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "print/Paper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto paper = hearthmill::paper(text)) {
        // 5 mm and 400 mm in points, both excluded.
        for (double side : {paper->width, paper->height}) {
            FUZZ_CHECK(std::isfinite(side));
            FUZZ_CHECK(side > 5 / 25.4 * 72 - 1e-9 && side < 400 / 25.4 * 72 + 1e-9);
        }
        FUZZ_CHECK(text.find('x') != std::string::npos);
    }
    return 0;
}
