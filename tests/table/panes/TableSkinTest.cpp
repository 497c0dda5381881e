// The skin calls of the table client over the generated framework skin: the bitmaps its callers
// name, at the sizes they draw with, and a null answer for a name or a skin that is not there.
#include "table/panes/TableSkin.h"
#include "../../client/TestApp.h"
#include "platform/qt/SkinLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TableSkin, HandsOutTheBitmapsItsCallersNameAndNullForOthers)
{
    client_test::app();
    platform::SkinLibrary library;
    const table::TableSkin skin(library);
    EXPECT_TRUE(skin.skinppGetBitmapRes("SplitterVerBK").isNull()); // no skin yet

    const auto ini = std::filesystem::path(QULI_BINARY_DIR) / "share/skins/skin1/skin.ini";
    ASSERT_EQ(library.load_skin(ini.string(), 0), 1);
    struct Expected
    {
        const char* name;
        int width; // 0: any
        int height;
    };
    for (const Expected& e : { Expected { "SplitterVerBK", 8, 0 }, Expected { "SplitterHorBK", 0, 6 },
                               Expected { "OperateBK", 0, 0 }, Expected { "MJ_ZHUANG", 96, 24 },
                               Expected { "TableCloth", 0, 0 } }) {
        const QPixmap bitmap = skin.skinppGetBitmapRes(e.name);
        ASSERT_FALSE(bitmap.isNull()) << e.name;
        if (e.width) {
            EXPECT_EQ(bitmap.width(), e.width) << e.name;
        }
        if (e.height) {
            EXPECT_EQ(bitmap.height(), e.height) << e.name;
        }
    }
    EXPECT_TRUE(skin.skinppGetBitmapRes("NoSuchBitmap").isNull());
    EXPECT_TRUE(skin.skinppGetBitmapRes("../skin1/OperateBK").isNull());
    library.remove_skin();
    EXPECT_TRUE(skin.skinppGetBitmapRes("OperateBK").isNull());
}

} // namespace
