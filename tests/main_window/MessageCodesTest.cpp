// Every "[Code:...]" the program can write is in the README's table of messages, with what
// happened and what to do, and the table names no code the program no longer writes.
#include "platform/Files.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's own folders: not its tests, tools, documents or builds.
bool ProgramFolder(const fs::path& folder) {
    static const std::set<std::string> others = {"tests",   "fuzz", "benchmarks",
                                                 "scripts", "demo", "docs"};
    const std::string name = folder.filename().string();
    return !others.count(name) && name.rfind("build", 0) != 0 && name.rfind('.', 0) != 0;
}

// "[Code:E" + number: each number a host error becomes.
std::set<std::string> BuiltErrorCodes() {
    std::set<std::string> codes;
    for (int error = 1; error < 4096; ++error)
        if (const int number = Platform::ErrorNumberOfErrno(error); number != 0)
            codes.insert("E" + std::to_string(number));
    return codes;
}

struct SourceCodes {
    std::set<std::string> codes;
    std::vector<std::string> unknown; // "[Code:" built in a way this check does not know
};

SourceCodes CodesInSources() {
    static const std::regex literal(R"(^\[Code:([A-Z]+[0-9]+)\])");
    static const std::regex errorNumber(R"(^\[Code:E"\s*\+)");
    SourceCodes found;
    for (const fs::directory_entry& top : fs::directory_iterator(VNTZEL_SOURCE_DIR)) {
        if (!top.is_directory() || !ProgramFolder(top.path())) continue;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(top.path())) {
            const std::string ext = file.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = Read(file.path());
            for (size_t at = text.find("[Code:"); at != std::string::npos;
                 at = text.find("[Code:", at + 1)) {
                const std::string from = text.substr(at, 64);
                std::smatch code;
                if (std::regex_search(from, code, literal))
                    found.codes.insert(code[1]);
                else if (std::regex_search(from, errorNumber))
                    found.codes.merge(BuiltErrorCodes());
                else
                    found.unknown.push_back(file.path().string() + ": " + from);
            }
        }
    }
    return found;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" `*");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" `*") - first + 1);
}

// The README's table rows whose first cell is a code: code -> the cells after it.
std::map<std::string, std::vector<std::string>> TableRows(const std::string& readme) {
    static const std::regex codeCell(R"(^[A-Z]+[0-9]+$)");
    std::map<std::string, std::vector<std::string>> rows;
    size_t start = 0;
    while (start < readme.size()) {
        size_t end = readme.find('\n', start);
        if (end == std::string::npos) end = readme.size();
        const std::string line = readme.substr(start, end - start);
        start = end + 1;
        if (line.rfind('|', 0) != 0) continue;
        std::vector<std::string> cells;
        for (size_t from = 1, bar; (bar = line.find('|', from)) != std::string::npos;
             from = bar + 1)
            cells.push_back(Trim(line.substr(from, bar - from)));
        if (cells.empty() || !std::regex_match(cells[0], codeCell)) continue;
        rows[cells[0]] = std::vector<std::string>(cells.begin() + 1, cells.end());
    }
    return rows;
}

} // namespace

TEST(MessageCodes, EveryCodeTheProgramWritesIsInTheReadmesTable) {
    const SourceCodes sources = CodesInSources();
    EXPECT_TRUE(sources.unknown.empty()) << ::testing::PrintToString(sources.unknown);
    // Both forms were found: the check reads the sources it means to.
    ASSERT_TRUE(sources.codes.count("ADL1") && sources.codes.count("E57"));
    const auto rows = TableRows(Read(fs::path(VNTZEL_SOURCE_DIR) / "README.md"));
    for (const std::string& code : sources.codes) {
        const auto row = rows.find(code);
        if (row == rows.end()) {
            ADD_FAILURE() << code << " is not in the README's table of messages";
            continue;
        }
        // What happened, what to do.
        EXPECT_TRUE(row->second.size() >= 2 && !row->second[0].empty() && !row->second[1].empty())
            << code << ": its row says what happened and what to do";
    }
    for (const auto& [code, cells] : rows)
        EXPECT_TRUE(sources.codes.count(code)) << code << " is in the table but never written";
}
