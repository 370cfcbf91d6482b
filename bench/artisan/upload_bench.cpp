// The cost of the logger exchange's upload runs: the selection of new recordings against a bare
// readdir + fstatat loop doing the same work in this process, a whole run's chain of uploads
// against curl(1) over one kept-alive connection, and the peak memory of one large upload, which
// has no peer. Prints Markdown tables; bench/run keeps their figures in bench/RESULTS.md.
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "artisan/RecordingSelection.h"
#include "doubles/FakePlatform.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/LocalFolderContents.h"
#include "platform/gtk/SoupHttpSession.h"

namespace fs = std::filesystem;
using namespace hearthmill;

namespace {

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void setTime(const fs::path& path, time_t when) {
    timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void writeFile(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string block(64 * 1024, 'r');
    for (std::size_t written = 0; written < size; written += block.size()) {
        out.write(block.data(),
                  static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
}

bool runQuietly(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);
    gint status = 0;
    return g_spawn_sync(nullptr, argv.data(), nullptr,
                        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                    G_SPAWN_STDERR_TO_DEV_NULL),
                        nullptr, nullptr, nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

double inSeconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// What find DIR -maxdepth 1 -newer MARK does, without the cost of starting a process: each
// entry's own status (a link's, not its target's), the regular files newer than the mark, by
// the later of their modification and status-change times as the shell dates recordings (find
// reads the first alone: the same call, one comparison less).
std::vector<std::string> newerFiles(const fs::path& folder, double mark) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct stat status {};
        if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) &&
            std::max(inSeconds(status.st_mtim), inSeconds(status.st_ctim)) > mark) {
            found.push_back((folder / entry->d_name).string());
        }
    }
    closedir(dir);
    return found;
}

std::size_t peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stoul(line.substr(6));
        }
    }
    return 0;
}

// The real folder, each recording dated by its modification time alone (its status changed when
// the benchmark wrote it, too short a time ago to send), and the moment a run last listed it.
class ListedFolder : public platform::FolderContents {
  public:
    std::optional<std::vector<platform::FolderEntry>> list(
        const std::string& folder) const override {
        listed = std::chrono::steady_clock::now();
        auto entries = real_.list(folder);
        if (entries) {
            for (auto& entry : *entries) {
                entry.statusChanged.reset();
            }
        }
        return entries;
    }
    bool removeFileOrLink(const std::string& path) override { return real_.removeFileOrLink(path); }
    double currentTime() const override { return real_.currentTime(); }

    mutable std::chrono::steady_clock::time_point listed;

  private:
    gtk::LocalFolderContents real_;
};

// The shell in remote mode with the logger's autosave folder, over the real HTTP session, main
// loop and folder; the rest are doubles. It uploads as it does for a user: a run once the window
// comes to the front, which lists the folder and posts what is new as one chain.
class Shell {
  public:
    Shell(const std::string& server, const fs::path& folder) : server_(server) {
        fakes_.artisan.preferences = "[General]\nautosavepath=" + folder.string() + "\n";
        fakes_.defaults.strings["serverURL"] = server;
        app_ = std::make_shared<AppDelegate>(services_);
        app_->applicationDidFinishLaunching();
    }

    // The seconds of one upload run, from its listing of the folder until the mark has reached
    // the last recording's time; negative if it did not within ten minutes.
    double uploadRun(double last) {
        std::string key = "uploadedUntil-" + server_;
        app_->applicationDidBecomeActive();
        double deadline = queue_.now() + 600;
        while (fakes_.defaults.number(key).value_or(0) < last && queue_.now() < deadline) {
            queue_.runOnce(deadline);
        }
        auto ended = std::chrono::steady_clock::now();
        // The mark's writing ends on the loop too, and must not outlive this shell's doubles.
        while (fakes_.defaults.flushesPending > 0 && queue_.now() < deadline) {
            queue_.runOnce(deadline);
        }
        if (fakes_.defaults.number(key).value_or(0) < last) {
            return -1;
        }
        return std::chrono::duration<double>(ended - contents_.listed).count();
    }

  private:
    std::string server_;
    test::FakePlatform fakes_;
    gtk::GlibMainQueue queue_;
    gtk::SoupHttpSession http_;
    ListedFolder contents_;
    platform::Platform services_ = fakes_.withRealLoop(queue_, http_, contents_);
    std::shared_ptr<AppDelegate> app_;
};

// False when either side missed the recordings: then its time says nothing.
bool selectionFigures(const fs::path& scratch) {
    std::printf(
        "\n### One upload run's selection against a bare readdir + fstatat loop in the same "
        "process\n\n");
    std::printf(
        "| entries | run | per entry | loop | ratio run / loop |\n|---:|---:|---:|---:|---:|\n");
    gtk::LocalFolderContents contents;
    for (int size : {1000, 10000, 100000}) {
        fs::path folder = scratch / ("folder-" + std::to_string(size));
        fs::create_directories(folder);
        // The mark between the old recordings and the 10 new ones, in the files' own times (the
        // status-change time is the writing's, which nothing can set): a file's clock runs a
        // tick behind the precise one, so a pause on either side keeps them apart.
        auto write = [&](int from, int to, const char* prefix) {
            for (int i = from; i < to; ++i) {
                std::ofstream(folder / (prefix + std::to_string(i) + ".alog")) << "x";
            }
        };
        write(0, size - 10, "old-");
        g_usleep(50 * 1000);
        double mark = contents.currentTime();
        g_usleep(50 * 1000);
        write(size - 10, size, "new-");
        // A run a minute later, when the new ones are old enough to send.
        double now = contents.currentTime() + 60;
        std::size_t found = 0;
        std::size_t peerFound = 0;
        auto run = [&] {
            auto entries = contents.list(folder.string());
            found = selectRecordings(folder.string(), *entries, mark, now).recordings.size();
        };
        auto loop = [&] { peerFound = newerFiles(folder, mark).size(); };
        std::vector<double> ours, peer;
        for (int round = 0; round < 7; ++round) {
            // Each goes first in every other round, so neither always meets the other's caches.
            if (round % 2 == 0) {
                ours.push_back(seconds(run));
                peer.push_back(seconds(loop));
            } else {
                peer.push_back(seconds(loop));
                ours.push_back(seconds(run));
            }
        }
        if (found != 10 || peerFound != 10) {
            std::fprintf(stderr, "the selection found %zu recordings and the loop %zu, not 10\n",
                         found, peerFound);
            return false;
        }
        double ourTime = median(ours);
        double peerTime = median(peer);
        std::printf("| %d | %.2f ms | %.2f µs | %.2f ms | %.2f |\n", size, ourTime * 1e3,
                    ourTime * 1e6 / size, peerTime * 1e3, ourTime / peerTime);
        fs::remove_all(folder);
    }
    return true;
}

bool chainFigures(const fs::path& scratch, const std::string& server) {
    constexpr int count = 500;
    constexpr std::size_t size = 200 * 1024;
    // The recordings' times, one second apart, long past.
    constexpr double firstTime = 1000;
    fs::path folder = scratch / "chain";
    fs::create_directories(folder);
    std::vector<std::string> curl = {"curl", "-s", "-o", "/dev/null"};
    for (int i = 0; i < count; ++i) {
        fs::path path = folder / ("roast-" + std::to_string(i) + ".alog");
        writeFile(path, size);
        setTime(path, static_cast<time_t>(firstTime) + i);
        if (i > 0) {
            curl.push_back("--next");
            curl.insert(curl.end(), {"-s", "-o", "/dev/null"});
        }
        // No "Expect: 100-continue" round trip, which the shell does not make either.
        curl.insert(curl.end(),
                    {"-H", "Content-Type: application/octet-stream", "-H",
                     "Expect:", "--data-binary", "@" + path.string(),
                     server + "inbox/upload?name=roast-" + std::to_string(i) + ".alog"});
    }
    std::vector<double> ours, peer;
    for (int round = 0; round < 3; ++round) {
        Shell shell(server, folder);
        ours.push_back(shell.uploadRun(firstTime + count - 1));
        peer.push_back(seconds([&] { runQuietly(curl); }));
    }
    if (*std::min_element(ours.begin(), ours.end()) < 0) {
        std::fprintf(stderr, "a chain did not reach its last recording\n");
        fs::remove_all(folder);
        return false;
    }
    double chain = median(ours);
    double reference = median(peer);
    std::printf(
        "\n### A chain of %d recordings of %zu KB to a loopback inbox against curl over one "
        "kept-alive connection\n\n",
        count, size / 1024);
    std::printf("| chain | curl | ratio chain / curl |\n|---:|---:|---:|\n");
    std::printf("| %.2f s | %.2f s | %.2f |\n", chain, reference, chain / reference);
    fs::remove_all(folder);
    return true;
}

bool memoryFigures(const fs::path& scratch, const std::string& server) {
    constexpr std::size_t size = 200u * 1024 * 1024;
    fs::path folder = scratch / "large";
    fs::create_directories(folder);
    fs::path path = folder / "large.alog";
    writeFile(path, size);
    setTime(path, 1000);
    Shell shell(server, folder);
    std::ofstream("/proc/self/clear_refs") << "5";
    std::size_t before = peakResidentKilobytes();
    double took = shell.uploadRun(1000);
    std::size_t after = peakResidentKilobytes();
    fs::remove_all(folder);
    if (took < 0) {
        std::fprintf(stderr, "the large recording was not uploaded\n");
        return false;
    }
    std::printf("\n### Peak resident memory while uploading one %zu MB recording\n\n",
                size / (1024 * 1024));
    std::printf("| before | peak during | growth | time |\n|---:|---:|---:|---:|\n");
    std::printf("| %.1f MB | %.1f MB | %.1f MB | %.2f s |\n", before / 1024.0, after / 1024.0,
                (after - before) / 1024.0, took);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INBOX-URL (the loopback server of inbox_server.py)\n",
                     argv[0]);
        return 2;
    }
    std::string server = argv[1];
    // Each figure shows as soon as it is measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char pattern[] = "/tmp/artisan-bench-XXXXXX";
    fs::path scratch = mkdtemp(pattern);
    // A second argument picks one figure: selection, chain or memory.
    std::string only = argc > 2 ? argv[2] : "";
    bool sound = true;
    if (only.empty() || only == "selection") {
        sound = selectionFigures(scratch);
    }
    if (sound && (only.empty() || only == "chain")) {
        sound = chainFigures(scratch, server);
    }
    if (sound && (only.empty() || only == "memory")) {
        sound = memoryFigures(scratch, server);
    }
    fs::remove_all(scratch);
    return sound ? 0 : 1;
}
