#include "platform/qt/SkinLibrary.h"
#include "QtTestApp.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform_test::application;

class SkinLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        m_dir = std::filesystem::temp_directory_path() / ("quli-skin-library-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        for (const char* skin : { "one", "two" })
            std::filesystem::create_directories(m_dir / skin);
        std::ofstream(m_dir / "one/skin.ini")
            << "[BitmapResource]\r\nOperateBK=op.png\r\nEscape=../two/x.bmp\r\n"
               "[Palette]\r\nWindow=10 20 30\r\nHighlightText=1 2 3\r\n";
        std::ofstream(m_dir / "two/skin.ini") << "[SKIN]\r\nName=two\r\n";
        picture(Qt::red).save(QString::fromStdString((m_dir / "one/op.png").string()), "PNG");
        picture(Qt::blue).save(QString::fromStdString((m_dir / "one/MJ_ZHUANG.bmp").string()), "BMP");
        picture(Qt::green).save(QString::fromStdString((m_dir / "two/MJ_ZHUANG.bmp").string()), "BMP");
        std::ofstream(m_dir / "one/Broken.bmp") << "BM not a bitmap";
        m_library.set_log_sink([this](std::string_view text) { m_log.emplace_back(text); });
        m_palette = QApplication::palette();
    }
    void TearDown() override
    {
        m_library.remove_skin();
        std::filesystem::remove_all(m_dir);
    }
    static QImage picture(Qt::GlobalColor colour)
    {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(colour);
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
    EXPECT_TRUE(m_library.skinppGetBitmapRes("DICE1").isNull());
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(m_library.skinppGetBitmapRes("Broken").isNull());
    EXPECT_TRUE(m_library.skinppGetBitmapRes("Escape").isNull());
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[0].find("does not decode"), std::string::npos);
    EXPECT_NE(m_log[1].find("refused: Escape"), std::string::npos);

    ASSERT_EQ(m_library.switch_skin(ini("two"), 1), 1);
    EXPECT_EQ(m_library.skinppGetBitmapRes("MJ_ZHUANG").toImage().pixelColor(1, 1), QColor(Qt::green));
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
    EXPECT_EQ(m_library.load_skin(ini("three"), 1), 0);
    EXPECT_FALSE(m_library.has_skin());
    EXPECT_TRUE(m_library.skinppGetBitmapRes("OperateBK").isNull());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), m_palette.color(QPalette::Window));
    ASSERT_FALSE(m_log.empty());
    QWidget dialog;
    m_library.skinppSetDialogEraseBkgnd(&dialog, 1);
    EXPECT_TRUE(dialog.autoFillBackground());
}

} // namespace
