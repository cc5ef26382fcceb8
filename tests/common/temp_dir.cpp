/*
 * Ties a uniquely named folder's life to an object.
 */
#include "common/temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace qvtest {

TempDir::TempDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the X's within tmpl itself.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
    path_ = tmpl;
}

TempDir::~TempDir() {
    // Taking ec keeps a failed removal from throwing here.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace qvtest
