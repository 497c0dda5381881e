// The pictures the skin library draws the panes' push buttons from: each fits its button (the
// operate pane's the skin's button size, the advert strip's its 65 × 20 buttons) with four cells
// whose looks a player tells apart, and only the button without an action has no face.

#include "platform/IniFile.h"
#include "tests/tools/skingen/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace assettest;

namespace {

constexpr int kStripWidth = 65;
constexpr int kStripHeight = 20;
constexpr int kSpareButton = 1003;

bool is_operate_button(int id)
{
    return id >= 1001 && id <= 1004;
}

// What one cell shows: the mean brightness and colourfulness of its drawn pixels, and where the
// face's cream pixels lie.
struct CellLook
{
    double brightness { 0 };
    double colourfulness { 0 };
    int face_pixels { 0 };
    QPointF face_centre;
};

// The warm cream of the faces' words and icons (255, 246, 214); greys and the bodies' lit tops are
// not cream.
bool is_face_cream(QRgb p)
{
    return std::abs(qRed(p) - 255) <= 20 && std::abs(qGreen(p) - 246) <= 20 &&
           std::abs(qBlue(p) - 214) <= 20 && qRed(p) - qBlue(p) >= 25;
}

CellLook look_of(const QImage& picture, int cell)
{
    const int width = picture.width() / assets::kButtonStateCells;
    CellLook look;
    int drawn = 0;
    double face_x = 0, face_y = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(cell * width + x, y);
            if (qAlpha(p) != 255)
                continue;
            ++drawn;
            look.brightness += qGray(p);
            look.colourfulness +=
                std::max({ qRed(p), qGreen(p), qBlue(p) }) - std::min({ qRed(p), qGreen(p), qBlue(p) });
            if (is_face_cream(p)) {
                ++look.face_pixels;
                face_x += x;
                face_y += y;
            }
        }
    if (drawn > 0) {
        look.brightness /= drawn;
        look.colourfulness /= drawn;
    }
    if (look.face_pixels > 0)
        look.face_centre = QPointF(face_x / look.face_pixels, face_y / look.face_pixels);
    return look;
}

TEST(PaneButtonPictures, FitTheirButtonsAndShowFourStatesAPlayerTellsApart)
{
    const std::string skin = std::string(assets::kFrameworkSkinFolder);
    const auto ini = platform::IniFile::load(on_disk(share_dir(), skin + "/skin.ini"));
    ASSERT_TRUE(ini.has_value());
    const QSize operate_cell(ini->get_int("DLGBAR", "BTNWidth", 0), ini->get_int("DLGBAR", "BTNHeight", 0));
    const auto buttons = assets::SkinButtonPictures();
    ASSERT_EQ(buttons.size(), 6u);
    for (const assets::SkinButtonPicture& button : buttons) {
        SCOPED_TRACE(button.name);
        const QImage picture =
            QImage(QString::fromStdString(on_disk(share_dir(), skin + "/" + button.name + ".bmp").string()))
                .convertToFormat(QImage::Format_ARGB32);
        const QSize cell =
            is_operate_button(button.button_id) ? operate_cell : QSize(kStripWidth, kStripHeight);
        ASSERT_EQ(picture.size(), QSize(assets::kButtonStateCells * cell.width(), cell.height()));

        std::array<CellLook, assets::kButtonStateCells> looks;
        for (int state = 0; state < assets::kButtonStateCells; ++state)
            looks[static_cast<std::size_t>(state)] = look_of(picture, state);
        const auto& [normal, hover, pressed, disabled] = looks;
        EXPECT_GT(hover.brightness, normal.brightness + 8);
        EXPECT_LT(pressed.brightness, normal.brightness - 8);
        EXPECT_GT(normal.colourfulness, 40);
        EXPECT_LT(disabled.colourfulness, 6); // grey
        if (button.button_id == kSpareButton) {
            // A button that does nothing carries no words and no icon.
            for (const CellLook& look : looks)
                EXPECT_EQ(look.face_pixels, 0);
            continue;
        }
        EXPECT_GT(normal.face_pixels, 15);
        EXPECT_GT(hover.face_pixels, 15);
        // A pressed face sinks a pixel to the right and down; a disabled one has no cream left.
        ASSERT_GT(pressed.face_pixels, 15);
        EXPECT_NEAR(pressed.face_centre.x() - normal.face_centre.x(), 1, 0.35);
        EXPECT_NEAR(pressed.face_centre.y() - normal.face_centre.y(), 1, 0.35);
        EXPECT_EQ(disabled.face_pixels, 0);
    }
}

} // namespace
