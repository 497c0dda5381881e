/*
 * Writes two small skins to a temporary directory and checks what the library makes of them:
 * bitmaps found by name, the application palette, and buttons painted from a four-cell state
 * picture. The fixture lays out the files before each test, and a test then loads or switches
 * skins by the path of their skin.ini. Results are checked by colour, since each picture is filled
 * with known colours, and by the messages collected from the log sink. The palette belongs to the
 * whole application, so a skin left loaded would show in later tests.
 */
#include "platform/qt/SkinLibrary.h"
#include "QtTestApp.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform_test::application;

// googletest makes a new fixture for each test, so the library and the log start empty. The
// directory path and the application palette are shared by the tests of a process, and SetUp and
// TearDown reset them.
class SkinLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pixmaps, widgets and the application palette need a QApplication. The fixture's members
        // are constructed before SetUp runs, so m_library can come into being before it.
        application();
        // The process id keeps test programs running at the same time apart. Within one process
        // the path repeats, hence the removal before the skins are written.
        m_dir = std::filesystem::temp_directory_path() / ("quli-skin-library-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        for (const char* skin : { "one", "two" })
            std::filesystem::create_directories(m_dir / skin);
        // Escape points out of its own skin's directory and must be refused. The palette section
        // sets two colours only, so the others can be checked for staying as they were. The
        // unnamed stream closes at the end of the statement, which puts the whole file on disk
        // before a load.
        std::ofstream(m_dir / "one/skin.ini")
            << "[BitmapResource]\r\nOperateBK=op.png\r\nEscape=../two/x.bmp\r\nPlay=play.png\r\n"
               "[Palette]\r\nWindow=10 20 30\r\nHighlightText=1 2 3\r\n";
        std::ofstream(m_dir / "two/skin.ini") << "[SKIN]\r\nName=two\r\n";
        picture(Qt::red).save(QString::fromStdString((m_dir / "one/op.png").string()), "PNG");
        // Not listed in skin.ini, so it can be found only by its file name. Both skins have one,
        // in different colours, which shows whose picture a lookup returned.
        picture(Qt::blue).save(QString::fromStdString((m_dir / "one/MJ_ZHUANG.bmp").string()), "BMP");
        picture(Qt::green).save(QString::fromStdString((m_dir / "two/MJ_ZHUANG.bmp").string()), "BMP");
        std::ofstream(m_dir / "one/Broken.bmp") << "BM not a bitmap";
        states().save(QString::fromStdString((m_dir / "one/play.png").string()), "PNG");
        // The default scaling ignores the aspect ratio, so this is exactly 3 × 4 pixels.
        picture(Qt::red).scaled(3, 4).save(QString::fromStdString((m_dir / "one/Narrow.bmp").string()),
                                           "BMP");
        m_library.set_log_sink([this](std::string_view text) { m_log.emplace_back(text); });
        // Taken before this test loads a skin, as the reference for what a removed or replaced
        // skin must give back.
        m_palette = QApplication::palette();
    }
    void TearDown() override
    {
        // Puts the application palette back, or the next test would save this skin's colours as
        // its reference.
        m_library.remove_skin();
        std::filesystem::remove_all(m_dir);
    }
    static QImage picture(Qt::GlobalColor colour)
    {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // A button's state picture: four 10 × 6 cells, normal, hover, pressed and disabled, each of its
    // own colour with a darker band at the top.
    static constexpr std::array<QRgb, 4> kStateColours { 0xff2040c0, 0xff40c040, 0xffc02020, 0xff808080 };
    // A new QImage has undefined pixels; the four fills, each 10 wide, cover all 40 columns. Cell
    // 2, for example, takes x 20 to 29, with its band in rows 0 and 1.
    static QImage states()
    {
        QImage image(40, 6, QImage::Format_ARGB32);
        QPainter painter(&image);
        for (int cell = 0; cell < 4; ++cell) {
            const QColor colour = QColor::fromRgb(kStateColours[static_cast<std::size_t>(cell)]);
            painter.fillRect(cell * 10, 0, 10, 6, colour);
            painter.fillRect(cell * 10, 0, 10, 2, colour.darker(200));
        }
        return image;
    }
    std::string ini(const char* skin) const { return (m_dir / skin / "skin.ini").string(); }

    std::filesystem::path m_dir;
    platform::SkinLibrary m_library;
    std::vector<std::string> m_log;
    QPalette m_palette;
};

TEST_F(SkinLibraryTest, NamedBitmapsOfTheCurrentSkin)
{
    EXPECT_TRUE(m_library.skinppGetBitmapRes("MJ_ZHUANG").isNull());
    ASSERT_EQ(m_library.load_skin(ini("one"), 1), 1);
    const QPixmap operate = m_library.skinppGetBitmapRes("OperateBK");
    ASSERT_FALSE(operate.isNull());
    EXPECT_EQ(operate.toImage().pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(m_library.skinppGetBitmapRes("mj_zhuang").toImage().pixelColor(1, 1), QColor(Qt::blue));
    // Decoded once and handed out again while the skin stays.
    EXPECT_EQ(m_library.skinppGetBitmapRes("OperateBK").cacheKey(), operate.cacheKey());
    // A name that is neither listed nor a file gives a null pixmap without a message, unlike the
    // two failures below, which log one line each in the order they are asked for.
    EXPECT_TRUE(m_library.skinppGetBitmapRes("DICE1").isNull());
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(m_library.skinppGetBitmapRes("Broken").isNull());
    EXPECT_TRUE(m_library.skinppGetBitmapRes("Escape").isNull());
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[0].find("does not decode"), std::string::npos);
    EXPECT_NE(m_log[1].find("refused: Escape"), std::string::npos);

    ASSERT_EQ(m_library.switch_skin(ini("two"), 1), 1);
    EXPECT_EQ(m_library.skinppGetBitmapRes("MJ_ZHUANG").toImage().pixelColor(1, 1), QColor(Qt::green));
    // Only the first skin has this name, so a null pixmap shows that neither its entry nor its
    // decoded picture survived the switch.
    EXPECT_TRUE(m_library.skinppGetBitmapRes("OperateBK").isNull());
    // A pixmap given out earlier stays usable.
    EXPECT_EQ(operate.toImage().pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(SkinLibraryTest, PaletteFollowsTheSkinAndComesBack)
{
    ASSERT_EQ(m_library.load_skin(ini("one"), 1), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(QApplication::palette().color(QPalette::HighlightedText), QColor(1, 2, 3));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), m_palette.color(QPalette::Text));
    // The second skin has no palette section: the original colours must return, not stay as the
    // first skin set them.
    ASSERT_EQ(m_library.switch_skin(ini("two"), 1), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), m_palette.color(QPalette::Window));
    ASSERT_EQ(m_library.load_skin(ini("one"), 1), 1);
    m_library.remove_skin();
    EXPECT_FALSE(m_library.has_skin());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), m_palette.color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::HighlightedText),
              m_palette.color(QPalette::HighlightedText));
}

TEST_F(SkinLibraryTest, AMissingSkinLoadsNothing)
{
    ASSERT_EQ(m_library.load_skin(ini("one"), 1), 1);
    // No directory of that name is made. The failed load also drops the skin that was loaded
    // before it.
    EXPECT_EQ(m_library.load_skin(ini("three"), 1), 0);
    EXPECT_FALSE(m_library.has_skin());
    EXPECT_TRUE(m_library.skinppGetBitmapRes("OperateBK").isNull());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), m_palette.color(QPalette::Window));
    ASSERT_FALSE(m_log.empty());
    QWidget dialog;
    m_library.skinppSetDialogEraseBkgnd(&dialog, 1);
    EXPECT_TRUE(dialog.autoFillBackground());
}

// A skinned button as the window shows it: the colour in its lower middle, and in its top row.
struct Shown
{
    QRgb middle;
    QRgb top;
};
// The button must be a direct child of the window, as its geometry is used as a position in the
// grabbed image. For a button at y 10 and 30 high, the band stretches from 2 of 6 rows to 10 of
// 30, so the samples at rows 10 and 37 fall in the band and well below it.
Shown shown(QWidget& window, QPushButton& button)
{
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect at = button.geometry();
    return { image.pixel(at.center().x(), at.bottom() - 2), image.pixel(at.center().x(), at.top()) };
}

// Delivers the event directly, so the result doesn't depend on where the real pointer is.
// sendEvent returns after delivery and takes no ownership, which allows events on the stack.
void send_enter_leave(QPushButton& button, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(2, 2), button.mapTo(button.window(), QPointF(2, 2)),
                          button.mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(&button, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &event);
    }
}

TEST_F(SkinLibraryTest, ASkinnedButtonShowsTheCellOfItsState)
{
    ASSERT_EQ(m_library.load_skin(ini("one"), 1), 1);
    QWidget window;
    window.resize(120, 60);
    auto* button = new QPushButton("text", &window);
    button->setGeometry(20, 10, 50, 30); // larger than a cell: the cell is stretched over it
    m_library.skin_button(button, "Play");
    window.show();
    const auto colour = [](int cell) { return kStateColours[static_cast<std::size_t>(cell)]; };
    const auto band = [&](int cell) { return QColor::fromRgb(colour(cell)).darker(200).rgb(); };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int cell;
    };
    // The steps act on one button and build on each other, so their order matters. Disabled wins
    // over held down, and checked shows the pressed cell.
    const Step steps[] = {
        { "at rest", [] {}, 0 },
        { "pointer over it", [&] { send_enter_leave(*button, true); }, 1 },
        { "held down", [&] { button->setDown(true); }, 2 },
        { "let go, pointer still over it", [&] { button->setDown(false); }, 1 },
        { "pointer gone", [&] { send_enter_leave(*button, false); }, 0 },
        { "disabled", [&] { button->setEnabled(false); }, 3 },
        { "disabled, held down", [&] { button->setDown(true); }, 3 },
        { "enabled and checked",
          [&] {
              // Still down from the step before; without this the pressed cell would prove nothing
              // about being checked.
              button->setDown(false);
              button->setEnabled(true);
              button->setCheckable(true);
              button->setChecked(true);
          },
          2 },
    };
    for (const Step& step : steps) {
        step.act();
        const Shown seen = shown(window, *button);
        EXPECT_EQ(seen.middle, colour(step.cell)) << step.what;
        EXPECT_EQ(seen.top, band(step.cell)) << step.what;
    }
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SkinLibraryTest, AButtonWithoutAUsablePictureDrawsItself)
{
    ASSERT_EQ(m_library.load_skin(ini("one"), 1), 1);
    QWidget window;
    window.resize(120, 60);
    auto* plain = new QPushButton(&window);
    plain->setGeometry(10, 10, 40, 30);
    auto* skinned = new QPushButton(&window);
    skinned->setGeometry(60, 10, 40, 30);
    window.show();
    // The plain look depends on the style, so it is measured, not written as a constant. Both
    // buttons have the same size, which lets one stand for the other.
    const QRgb unskinned = shown(window, *plain).middle;
    m_library.skin_button(skinned, "Narrow"); // 3 pixels wide: no room for four cells
    m_library.skin_button(plain, "NoSuchPicture");
    EXPECT_EQ(shown(window, *skinned).middle, unskinned);
    EXPECT_EQ(shown(window, *plain).middle, unskinned);
    ASSERT_EQ(m_log.size(), 1u); // reported once, however often it is drawn
    EXPECT_NE(m_log[0].find("Narrow is narrower than its four cells"), std::string::npos);

    // Renamed to a usable picture it takes it; a skin without that picture gives the plain look back.
    m_library.skin_button(skinned, "Play");
    EXPECT_EQ(shown(window, *skinned).middle, kStateColours[0]);
    // This skin has no such picture. The button keeps the name it was given, so switching back
    // brings the picture up again without another skin_button call.
    ASSERT_EQ(m_library.switch_skin(ini("two"), 1), 1);
    EXPECT_EQ(shown(window, *skinned).middle, unskinned);
    ASSERT_EQ(m_library.switch_skin(ini("one"), 1), 1);
    EXPECT_EQ(shown(window, *skinned).middle, kStateColours[0]);
}

TEST_F(SkinLibraryTest, AButtonOutlivesItsLibrary)
{
    QWidget window;
    window.resize(60, 40);
    auto* button = new QPushButton(&window);
    button->setGeometry(5, 5, 40, 30);
    window.show();
    const QRgb unskinned = shown(window, *button).middle;
    {
        // Destroyed at the end of the block while the button lives on. The grab after it repaints
        // the button, which must then draw itself without the library.
        platform::SkinLibrary library;
        ASSERT_EQ(library.load_skin(ini("one"), 1), 1);
        library.skin_button(button, "Play");
        library.skin_button(nullptr, "Play");
        EXPECT_EQ(shown(window, *button).middle, kStateColours[0]);
    }
    EXPECT_EQ(shown(window, *button).middle, unskinned);
}

} // namespace
