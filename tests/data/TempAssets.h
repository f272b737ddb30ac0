#pragma once
// A fresh assets folder under the test temp directory, filled with the given files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace DataTest {

inline std::string MakeTempAssets(const std::string& name, const std::map<std::string, std::string>& files) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "arrow-data" / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (const auto& [relative, text] : files) {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    return root.string();
}

}  // namespace DataTest
