#pragma once

namespace hearthmill::platform {

// A running watch of one folder; cancelling it closes its descriptor.
class FolderWatcher {
  public:
    virtual ~FolderWatcher() = default;
    virtual void cancel() = 0;
};

}  // namespace hearthmill::platform
