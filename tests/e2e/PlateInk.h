#pragma once
// The names on the table's seat plates as a picture of the window shows them: how many of a
// plate's pixels are the ready colour (yellow) and how many white, in the boxes the scene's test
// hook gives for its plates ("place plate-SEAT").

#include "GameTable.h"
#include "SceneHook.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace e2e {

// A name drawn in a colour covers more pixels than this (a name of a few characters, 12 pixels high).
constexpr int kInkPixels = 15;

// The name's pixels in a plate's box of a picture: yellow (the ready colour) and white.
struct Ink
{
    int yellow { 0 };
    int white { 0 };
    bool shows_yellow() const { return yellow > kInkPixels; }
    bool shows_white() const { return white > kInkPixels && yellow <= kInkPixels / 3; }
};

inline Ink ink_in(const std::filesystem::path& picture, const Box& box)
{
    Ink ink;
    const int w = box.right - box.left, h = box.bottom - box.top;
    const auto raw = run_program({ "convert", picture.string(), "-crop",
                                   std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(box.left) +
                                       "+" + std::to_string(box.top),
                                   "+repage", "-depth", "8", "rgb:-" });
    if (!raw)
        return ink;
    for (std::size_t i = 0; i + 2 < raw->size(); i += 3) {
        const int r = static_cast<unsigned char>((*raw)[i]);
        const int g = static_cast<unsigned char>((*raw)[i + 1]);
        const int b = static_cast<unsigned char>((*raw)[i + 2]);
        if (r < 200 || g < 200)
            continue;
        if (b < 100)
            ++ink.yellow;
        else if (b > 200)
            ++ink.white;
    }
    return ink;
}

// The seats' plates where the scene drew them last.
inline std::array<Box, 4> plate_boxes(const std::filesystem::path& dump_file)
{
    std::array<Box, 4> boxes {};
    for (int seat = 0; seat < 4; ++seat) {
        SceneDump all(dump_file);
        const auto place = all.wait_for("place plate-" + std::to_string(seat) + " ");
        EXPECT_TRUE(place) << "no plate of seat " << seat << " in " << dump_file;
        if (place)
            boxes[static_cast<std::size_t>(seat)] = place_box(*place);
        EXPECT_TRUE(boxes[static_cast<std::size_t>(seat)].usable()) << place.value_or("");
    }
    return boxes;
}

inline std::array<Ink, 4> names_in(const std::filesystem::path& picture, const std::array<Box, 4>& plates)
{
    std::array<Ink, 4> inks {};
    for (std::size_t seat = 0; seat < plates.size(); ++seat)
        inks[seat] = ink_in(picture, plates[seat]);
    return inks;
}

inline std::string describe(const std::array<Ink, 4>& inks)
{
    std::string text;
    for (std::size_t seat = 0; seat < inks.size(); ++seat)
        text += "seat " + std::to_string(seat) + ": " + std::to_string(inks[seat].yellow) + " yellow, " +
                std::to_string(inks[seat].white) + " white pixels\n";
    return text;
}

} // namespace e2e
