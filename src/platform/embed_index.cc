// The index over the assembler table made by assets/CMakeLists.txt.
// (A .cc file: it belongs to qv_assets, not to the globbed qv_platform.)
#include <algorithm>
#include <cstring>

#include "platform/embed.hpp"

extern "C" {
struct qvAssetEntry {
    const char* name;
    const std::uint8_t* begin;
    const std::uint8_t* end;
};
extern const qvAssetEntry qv_asset_table[];
extern const std::uint64_t qv_asset_count;
}

namespace platform {

std::span<const std::uint8_t> embeddedFile(std::string_view path) {
    for (std::uint64_t i = 0; i < qv_asset_count; ++i) {
        const auto& e = qv_asset_table[i];
        if (path == e.name) return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
    }
    return {};
}

bool hasEmbeddedFile(std::string_view path) {
    for (std::uint64_t i = 0; i < qv_asset_count; ++i)
        if (path == qv_asset_table[i].name) return true;
    return false;
}

std::vector<std::string_view> embeddedPaths() {
    std::vector<std::string_view> out;
    for (std::uint64_t i = 0; i < qv_asset_count; ++i) out.emplace_back(qv_asset_table[i].name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace platform
