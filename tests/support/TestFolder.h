// A folder of files per test, and reading and writing whole files, for tests of message files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace vorn::test {

// A fresh folder per test, removed afterwards.
class TTestFolder {
public:
    TTestFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("vorn-") + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // Runs of the same test at once (other worktrees, repeated runs) must not share it.
        name += "-" + std::to_string(std::random_device{}());
        FDir = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    ~TTestFolder() { std::filesystem::remove_all(FDir); }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    std::string PathOf(const std::string& name) const { return (FDir / name).string(); }
    const std::filesystem::path& Dir() const { return FDir; }

private:
    std::filesystem::path FDir;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("Cannot write test file " + path);
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, to show that a writer left nothing behind.
inline std::set<std::string> FileNames(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace vorn::test
