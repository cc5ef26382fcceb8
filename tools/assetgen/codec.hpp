// Writing and reading the generated files: GIF (quantised to one palette with
// a transparent index 0) through giflib, PNG through libpng.
#pragma once
#include <string>

#include "raster.hpp"

namespace ag {

// Quantises img (alpha below one half becomes transparent) and writes a GIF.
// The transparent entry's colour is `clear`, so filtering that ignores the
// transparency bleeds only that colour. False on a write error.
bool writeGif(const std::string& path, const Image& img, Col clear);
bool writePng(const std::string& path, const Image& img);
// Reads the first frame of a GIF, or a PNG; an empty image on failure.
Image readGif(const std::string& path);
Image readPng(const std::string& path);

}  // namespace ag
