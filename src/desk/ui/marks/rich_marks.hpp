// The marks of a world's rich text (links, pictures, coordinates) as the
// reader finds them. The welcome popup draws from them and the picture store
// judges by them which pictures the message shows, so the two never disagree.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

// One mark of a line: "[words](target)", the same after "!", or "{x,y}".
struct richMark {
    std::string_view whole;  // as it stands in the line
    bool coord = false;
    bool bang = false;       // written "![...](...)"
    std::string_view words;  // between the brackets
    std::string_view target; // between the parentheses, as written
    std::string_view x, y;   // a coordinate's numbers
};

// The lines of a rich text: split at "\n", with the "\r"s before it dropped.
std::vector<std::string_view> richLines(std::string_view text);
// Calls each for the marks of one line, left to right, none overlapping.
void forEachRichMark(std::string_view line, const std::function<void(const richMark&)>& each);
// The id of the picture a mark shows: "![...](img:ID)" with blanks allowed
// around the target, ID eight lower-case hexadecimal digits; "" for any other mark.
std::string richPicture(const richMark& m);
// The ids of the pictures the text shows, in order, each once.
std::vector<std::string> richPictures(std::string_view text);

}  // namespace desk
