// The system's plain boxes name their buttons in Chinese whatever the desktop's language.
#include "TestApp.h"
#include "client/PlainMessageBox.h"
#include "platform/qt/GbkQt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace {

using client::PlainBoxButtons;

// Builds the boxes without showing them and compares the texts of their buttons, converted from
// GBK, with the expected ones.
TEST(PlainMessageBox, ButtonsCarryTheSystemsTexts)
{
    client_test::app();
    struct Case
    {
        PlainBoxButtons buttons;
        std::vector<const char*> texts; // GBK, in the box's order
        const char* default_text;
        const char* escape_text;
    };
    // With a single button, Enter and Escape lead to the same one; with two, Enter means yes and
    // Escape means no.
    const Case cases[] = {
        { PlainBoxButtons::Ok, { "确定" }, "确定", "确定" },
        { PlainBoxButtons::YesNo, { "是", "否" }, "是", "否" },
    };
    for (const Case& c : cases) {
        const auto box = client::MakePlainMessageBox(QMessageBox::Information, "t", "text", c.buttons);
        std::vector<QString> shown;
        for (QAbstractButton* button : box->buttons())
            shown.push_back(button->text());
        std::vector<QString> wanted;
        for (const char* text : c.texts)
            wanted.push_back(gbk::to_qstring(text));
        // Both lists are sorted because the order in which Qt returns the buttons is not part of
        // what is checked.
        std::sort(shown.begin(), shown.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted);
        // The pointer is null when no default was set, so the test stops here before using it.
        ASSERT_TRUE(box->defaultButton());
        EXPECT_EQ(box->defaultButton()->text(), gbk::to_qstring(c.default_text));
        ASSERT_TRUE(box->escapeButton());
        EXPECT_EQ(box->escapeButton()->text(), gbk::to_qstring(c.escape_text));
    }
}

} // namespace
