/*
 * Points the process's XDG_CONFIG_HOME at a fresh directory while the object lives. The
 * environment belongs to the whole process, so overlapping objects must be destroyed in reverse
 * order.
 */
#pragma once
// A temporary XDG_CONFIG_HOME for one test (mkdtemp), restored and removed afterwards.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace kelvari {

class TempConfigHome {
  public:
    TempConfigHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvari-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        // Copied before setenv can invalidate getenv's pointer; an empty old_ means the variable
        // was unset, not that it was empty.
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    ~TempConfigHome() {
        if (old_) {
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ec;
        // Gives the owner access again first, or remove_all could not empty a root made read-only;
        // ec keeps the destructor from throwing.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root, ec);
    }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    std::string folder() const { return root + "/kelvari"; }
    std::string file() const { return folder() + "/kelvari.reg"; }

    std::string root;

  private:
    std::optional<std::string> old_;
};

}  // namespace kelvari
