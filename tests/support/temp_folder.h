#pragma once
// A folder of one test's own (mkdtemp), removed with what is in it afterwards: tests running at
// the same time never share one.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvari {

class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "kelvari-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

}  // namespace kelvari
