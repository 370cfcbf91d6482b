/*
 * Keeps the dialog state of one page load, whose number ties each end to its opening.
 */
#include "web/PageDialogLimit.h"

namespace hearthmill {

bool PageDialogLimit::successive(double now) const {
    return open_ > 0 || (lastEnd_ && now - *lastEnd_ < successiveSeconds);
}

std::uint64_t PageDialogLimit::opened() {
    ++open_;
    return load_;
}

void PageDialogLimit::ended(std::uint64_t load, double now, bool turnOff) {
    // newPageLoad has already set open_ to 0, so counting a late end would take it below zero.
    if (load != load_) {
        return;
    }
    --open_;
    lastEnd_ = now;
    blocked_ = blocked_ || turnOff;
}

void PageDialogLimit::newPageLoad() {
    ++load_;
    open_ = 0;
    lastEnd_.reset();
    blocked_ = false;
}

}  // namespace hearthmill
