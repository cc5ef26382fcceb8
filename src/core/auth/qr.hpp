// Reads the login server's two-factor QR picture (SVG) back into its grid of modules.
#pragma once
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace auth {

// "auth: the QR picture is not in a form this program reads"
extern const platform::Error ErrQR;

// A square grid of modules, rows top to bottom; true is a dark module.
using QRGrid = std::vector<std::vector<bool>>;

// The grid of an SVG whose viewBox is "0 0 w h" (w 29 to 80, a quiet zone of 4) drawn
// with one "M<x> <y>h1v1h-1z" step per dark module; ErrQR (maybe wrapped) otherwise.
platform::Expect<QRGrid> QRModules(std::string_view svg);

}  // namespace auth
