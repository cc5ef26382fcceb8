// A fresh, empty folder for one test, removed with everything in it when the
// holder goes.
#pragma once
#include <filesystem>
#include <string>

namespace qvtest {

class TempDir {
public:
    // A new folder under the system's temporary folder, named prefix-XXXXXX.
    explicit TempDir(const std::string& prefix = "qv-test");
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace qvtest
