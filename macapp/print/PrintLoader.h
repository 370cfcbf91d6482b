#pragma once

namespace hearthmill {

// Loads a page off screen for printing labels; filled in with label printing.
class PrintLoader {
  public:
    virtual ~PrintLoader() = default;
};

}  // namespace hearthmill
