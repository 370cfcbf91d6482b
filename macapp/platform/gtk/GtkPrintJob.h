#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// What a print job hands on at its end.
struct PrintOutcome {
    bool printed = false;
    // The print settings the user confirmed, to be the next job's starting point.
    GObjectPtr<GtkPrintSettings> settings;
    // The page setup a page job printed on; a label job leaves it empty.
    GObjectPtr<GtkPageSetup> pageSetup;
};

// The part both kinds of print job share: the signal handlers they connect, and their one end,
// which disconnects every handler before it hands the outcome on, so that nothing of GTK's or
// WebKit's reaches a job that has ended. Its owner drops it after its end, on idle, as the end
// may come inside a signal of an object the job holds; dropped earlier, a job ends silently.
class GtkPrintJob {
  public:
    using Done = std::function<void(PrintOutcome)>;

    virtual ~GtkPrintJob();
    GtkPrintJob(const GtkPrintJob&) = delete;
    GtkPrintJob& operator=(const GtkPrintJob&) = delete;
    GtkPrintJob(GtkPrintJob&&) = delete;
    GtkPrintJob& operator=(GtkPrintJob&&) = delete;

    bool ended() const { return ended_; }
    // Told once the job has ended, after its outcome; the owner's cue to drop it.
    void whenEnded(std::function<void()> ended) { whenEnded_ = std::move(ended); }

  protected:
    explicit GtkPrintJob(Done done);
    // A handler with this job as its data, connected until the job ends.
    void connect(gpointer instance, const char* signal, GCallback handler);
    // Ends the job once: its handlers go, then the outcome is handed on.
    void finish(PrintOutcome outcome);
    // A job's destructor calls it first, so that no handler reaches a half-destroyed job
    // while the job lets go of the objects that emit them.
    void disconnectAll();

  private:
    struct Connection {
        GObjectPtr<GObject> instance;
        gulong id;
    };

    std::vector<Connection> connections_;
    Done done_;
    std::function<void()> whenEnded_;
    bool ended_ = false;
};

}  // namespace hearthmill::gtk
