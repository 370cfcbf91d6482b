#pragma once

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace hearthmill::test {

// What a shell command prints on its standard output.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, n);
        }
        pclose(pipe);
    }
    return output;
}

struct PageSize {
    double width;
    double height;
};

// The size in points of each page of a PDF, as pdfinfo(1) reads them.
inline std::vector<PageSize> pdfPageSizes(const std::string& pdf) {
    std::string info = commandOutput("pdfinfo -f 1 -l 10000 '" + pdf + "' 2>&1");
    std::vector<PageSize> sizes;
    std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), line);
         it != std::sregex_iterator(); ++it) {
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return sizes;
}

}  // namespace hearthmill::test
