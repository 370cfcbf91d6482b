// Page jobs sent through the print dialog to a queue of a private CUPS scheduler, read back
// over IPP (the job's name and copies) and from what the queue received (the document).
//
// The scheduler is started for the whole program before its first test, and CUPS_SERVER points
// at it, so that no test of this program ever sees, or prints on, the machine's own printers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtk/gtkunixprint.h>

#include "desktop/DesktopLoop.h"
#include "desktop/PdfPages.h"
#include "platform/gtk/GtkToplevel.h"
#include "platform/gtk/WebKitOffscreenView.h"
#include "platform/gtk/WebKitPagePrint.h"

namespace hearthmill::test {
namespace {

// Runs HTML pages through WebKit's print job into a raw queue and compares what the scheduler
// reports and stores with what was asked for. A global environment builds the scheduler's folder,
// starts it and adds the queue, leaving its state in static members that the fixture and the job
// reader share. For each job the fixture loads the markup, notes how many jobs are completed,
// starts printing, answers the dialog, then polls until that count has grown and the captured
// document exists. The tests print to this one queue in turn, so a new job is told from older ones
// by the count and by its id.
constexpr const char* queueName = "hearthmill-test";
namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the permissions change. An existing file is truncated, which lets the same request file be
// written again on each poll.
void write(const fs::path& path, const std::string& text, fs::perms perms) {
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

// cupsd in a folder of its own, listening on a socket there, with one raw queue whose backend
// keeps each document it gets as "<job id>.pdf" in the folder's "received".
class PrivateScheduler : public ::testing::Environment {
  public:
    // Static because googletest owns the environment object, while the fixture and free functions
    // need its state. Empty until the temporary folder exists, which is how TearDown knows whether
    // there is anything to remove.
    static inline fs::path folder;
    // Kept apart from running: not installed skips the tests, installed but not running fails
    // them.
    static inline bool installed = false;
    static inline bool running = false;

    static fs::path socket() { return folder / "cups.sock"; }
    // The queue's device URI is "capture:" plus this path. The backend strips the prefix, so job 7
    // lands here as 7.pdf. It writes to 7.pdf.part and renames at the end, so a file under its
    // final name is complete.
    static fs::path received() { return folder / "received"; }

    void SetUp() override {
        // The scheduler, the tool that adds the queue and the tool that reads the jobs are all
        // needed. With one missing, installed stays false and the tests skip.
        if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin") ||
            !fs::exists("/usr/bin/ipptool")) {
            return;
        }
        // Set before the steps that can fail, so that a failure in one of them makes the tests
        // fail instead of skipping.
        installed = true;
        // Outside TMPDIR: the scheduler as root checks every folder above its own.
        g_autofree char* made = g_dir_make_tmp("hearthmill-cups-XXXXXX", nullptr);
        if (!made) {
            return;
        }
        folder = made;
        // The temporary folder is created with mode 0700. Started as root, the scheduler runs its
        // children as another user, who must be able to pass through this folder.
        fs::permissions(folder, fs::perms(0755));
        // Creating bin/backend also creates bin, where the links below are placed.
        for (const char* sub : {"spool", "cache", "state", "tmp", "log", "bin/backend"}) {
            fs::create_directories(folder / sub);
        }
        fs::create_directories(received());
        // ServerBin points at this bin, so the installed helper programs are linked into it. The
        // backend folder is a real one instead, holding just the capture script.
        for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor"}) {
            std::error_code ignored;
            fs::create_directory_symlink(fs::path("/usr/lib/cups") / sub, folder / "bin" / sub,
                                         ignored);
        }
        // Mode 700: the scheduler runs it with its own rights, so it may write here as root.
        write(folder / "bin/backend/capture",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#capture:}/$1.pdf\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" >\"$out.part\"; else cat >\"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out\"\n",
              fs::perms(0700));
        // Listening on the socket alone opens no network port. Requests need no password, so
        // lpadmin can add the queue. CUPS can hide job values from other requesters;
        // JobPrivateValues none keeps the name readable for Get-Jobs.
        write(folder / "cupsd.conf",
              "Listen " + socket().string() +
                  "\nBrowsing No\nLogLevel warn\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                  "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                  "</Policy>\n",
              fs::perms(0644));
        // The scheduler refuses to run its children as root.
        std::string user = geteuid() == 0 ? "lp" : g_get_user_name();
        // Spool, cache, state, temporary files and logs go into the private folder, to be removed
        // with it. DataDir stays the installed one.
        write(folder / "cups-files.conf",
              "ServerRoot " + folder.string() + "\nRequestRoot " + (folder / "spool").string() +
                  "\nCacheDir " + (folder / "cache").string() + "\nStateDir " +
                  (folder / "state").string() + "\nTempDir " + (folder / "tmp").string() +
                  "\nServerBin " + (folder / "bin").string() +
                  "\nDataDir /usr/share/cups\nErrorLog " + (folder / "log/error_log").string() +
                  "\nAccessLog " + (folder / "log/access_log").string() + "\nPageLog " +
                  (folder / "log/page_log").string() + "\nUser " + user + "\n",
              fs::perms(0644));
        std::string config = (folder / "cupsd.conf").string();
        std::string files = (folder / "cups-files.conf").string();
        // The option -f keeps cupsd in the foreground, so the pid from the spawn remains the
        // scheduler's own and can be waited for and signalled. The array points into config and
        // files, which must outlive the spawn.
        const char* argv[] = {"/usr/sbin/cupsd", "-f",   "-c", config.c_str(), "-s",
                              files.c_str(),     nullptr};
        g_autoptr(GError) error = nullptr;
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would take care of the child itself, and the
        // waitpid calls here and in TearDown could not watch it.
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                           nullptr, nullptr, &pid_, &error)) {
            return;
        }
        // Must precede the lpstat and lpadmin calls below, which would otherwise ask the default
        // scheduler.
        g_setenv("CUPS_SERVER", socket().c_str(), TRUE);
        gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        // While the scheduler is down lpstat says "is not running", which does not contain "is
        // running", so the search tells the two answers apart.
        while (commandOutput("lpstat -r 2>&1").find("is running") == std::string::npos) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child lives and its pid once it has ended.
            // The child is then reaped, and clearing pid_ keeps TearDown from signalling a number
            // the system may have given to another process.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            // On a timeout pid_ stays set, so TearDown still stops the process.
            if (g_get_monotonic_time() > deadline) {
                return;
            }
            g_usleep(50000);
        }
        // After -p, the option -E enables the queue and lets it accept jobs. The raw model applies
        // no filters, so the backend gets the document as sent. The word "added" is printed after
        // a successful exit alone, and is searched for because warnings may stand beside it.
        std::string added =
            commandOutput(std::string("lpadmin -p ") + queueName +
                          " -E -v capture:" + received().string() + " -m raw 2>&1 && echo added");
        running = added.find("added") != std::string::npos;
    }

    // Also right after a SetUp that returned early: pid_ is then 0 or a process still to be
    // stopped, and an empty folder is left alone.
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Waits for the scheduler to end before its folder is deleted, so it is not writing
            // there meanwhile.
            waitpid(pid_, &status, 0);
            g_spawn_close_pid(pid_);
        }
        if (!folder.empty()) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }

  private:
    GPid pid_ = 0;
};

// The initializer registers the environment before main runs. Googletest takes ownership, so
// nothing here deletes it, and the pointer itself is not read.
[[maybe_unused]] ::testing::Environment* const scheduler =
    ::testing::AddGlobalTestEnvironment(new PrivateScheduler);

struct QueuedJob {
    int id = 0;
    std::string name;
    int copies = 1;
    // Worked out from the job's id, not reported by the scheduler, so the file may not exist yet.
    fs::path document;
};

// The queue's completed jobs, oldest first (the scheduler lists the newest first), through IPP's
// Get-Jobs.
std::vector<QueuedJob> completedJobs(std::string* answer = nullptr) {
    fs::path request = PrivateScheduler::folder / "completed.test";
    // The DISPLAY lines set the columns that the row pattern below expects, in the same order.
    // Get-Jobs lists unfinished jobs unless which-jobs says otherwise. ipptool fills in $uri from
    // its command line.
    write(request,
          "{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
          " ATTR charset attributes-charset utf-8\n"
          " ATTR naturalLanguage attributes-natural-language en\n"
          " ATTR uri printer-uri $uri\n ATTR keyword which-jobs completed\n"
          " ATTR keyword requested-attributes job-id,job-name,copies\n"
          " DISPLAY job-id\n DISPLAY job-name\n DISPLAY copies\n}\n",
          fs::perms(0644));
    // The socket's path takes the place of the host in the URI, so its slashes are escaped too:
    // /tmp/a/cups.sock becomes %2Ftmp%2Fa%2Fcups.sock.
    g_autofree char* socket =
        g_uri_escape_string(PrivateScheduler::socket().c_str(), nullptr, FALSE);
    std::string output = commandOutput(std::string("ipptool -c 'ipp://") + socket + "/printers/" +
                                       queueName + "' '" + request.string() + "' 2>&1");
    if (answer) {
        *answer = output;
    }
    std::vector<QueuedJob> jobs;
    // job-id,job-name,copies; a name with a comma comes quoted.
    std::regex row(R"(^(\d+),("[^"]*"|[^,\n]*),(\d*)$)");
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            std::string name = match[2];
            if (name.size() >= 2 && name.front() == '"') {
                name = name.substr(1, name.size() - 2);
            }
            // An empty last column, as in 12,Log, counts as one copy.
            int copies = match[3].length() ? std::stoi(match[3]) : 1;
            jobs.push_back({std::stoi(match[1]), name, copies,
                            PrivateScheduler::received() / (match.str(1) + ".pdf")});
        }
    }
    // Ids grow with each new job, so the last element is the newest; print relies on this when it
    // takes back().
    std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return jobs;
}

// The list is freed on return but the widgets are not owned by it, so the caller gets a borrowed
// pointer. Hidden dialogs do not count.
GtkWidget* shownPrintDialog() {
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_PRINT_UNIX_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            return GTK_WIDGET(item->data);
        }
    }
    return nullptr;
}

class PrintQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip or a failed assertion in SetUp keeps the test's body from running, so the bodies
        // can take a working queue for granted.
        if (!PrivateScheduler::installed) {
            GTEST_SKIP() << "no CUPS (packages cups, cups-client, cups-ipp-utils)";
        }
        ASSERT_TRUE(PrivateScheduler::running)
            << "the private scheduler did not start; see " << PrivateScheduler::folder;
        initGtkOnce();
    }

    // Loads the markup off screen, prints it through the dialog on the test queue with the
    // given copies, and returns the queue's job.
    std::optional<QueuedJob> printOnQueue(const std::string& html, int copies) {
        return print(html, copies, {});
    }

    // Prints the markup as WebKit writes it to a file, with no dialog.
    fs::path printToFile(const std::string& html) {
        fs::path pdf = PrivateScheduler::folder / "exported.pdf";
        print(html, 1, pdf);
        return pdf;
    }

    // An empty file path prints through the dialog and returns the queue's job. Any other path
    // prints straight to that file and returns nothing, as no job reaches the queue.
    std::optional<QueuedJob> print(const std::string& html, int copies, const fs::path& file) {
        gtk::WebKitOffscreenView view(webkit_web_context_get_default(), 800, 1000);
        struct Loaded : platform::NavigationDelegate {
            platform::NavigationPolicy decidePolicyForNavigationAction(
                platform::WebView&, const platform::NavigationAction&) override {
                return platform::NavigationPolicy::allow;
            }
            void didFinishNavigation(platform::WebView&) override { done = true; }
            // A failed load leaves done unset, so it shows as the wait below not being met.
            void didFailNavigation(platform::WebView&, const platform::LoadError&) override {}
            bool done = false;
        } loaded;
        view.setDelegates({.navigation = &loaded});
        view.loadHTMLString(html);
        EXPECT_TRUE(runUntil([&] { return loaded.done; }));

        gtk::ToplevelPtr parent = gtk::ownToplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_widget_show(parent.get());
        g_autoptr(GtkPrintSettings) userSettings = gtk_print_settings_new();
        gtk_print_settings_set_printer(userSettings, queueName);
        gtk_print_settings_set_n_copies(userSettings, copies);
        g_autoptr(GtkPageSetup) a5 = gtk_page_setup_new();
        GtkPaperSize* paper = gtk_paper_size_new(GTK_PAPER_NAME_A5);
        gtk_page_setup_set_paper_size_and_default_margins(a5, paper);
        gtk_paper_size_free(paper);
        // Counted before the job starts, because the queue still lists the jobs of earlier prints.
        size_t before = completedJobs().size();
        // Empty until the job reports, so that "no answer yet" differs from "not printed".
        std::optional<bool> printed;
        auto job = gtk::WebKitPagePrint::start(
            view.view(), view.surface(), {.jobName = "Hearthmill"}, userSettings, a5,
            file.empty() ? GTK_WINDOW(parent.get()) : nullptr, file,
            [&](gtk::PrintOutcome outcome) { printed = outcome.printed; });
        if (!file.empty()) {
            EXPECT_TRUE(runUntil([&] { return printed.has_value(); }, 60));
            EXPECT_TRUE(runUntil([&] { return fs::exists(file); }));
            return std::nullopt;
        }
        // The dialog picks the queue the settings name once the scheduler has listed it.
        EXPECT_TRUE(runUntil([] {
            GtkWidget* dialog = shownPrintDialog();
            GtkPrinter* printer =
                dialog ? gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog))
                       : nullptr;
            return printer && g_strcmp0(gtk_printer_get_name(printer), queueName) == 0;
        }));
        // The expectation above does not end the function, so there may be no dialog here.
        if (GtkWidget* dialog = shownPrintDialog()) {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        }
        EXPECT_TRUE(runUntil([&] { return printed.has_value(); }, 60));
        EXPECT_TRUE(printed.value_or(false));
        // Filled by each poll, so after the wait it holds the list that met the condition. The
        // size is tested first, which keeps back() off an empty list.
        std::vector<QueuedJob> jobs;
        bool completed = runUntil(
            [&] {
                jobs = completedJobs();
                return jobs.size() > before && fs::exists(jobs.back().document);
            },
            30);
        // Asks once more for ipptool's raw text, to show it if the job did not complete.
        std::string answer;
        completedJobs(&answer);
        EXPECT_TRUE(completed) << answer;
        if (!completed) {
            return std::nullopt;
        }
        return jobs.back();
    }
};

// One entry per page, so the size of the result is also the page count.
std::vector<double> pageWidths(const fs::path& pdf) {
    std::vector<double> widths;
    for (const PageSize& size : pdfPageSizes(pdf.string())) {
        widths.push_back(size.width);
    }
    return widths;
}

TEST_F(PrintQueueTest, APageJobInTheQueueIsNamedAfterThePageOrElseTheGivenName) {
    // The title is HTML, so &amp; arrives as a plain ampersand, and its comma makes the name come
    // back quoted. The long title has 254 one-byte letters and two characters of three bytes, 260
    // in all. A cut at 255 would keep one byte of the first of these, so the name ends after 254.
    const struct {
        const char* what;
        std::string title;
        std::string name;
    } cases[] = {
        {"titled", "Kenya AA, roast 12 &amp; 烘焙", "Kenya AA, roast 12 & 烘焙"},
        {"untitled", "", "Hearthmill"},
        {"blank title", "   ", "Hearthmill"},
        // A queue takes at most 255 bytes; the cut never splits a character.
        {"long title", std::string(254, 'x') + "烘焙", std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto job = printOnQueue(
            "<html><head><title>" + c.title + "</title></head><body><p>Roast log</p></body></html>",
            1);
        ASSERT_TRUE(job.has_value());
        EXPECT_EQ(job->name, c.name);
    }
}

TEST_F(PrintQueueTest, TheQueueGetsWebKitsDocumentOnceWithTheCopiesLeftToIt) {
    // Several sheets of content.
    const std::string html =
        "<html><head><title>Log</title></head><body style='margin:0'>"
        "<div style='height:1500px;background:#1428dc'></div></body></html>";
    auto job = printOnQueue(html, 3);
    ASSERT_TRUE(job.has_value());
    // The scheduler must be told of the three copies, while the page count below shows that the
    // document does not repeat them.
    EXPECT_EQ(job->copies, 3);
    std::string head = commandOutput("head -c 5 '" + job->document.string() + "'");
    EXPECT_EQ(head, "%PDF-");
    // The pages once each (copies are the queue's), on the user's A5 paper, as WebKit lays
    // the page out for a file.
    auto widths = pageWidths(job->document);
    // The same markup printed to a file gives the expected count. Copies written into the document
    // would make it three times as large.
    EXPECT_EQ(widths.size(), pageWidths(printToFile(html)).size());
    // Makes sure the comparison above covers several pages: 1500 CSS pixels are 1125 points, more
    // than the 595 points of an A5 sheet's height.
    EXPECT_GT(widths.size(), 1u);
    for (double width : widths) {
        // A5 is 148 mm wide, and 148 / 25.4 * 72 = 419.528 points.
        EXPECT_NEAR(width, 419.528, 1);
    }
    std::string info = commandOutput("pdfinfo '" + job->document.string() + "' 2>&1");
    // The spaces are pdfinfo's column padding, and the newline makes sure that nothing follows
    // "Log".
    EXPECT_NE(info.find("Title:           Log\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace hearthmill::test
