#pragma once

#include <glib-object.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace hearthmill::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

// The one owner of a GObject reference; it takes over a reference the caller already holds.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A source on the default main context, removed when its owner ends. A source that removed
// itself (its callback returned G_SOURCE_REMOVE) must be released first, as its id is gone.
class SourceId {
  public:
    SourceId() = default;
    explicit SourceId(guint id) : id_(id) {}
    ~SourceId() { reset(); }
    SourceId(SourceId&& other) noexcept : id_(other.release()) {}
    SourceId& operator=(SourceId&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;

    guint get() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    guint release() { return std::exchange(id_, 0); }
    void reset(guint id = 0) {
        if (id_ != 0) {
            g_source_remove(id_);
        }
        id_ = id;
    }

  private:
    guint id_ = 0;
};

// An open file descriptor, closed when its owner ends.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

}  // namespace hearthmill::gtk
