/*
 * Serves a regular file as a GIO input stream that yields the number of bytes the file had when it
 * was opened. openFileBody checks the opened descriptor, then hands it and the measured size to a
 * new stream. Blocking and non-blocking reads both go through readBody, which counts the remaining
 * bytes down. Bytes appended later are not sent, and a file that shrank ends in an error rather
 * than a short body, so the announced length holds for each completed read to the end.
 */
#include "platform/gtk/FileBodyStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

namespace hearthmill::gtk {

namespace {

// GType allocates the instance: its file is constructed in the instance's init and destroyed
// in its finalize.
struct BodyStream {
    // Must stay first: GObject treats a pointer to the instance as a pointer to its parent.
    GInputStream parent;
    FileDescriptor file;
    goffset remaining;
};

struct BodyStreamClass {
    GInputStreamClass parentClass;
};

GType bodyStreamType();

BodyStream* asBodyStream(gpointer stream) {
    return G_TYPE_CHECK_INSTANCE_CAST(stream, bodyStreamType(), BodyStream);
}

gssize readBody(BodyStream* body, void* buffer, gsize count, GError** error) {
    if (body->remaining == 0 || count == 0) {
        return 0;
    }
    // Caps the read at what is still owed. With 10000 bytes left and a 4096-byte buffer, full
    // reads give 4096, 4096 and 1808, and the next call returns 0 as the end of the stream.
    gsize wanted = std::min<guint64>(count, static_cast<guint64>(body->remaining));
    gssize got = -1;
    do {
        got = ::read(body->file.get(), buffer, wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // Saved first, since the calls that build the error may change errno.
        int code = errno;
        g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
        return -1;
    }
    // The file ended while bytes were still owed. Returning 0 would pass for a normal end and
    // leave the body shorter than announced.
    if (got == 0) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT,
                            "the file became shorter while it was being sent");
        return -1;
    }
    body->remaining -= got;
    return got;
}

gssize readBlocking(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                    GError** error) {
    return readBody(asBodyStream(stream), buffer, count, error);
}

gboolean closeBody(GInputStream* stream, GCancellable*, GError**) {
    asBodyStream(stream)->file.reset();
    return TRUE;
}

// Closing a file does not wait for the disk either; GIO would close it on a worker thread.
void closeBodyAsync(GInputStream* stream, int, GCancellable* cancellable,
                    GAsyncReadyCallback callback, gpointer data) {
    // The file is closed right here, but completion still goes through a GTask, so the caller gets
    // its callback and closeBodyFinish has a result to read.
    GObjectPtr<GTask> task(g_task_new(stream, cancellable, callback, data));
    closeBody(stream, cancellable, nullptr);
    g_task_return_boolean(task.get(), TRUE);
}

gboolean closeBodyFinish(GInputStream*, GAsyncResult* result, GError** error) {
    return g_task_propagate_boolean(G_TASK(result), error);
}

// A local file is always ready: the pollable interface only tells GIO that it may read on the
// loop's own thread.
gboolean canPoll(GPollableInputStream*) {
    return TRUE;
}

gboolean isReadable(GPollableInputStream*) {
    return TRUE;
}

GSource* readySource(GPollableInputStream* stream, GCancellable* cancellable) {
    // A timeout of zero is ready on the loop's next turn. The pollable source keeps its own
    // reference to it, so the local one can be dropped, and it also wakes when the cancellable is
    // triggered.
    g_autoptr(GSource) ready = g_timeout_source_new(0);
    return g_pollable_source_new_full(stream, ready, cancellable);
}

gssize readNonBlocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
    return readBody(asBodyStream(stream), buffer, count, error);
}

void finalizeBody(GObject* object) {
    // GObject frees the instance's memory without running C++ destructors, so the member is
    // destroyed by hand, before the parent's finalize. The parent is looked up from the object's
    // own class, which relies on no type deriving from this one.
    asBodyStream(object)->file.~FileDescriptor();
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void initBodyStreamClass(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = finalizeBody;
    auto* streamClass = G_INPUT_STREAM_CLASS(klass);
    streamClass->read_fn = readBlocking;
    streamClass->close_fn = closeBody;
    streamClass->close_async = closeBodyAsync;
    streamClass->close_finish = closeBodyFinish;
}

void initBodyStream(GTypeInstance* instance, gpointer) {
    auto* body = reinterpret_cast<BodyStream*>(instance);
    // The memory comes from GType with no constructor run, so the descriptor has to be constructed
    // in place before openFileBody can move-assign to it.
    new (&body->file) FileDescriptor();
    body->remaining = 0;
}

void initPollable(gpointer iface, gpointer) {
    auto* pollable = static_cast<GPollableInputStreamInterface*>(iface);
    pollable->can_poll = canPoll;
    pollable->is_readable = isReadable;
    pollable->create_source = readySource;
    pollable->read_nonblocking = readNonBlocking;
}

GType bodyStreamType() {
    // A type name can be registered once per process. The local static runs the registration a
    // single time, even with several threads, and adds the interface before any instance can
    // exist.
    static GType type = [] {
        GType registered = g_type_register_static_simple(
            G_TYPE_INPUT_STREAM, "HearthmillFileBodyStream", sizeof(BodyStreamClass),
            initBodyStreamClass, sizeof(BodyStream), initBodyStream, GTypeFlags{});
        const GInterfaceInfo pollable{initPollable, nullptr, nullptr};
        g_type_add_interface_static(registered, G_TYPE_POLLABLE_INPUT_STREAM, &pollable);
        return registered;
    }();
    return type;
}

}  // namespace

std::optional<FileBody> openFileBody(const std::string& path, GError** error) {
    // A link put in the file's place is not followed, and a named pipe does not hold the
    // opening up; what was opened is checked, since the path may have changed since it was
    // listed.
    FileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    struct stat status = {};
    if (!fd.valid() || fstat(fd.get(), &status) != 0) {
        int code = errno;
        g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
        return std::nullopt;
    }
    // A directory can be opened for reading, so it is turned away here rather than by the open
    // call.
    if (!S_ISREG(status.st_mode)) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, "not a regular file");
        return std::nullopt;
    }
    // Non-blocking mode was wanted just for the opening. The other status flags are kept and this
    // one is cleared.
    int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int code = errno;
        g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
        return std::nullopt;
    }
    GObjectPtr<GInputStream> stream(G_INPUT_STREAM(g_object_new(bodyStreamType(), nullptr)));
    BodyStream* body = asBodyStream(stream.get());
    body->file = std::move(fd);
    // The stream's limit and the returned length come from the same fstat, so they agree. For an
    // empty file both are 0 and the first read reports the end.
    body->remaining = status.st_size;
    return FileBody{.stream = std::move(stream), .length = status.st_size};
}

}  // namespace hearthmill::gtk
