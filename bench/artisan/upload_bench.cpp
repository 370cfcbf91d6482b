// The cost of the logger exchange's upload runs, each figure beside a peer measured in the same
// run: the selection of new recordings against find(1), a chain of uploads against curl(1) over
// one kept-alive connection, and the peak memory of one large upload. Prints a Markdown table.
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "artisan/RecordingSelection.h"
#include "artisan/UploadChain.h"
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

// The shell's logic over the real HTTP session and main loop; the rest are doubles.
struct Shell {
    test::FakePlatform fakes;
    gtk::GlibMainQueue queue;
    gtk::SoupHttpSession http;
    gtk::LocalFolderContents contents;
    platform::Platform services = fakes.withRealLoop(queue, http, contents);
    std::shared_ptr<AppDelegate> app = std::make_shared<AppDelegate>(services);

    // Posts the recordings as one chain and runs the loop until the mark reaches the last.
    void uploadAll(const std::string& server, const std::vector<Recording>& recordings) {
        std::string key = "uploadedUntil-" + server;
        app->upload({.recordings = std::make_shared<const std::vector<Recording>>(recordings),
                     .server = *Url::parse(server),
                     .markKey = key});
        double deadline = queue.now() + 600;
        while (fakes.defaults.number(key).value_or(0) < recordings.back().modified &&
               queue.now() < deadline) {
            queue.runOnce(deadline);
        }
    }
};

void selectionFigures(const fs::path& scratch) {
    std::printf("\n### One upload run's selection against `find DIR -maxdepth 1 -newer MARK`\n\n");
    std::printf(
        "| entries | run | per entry | find | ratio run / find |\n|---:|---:|---:|---:|---:|\n");
    time_t base = time(nullptr) - 3600;
    for (int size : {1000, 10000, 100000}) {
        fs::path folder = scratch / ("folder-" + std::to_string(size));
        fs::create_directories(folder);
        for (int i = 0; i < size; ++i) {
            bool fresh = i >= size - 10;
            fs::path path = folder / ((fresh ? "new-" : "old-") + std::to_string(i) + ".alog");
            std::ofstream(path) << "x";
            setTime(path, fresh ? base + 600 : base);
        }
        fs::path markFile = scratch / "mark";
        std::ofstream(markFile) << "";
        setTime(markFile, base + 300);
        gtk::LocalFolderContents contents;
        double now = contents.currentTime();
        std::size_t found = 0;
        std::vector<double> ours, peer;
        for (int round = 0; round < 7; ++round) {
            ours.push_back(seconds([&] {
                auto entries = contents.list(folder.string());
                found = selectRecordings(folder.string(), *entries, static_cast<double>(base + 300),
                                         now)
                            .recordings.size();
            }));
            peer.push_back(seconds([&] {
                runQuietly(
                    {"find", folder.string(), "-maxdepth", "1", "-newer", markFile.string()});
            }));
        }
        if (found != 10) {
            std::fprintf(stderr, "selection found %zu recordings, not 10\n", found);
        }
        double run = median(ours);
        double find = median(peer);
        std::printf("| %d | %.2f ms | %.2f µs | %.2f ms | %.2f |\n", size, run * 1e3,
                    run * 1e6 / size, find * 1e3, run / find);
        fs::remove_all(folder);
    }
}

void chainFigures(const fs::path& scratch, const std::string& server) {
    constexpr int count = 500;
    constexpr std::size_t size = 200 * 1024;
    fs::path folder = scratch / "chain";
    fs::create_directories(folder);
    std::vector<Recording> recordings;
    std::vector<std::string> curl = {"curl", "-s", "-o", "/dev/null"};
    for (int i = 0; i < count; ++i) {
        fs::path path = folder / ("roast-" + std::to_string(i) + ".alog");
        writeFile(path, size);
        recordings.push_back({path.string(), 1000.0 + i});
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
        Shell shell;
        ours.push_back(seconds([&] { shell.uploadAll(server, recordings); }));
        peer.push_back(seconds([&] { runQuietly(curl); }));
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
}

void memoryFigures(const fs::path& scratch, const std::string& server) {
    constexpr std::size_t size = 200u * 1024 * 1024;
    fs::path path = scratch / "large.alog";
    writeFile(path, size);
    Shell shell;
    std::ofstream("/proc/self/clear_refs") << "5";
    std::size_t before = peakResidentKilobytes();
    double took = seconds([&] { shell.uploadAll(server, {{path.string(), 1000.0}}); });
    std::size_t after = peakResidentKilobytes();
    std::printf("\n### Peak resident memory while uploading one %zu MB recording\n\n",
                size / (1024 * 1024));
    std::printf("| before | peak during | growth | time |\n|---:|---:|---:|---:|\n");
    std::printf("| %.1f MB | %.1f MB | %.1f MB | %.2f s |\n", before / 1024.0, after / 1024.0,
                (after - before) / 1024.0, took);
    fs::remove(path);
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
    if (only.empty() || only == "selection") {
        selectionFigures(scratch);
    }
    if (only.empty() || only == "chain") {
        chainFigures(scratch, server);
    }
    if (only.empty() || only == "memory") {
        memoryFigures(scratch, server);
    }
    fs::remove_all(scratch);
    return 0;
}
