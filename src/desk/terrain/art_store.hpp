// A screen's ground art: loaded on first use and kept while the screen lives,
// so the pictures go with the map that showed them. Small on purpose: the
// play screen holds one without the art's own header.
#pragma once
#include <memory>

namespace terrain {

struct terrainArt;

class artStore {
public:
    // Null when the art cannot be read; a failed load is not tried again.
    terrainArt* get();
    bool tried() const { return loaded; }
    // The art once loaded; null before, or when it could not be read.
    const terrainArt* loadedArt() const { return art.get(); }

private:
    std::shared_ptr<terrainArt> art;
    bool loaded = false;
};

}  // namespace terrain
