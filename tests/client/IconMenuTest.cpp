/*
 * Checks that menu templates in byte form become trees of CIconMenu objects, and that those trees
 * can be edited, queried, opened and destroyed. Each level wraps a QMenu whose actions lead back
 * to the item records, and much of the testing compares these two sides, since they must stay in
 * the same order. Lookup by command searches the submenus as well, while lookup by position stays
 * in its own level. The last tests open real popups, whose nested event loop blocks the caller, so
 * the input is queued with timers beforehand.
 */
#include "TestApp.h"
#include "client/CIconMenu.h"
#include "client/IconMenuStyle.h"
#include "client/MenuResources.h"
#include "client/ResourceBitmap.h"
#include "client/SystemColors.h"
#include "platform/qt/GbkQt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <unistd.h>

using namespace client;

namespace {

// Marks a popup that is the last entry of its level. Its own items still follow it; the level
// above closes once they have ended.
constexpr std::uint16_t kPopupEnd = mf::kPopup | mf::kEnd;

// Lines come in depth-first order: a popup is followed by its items, up to one that carries kEnd.
std::vector<std::uint8_t> menu_bytes(std::initializer_list<MenuTemplateLine> lines)
{
    std::vector<MenuTemplateLine> list(lines);
    return build_menu_template(list);
}

QString text_of(const IconMenuItem& record)
{
    return QString::fromStdU16String(record.text);
}

// Reaches the record through the QAction and not through items(), so comparing the two shows
// whether they agree. The position must be valid; it is not checked here.
const IconMenuItem* record_of_position(const CIconMenu& menu, int position)
{
    return record_of(menu.menu()->actions()[position]);
}

// Turns text back into a byte string, the form in which the menu methods take it, so that it can
// be compared with the literals passed in.
std::string gbk(const QString& text)
{
    return gbk::from_qstring(text);
}

class IconMenu : public ::testing::Test
{
protected:
    void SetUp() override { client_test::app(); }
};

TEST(MenuTemplate, BytesFollowTheStandardLayout)
{
    // Words are stored low byte first. A popup entry has no id, so the 0 given for "F" does not
    // appear in the bytes, while 0x1234 shows up as 0x34, 0x12. Letters take two bytes, and a zero
    // word ends the text.
    const auto bytes = menu_bytes({ { kPopupEnd, 0, "F" }, { mf::kEnd | mf::kGrayed, 0x1234, "A" } });
    const std::vector<std::uint8_t> expected {
        0,    0, 0,    0,                  // version, offset
        0x90, 0, 'F',  0,    0,   0,       // popup with end, "F"
        0x81, 0, 0x34, 0x12, 'A', 0, 0, 0, // grayed, end, id 0x1234, "A"
    };
    EXPECT_EQ(bytes, expected);
}

TEST_F(IconMenu, LastPopupWithEndClosesBothLevelsAndEachLevelAlignsItsOwnTabs)
{
    // Top: "File" (popup) then "Edit" (popup, last). Edit holds a nested popup "Deep" whose only
    // item ends both "Deep" and, through Edit's end flag, the top level.
    const auto bytes = menu_bytes({
        { mf::kPopup, 0, "File" },
        { 0, 100, "A\tCtrl+A" },
        { 0, 0, "" },
        { mf::kEnd, 101, "Longer text\tF2" },
        { kPopupEnd, 0, "Edit" },
        { 0, 200, "Plain" },
        { kPopupEnd, 0, "Deep" },
        { mf::kEnd, 300, "y\tz" },
    });
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(bytes));
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    // The top level is plain text, the levels below are owner-drawn.
    EXPECT_EQ(menu.items()[0]->flags, 0x410u);
    // 0x410 is kPopup with kByPosition. "Edit" had kEnd in the template, but its record does not:
    // the flag steers the loading and is not kept.
    EXPECT_EQ(menu.items()[1]->flags, 0x410u);
    CIconMenu* file = menu.GetSubMenu(0);
    CIconMenu* edit = menu.GetSubMenu(1);
    ASSERT_TRUE(file && edit);
    ASSERT_EQ(file->items().size(), 3u);
    EXPECT_EQ(file->items()[0]->flags, mf::kOwnerDraw);
    // An entry with id 0 and no text is loaded as a separator.
    EXPECT_EQ(file->items()[1]->flags, 0x900u);
    ASSERT_EQ(edit->items().size(), 2u);
    EXPECT_EQ(edit->items()[1]->flags, mf::kPopup | mf::kOwnerDraw);
    CIconMenu* deep = edit->GetSubMenu(1);
    ASSERT_TRUE(deep);
    ASSERT_EQ(deep->items().size(), 1u);

    const QFontMetrics metrics(menu_font());
    // The left parts are padded with spaces until they are as wide in pixels as the widest one,
    // which itself gets one space. Counting characters would not do, as letters differ in width.
    const int widest = metrics.horizontalAdvance(QStringLiteral("Longer text "));
    const QString first = text_of(*file->items()[0]);
    const QString left = first.left(first.indexOf('\t'));
    EXPECT_TRUE(first.endsWith(QStringLiteral("\tCtrl+A")));
    EXPECT_TRUE(left.startsWith(QStringLiteral("A ")));
    EXPECT_EQ(left.trimmed(), QStringLiteral("A"));
    EXPECT_GE(metrics.horizontalAdvance(left), widest);
    // Taking one space away makes the part too narrow, so the padding is the smallest that reaches
    // the width.
    EXPECT_LT(metrics.horizontalAdvance(left.chopped(1)), widest);
    EXPECT_EQ(text_of(*file->items()[2]), QStringLiteral("Longer text \tF2"));
    // "Deep" is aligned on its own: its widest part is "y ".
    EXPECT_EQ(text_of(*deep->items()[0]), QStringLiteral("y \tz"));
    // An item without a tab keeps its text as it is, with no space added.
    EXPECT_EQ(text_of(*edit->items()[0]), QStringLiteral("Plain"));
}

TEST_F(IconMenu, BrokenTemplatesAreRefusedAndLeaveTheMenuEmpty)
{
    // 24 bytes in all: 4 for the header, 6 for the popup and 14 for the item. Cutting two bytes
    // therefore takes exactly the zero that ends "Item".
    const auto whole = menu_bytes({ { kPopupEnd, 0, "P" }, { mf::kEnd, 5, "Item" } });
    const std::vector<std::vector<std::uint8_t>> broken {
        {},
        { 0, 0 },
        { 0, 0, 0xFF, 0xFF },                                            // offset past the end
        std::vector<std::uint8_t>(whole.begin(), whole.end() - 2),       // text without its zero
        std::vector<std::uint8_t>(whole.begin(), whole.end() - 6),       // item cut in its id
        menu_bytes({ { mf::kPopup, 0, "P" }, { mf::kEnd, 5, "Item" } }), // top level never ends
    };
    for (const auto& bytes : broken) {
        CIconMenu menu;
        EXPECT_FALSE(menu.LoadMenu(bytes)) << bytes.size();
        // A refusal leaves nothing half built: neither a Qt menu nor records read before the
        // error.
        EXPECT_EQ(menu.menu(), nullptr);
        EXPECT_TRUE(menu.items().empty());
    }
    // Forty popups inside each other are well formed, since the last item's end closes them one
    // after another. The template is refused for its depth, which bounds how far the loader
    // descends.
    std::vector<MenuTemplateLine> nested;
    for (int i = 0; i < 40; ++i)
        nested.push_back({ kPopupEnd, 0, "P" });
    nested.push_back({ mf::kEnd, 1, "x" });
    CIconMenu menu;
    EXPECT_FALSE(menu.LoadMenu(build_menu_template(nested)));
    // A number with no menu behind it is refused like a broken template.
    EXPECT_FALSE(menu.LoadMenu(999u));
}

TEST_F(IconMenu, ProgramMenusHoldTheirItems)
{
    CIconMenu player;
    ASSERT_TRUE(player.LoadMenu(kMenuPlayer));
    CIconMenu* items = player.GetSubMenu(0);
    ASSERT_TRUE(items);
    // A 0 stands for a separator. The positions matter elsewhere too: other tests address 1901 as
    // item 2 and 1905 as item 10.
    const std::vector<std::int64_t> ids { 1900, 0, 1901, 0, 1902, 1903, 1904, 0, 1906, 0, 1905 };
    ASSERT_EQ(items->GetMenuItemCount(), static_cast<int>(ids.size()));
    for (int i = 0; i < items->GetMenuItemCount(); ++i)
        EXPECT_EQ(items->GetMenuItemID(i), ids[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(gbk(text_of(*items->items()[2])), "详细信息");
    EXPECT_EQ(gbk(text_of(*items->items()[10])), "呼叫玩家");

    CIconMenu skins;
    ASSERT_TRUE(skins.LoadMenu(kMenuSkin));
    ASSERT_TRUE(skins.GetSubMenu(0));
    EXPECT_EQ(skins.GetSubMenu(0)->GetMenuItemID(0), kCmdMoreSkinsTemplate);
    EXPECT_EQ(gbk(text_of(*skins.GetSubMenu(0)->items()[0])), "更多皮肤...");
}

TEST_F(IconMenu, SeparatorsAppendAndInsertAtTheEnd)
{
    CIconMenu menu;
    // The last argument, -1, means no icon.
    ASSERT_TRUE(menu.AppendItem(mf::kString, 10, "ten", -1));
    ASSERT_TRUE(menu.AppendItem(mf::kChecked, 0, "", -1));
    // The kChecked passed in is gone: for a separator the flags are set afresh.
    EXPECT_EQ(menu.items()[1]->flags, 0x900u);
    ASSERT_TRUE(menu.InsertItem(1, mf::kByPosition, 0, "", -1));
    // 0x900 plus kByPosition: inserting keeps the lookup flag in the record, whereas appending has
    // none to keep.
    EXPECT_EQ(menu.items()[1]->flags, 0xD00u);
    ASSERT_TRUE(menu.InsertItem(CIconMenu::kAfterLast, mf::kByPosition, 20, "twenty", -1));
    // Inserts before the item with command 10, so 5 becomes the first entry. The steps give 10, 0;
    // then 10, 0, 0; then 20 at the end; and finally 5, 10, 0, 0, 20.
    ASSERT_TRUE(menu.InsertItem(10, mf::kByCommand, 5, "five", -1));
    ASSERT_EQ(menu.GetMenuItemCount(), 5);
    const std::vector<std::int64_t> ids { 5, 10, 0, 0, 20 };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(menu.GetMenuItemID(i), ids[static_cast<std::size_t>(i)]);
        // Each record stands at its item's position.
        EXPECT_EQ(record_of_position(menu, i), menu.items()[static_cast<std::size_t>(i)].get());
    }
    EXPECT_EQ(menu.items()[4]->flags, mf::kByPosition | mf::kOwnerDraw);
    // An unknown command gives no place to insert at, so nothing is added.
    EXPECT_FALSE(menu.InsertItem(77, mf::kByCommand, 6, "six", -1));
    // Popups cannot be made this way; AppendItem refuses the flag.
    EXPECT_FALSE(menu.AppendItem(mf::kPopup, 1234, "popup", -1));
}

TEST_F(IconMenu, RemovingAPopupTakesItsWholeSubtree)
{
    // "three" ends "Deeper", whose own end flag closes "Sub" as well, so "four" is back in "Top"
    // and ends it.
    const auto bytes = menu_bytes({
        { kPopupEnd, 0, "Top" },
        { 0, 1, "one" },
        { mf::kPopup, 0, "Sub" },
        { 0, 2, "two" },
        { kPopupEnd, 0, "Deeper" },
        { mf::kEnd, 3, "three" },
        { mf::kEnd, 4, "four" },
    });
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(bytes));
    CIconMenu* top = menu.GetSubMenu(0);
    ASSERT_TRUE(top && top->GetSubMenu(1));
    // A QPointer turns null when its object is deleted. Plain pointers to the submenus would
    // dangle after the removal, so the test keeps none.
    QPointer<QMenu> sub = top->GetSubMenu(1)->menu();
    QPointer<QMenu> deeper = top->GetSubMenu(1)->GetSubMenu(1)->menu();
    EXPECT_EQ(top->GetMenuState(3, mf::kByCommand), static_cast<std::int64_t>(mf::kOwnerDraw));
    ASSERT_TRUE(top->RemoveItem(1, mf::kByPosition));
    // No event loop has run since the removal, so the widgets must have been deleted at once and
    // not merely scheduled for it.
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(deeper.isNull());
    ASSERT_EQ(top->GetMenuItemCount(), 2);
    ASSERT_EQ(top->items().size(), 2u);
    // "four" has moved up from position 2 to 1, in the actions and the records alike.
    EXPECT_EQ(top->GetMenuItemID(1), 4);
    // The state is -1 for a command that is not found, so it cannot be mistaken for 0, an item
    // with no flags set.
    EXPECT_EQ(menu.GetMenuState(3, mf::kByCommand), -1);
    // By command the search reaches into submenus; an unknown command removes nothing.
    EXPECT_TRUE(menu.RemoveItem(4, mf::kByCommand));
    EXPECT_FALSE(menu.RemoveItem(4, mf::kByCommand));
    EXPECT_FALSE(top->RemoveItem(9, mf::kByPosition));
    EXPECT_EQ(top->items().size(), 1u);
}

TEST_F(IconMenu, ItemImageReachesEveryOccurrenceAndRefusesUnknownCommands)
{
    const auto bytes = menu_bytes({
        { mf::kPopup, 0, "A" },
        { mf::kEnd, 7, "seven in A" },
        { kPopupEnd, 0, "B" },
        { 0, 8, "eight" },
        { mf::kEnd, 7, "seven in B" },
    });
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(bytes));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    const QList<QPixmap> images { red, blue };
    // Picks the second picture, blue, for command 7, which occurs in both submenus.
    ASSERT_TRUE(menu.SetItemImage("new", 7, &images, 1));
    for (const IconMenuItem* record :
         { menu.GetSubMenu(0)->items()[0].get(), menu.GetSubMenu(1)->items()[1].get() }) {
        EXPECT_EQ(gbk(text_of(*record)), "new");
        // The index passed was 1, but the record stores the chosen picture as the first of its own
        // list, so its index is 0.
        EXPECT_EQ(record->image_index, 0);
        EXPECT_EQ(record->icon_resource, 0);
        ASSERT_NE(record->icon(), nullptr);
        EXPECT_EQ(record->icon()->toImage().pixelColor(3, 3), QColor(Qt::blue));
        // The item must stay owner-drawn, or its icon would not be painted by the menu.
        EXPECT_EQ(record->flags & mf::kOwnerDraw, mf::kOwnerDraw);
    }
    // The menu's actions still point at their own records.
    EXPECT_EQ(record_of_position(*menu.GetSubMenu(1), 1), menu.GetSubMenu(1)->items()[1].get());

    const std::size_t before = menu.GetSubMenu(1)->items().size();
    EXPECT_FALSE(menu.SetItemImage("ghost", 99, &images, 0));
    // Failing must not leave a new, empty item behind.
    EXPECT_EQ(menu.GetSubMenu(1)->items().size(), before);
    EXPECT_EQ(menu.items().size(), 2u);

    // Without a list, or with an index outside it, the icon goes.
    ASSERT_TRUE(menu.SetItemImage(nullptr, 8, &images, 5));
    // The list has two pictures, so index 5 is outside it. The call still succeeds, because the
    // command exists, and a null text leaves "eight" unchanged.
    EXPECT_EQ(menu.GetSubMenu(1)->items()[0]->image_index, -1);
    EXPECT_EQ(gbk(text_of(*menu.GetSubMenu(1)->items()[0])), "eight");
    ASSERT_TRUE(menu.SetItemImage(nullptr, 7, nullptr, 0));
    EXPECT_EQ(menu.GetSubMenu(0)->items()[0]->icon_resource, -1);
}

TEST_F(IconMenu, TextsByPositionAndByCommand)
{
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuPlayer));
    CIconMenu* items = menu.GetSubMenu(0);
    ASSERT_TRUE(items->SetItemText(1906, "禁止看牌", mf::kByCommand));
    EXPECT_EQ(gbk(text_of(*items->items()[8])), "禁止看牌");
    // Called on the outer menu, which does not hold 1902 itself: the search goes down into the
    // popup.
    ASSERT_TRUE(menu.SetItemText(1902, "级别：高手", mf::kByCommand));
    EXPECT_EQ(gbk(text_of(*items->items()[4])), "级别：高手");
    ASSERT_TRUE(items->SetItemText(0, "me", mf::kByPosition));
    EXPECT_EQ(gbk(text_of(*items->items()[0])), "me");
    // There are 11 entries, so position 11 is the first invalid one.
    EXPECT_FALSE(items->SetItemText(11, "x", mf::kByPosition));
    EXPECT_FALSE(items->SetItemText(4242, "x", mf::kByCommand));
    // The action's own text is left for the next paint to replace.
    EXPECT_EQ(items->menu()->actions()[0]->text(), QStringLiteral("hello"));
}

TEST_F(IconMenu, StatesAndDestroyingTwice)
{
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuPlayer));
    CIconMenu* items = menu.GetSubMenu(0);
    // These calls return the state before the change, in the manner of the Win32 functions: 0 here
    // means the item was enabled.
    EXPECT_EQ(menu.EnableMenuItem(1905, mf::kGrayed), 0);
    EXPECT_EQ(items->GetMenuState(1905, mf::kByCommand) & mf::kGrayed, mf::kGrayed);
    EXPECT_FALSE(items->menu()->actions()[10]->isEnabled());
    EXPECT_EQ(items->CheckMenuItem(1906, mf::kChecked), 0);
    // Unchecking reports that the mark was set, which also proves that the call before it worked.
    EXPECT_EQ(items->CheckMenuItem(1906, mf::kUnchecked), static_cast<std::int64_t>(mf::kChecked));
    EXPECT_EQ(items->EnableMenuItem(4000, mf::kGrayed), -1);
    EXPECT_TRUE(menu.DestroyMenu());
    // The second call finds nothing to destroy and says so. The pointer to the submenu is no
    // longer valid from the first call on.
    EXPECT_FALSE(menu.DestroyMenu());
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
}

TEST_F(IconMenu, BitmapIconsMapTheirGreysAndAMissingOneLeavesNoIcon)
{
    // The process id keeps test programs that run at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quli-menu-bitmaps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // This setting is global, so it is reset further down, before the folder is deleted.
    SetResourceBitmapFolder(folder);
    // Two 16 x 15 cells in 16 colours: light grey (transparent), dark grey and white squares.
    QImage strip(32, 15, QImage::Format_Indexed8);
    QList<QRgb> table(16, qRgb(0, 0, 0));
    table[1] = qRgb(128, 128, 128);
    table[2] = qRgb(192, 192, 192);
    table[3] = qRgb(255, 255, 255);
    table[4] = qRgb(255, 0, 0);
    strip.setColorTable(table);
    strip.fill(2);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) {
            strip.setPixel(x, y, 1);
            // The same square in the second cell, 16 columns further right, in a colour that must
            // come through unmapped.
            strip.setPixel(16 + x, y, 4);
        }
    ASSERT_TRUE(strip.convertToFormat(QImage::Format_Indexed8, table)
                    .save(QString::fromStdString((folder / "500.bmp").string()), "BMP"));

    CIconMenu menu;
    ASSERT_TRUE(menu.AppendItem(mf::kString, 1, "icon", 500));
    // There is no file 501.bmp in the folder, but appending must succeed all the same.
    ASSERT_TRUE(menu.AppendItem(mf::kString, 2, "none", 501));
    // The pictures were read while the items were appended, so the folder can go before the
    // records are examined.
    SetResourceBitmapFolder({});
    std::filesystem::remove_all(folder);

    const IconMenuItem& with = *menu.items()[0];
    EXPECT_EQ(with.image_index, 0);
    EXPECT_EQ(with.icon_resource, 500);
    // The strip is 32 wide and is split into cells of 16, giving two pictures; the item shows the
    // first.
    ASSERT_EQ(with.images.size(), 2u);
    const QImage cell = with.icon()->toImage();
    EXPECT_EQ(cell.size(), QSize(16, 15));
    EXPECT_EQ(qAlpha(cell.pixel(0, 0)), 0); // the face grey is the transparent colour
    // The square's dark grey, 128, has been replaced by the current shadow colour, so the icon
    // follows the system colours.
    EXPECT_EQ(cell.pixelColor(3, 3), to_qcolor(sys_color(SysColor::BtnShadow)));
    EXPECT_EQ(with.images[1].toImage().pixelColor(3, 3), QColor(255, 0, 0));
    const IconMenuItem& without = *menu.items()[1];
    // Without a bitmap both numbers fall back to -1, the same state as an item that was given no
    // icon.
    EXPECT_EQ(without.image_index, -1);
    EXPECT_EQ(without.icon_resource, -1);
    EXPECT_TRUE(without.images.empty());
}

TEST_F(IconMenu, TrackingReturnsTheChosenCommandOrGivesItToTheOwner)
{
    CIconMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMenuPlayer));
    CIconMenu* items = menu.GetSubMenu(0);
    items->EnableMenuItem(1900, mf::kGrayed);
    // TrackPopupMenu returns only when the popup has closed, so the keys must be queued before the
    // call. The timer with delay 0 fires inside the popup's event loop. The count is captured by
    // value, since this call is over by then.
    auto choose_after = [](int downs) {
        QTimer::singleShot(0, [downs] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            for (int i = 0; i < downs; ++i) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(popup, &down);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(popup, &enter);
        });
    };
    choose_after(2); // grey 1900 (selectable but not chosen), then 1901
    // With kReturnCmd the chosen command is the return value.
    EXPECT_EQ(items->TrackPopupMenu(tpm::kReturnCmd | tpm::kRightAlign, 400, 300, nullptr), 1901);

    std::vector<std::uint32_t> commands;
    items->on_command = [&commands](std::uint32_t command) { commands.push_back(command); };
    // Three steps pass 1900, 1901 and 1902, as the arrow key jumps over separators. Without
    // kReturnCmd the result is merely 1 for success and the command goes to on_command.
    choose_after(3);
    EXPECT_EQ(items->TrackPopupMenu(tpm::kRightButton, 100, 100, nullptr), 1);
    EXPECT_EQ(commands, std::vector<std::uint32_t> { 1902 });

    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    // Closed without a choice, the tracking returns 0, which is why 0 is no usable command id.
    EXPECT_EQ(items->TrackPopupMenu(tpm::kReturnCmd, 100, 100, nullptr), 0);
}

// The popup's own event loop may run a handler that destroys the menu: the popup closes and
// the tracking ends without a command and without touching the menu.
TEST_F(IconMenu, DestroyingTheMenuWhileItIsOpenEndsTheTracking)
{
    // Held by a pointer so that the handler can destroy the menu in the middle of the call.
    auto menu = std::make_unique<CIconMenu>();
    ASSERT_TRUE(menu->LoadMenu(kMenuPlayer));
    CIconMenu* items = menu->GetSubMenu(0);
    int commands = 0;
    items->on_command = [&commands](std::uint32_t) { ++commands; };
    QTimer::singleShot(0, [&] {
        EXPECT_NE(QApplication::activePopupWidget(), nullptr);
        // Destroys the outer menu and with it the submenu whose TrackPopupMenu is still running.
        // After its loop ends, that method must not use its own members, and the test must not use
        // items again.
        menu.reset();
    });
    // Without kReturnCmd a choice would give 1, so 0 tells that the tracking was broken off.
    EXPECT_EQ(items->TrackPopupMenu(tpm::kRightButton, 100, 100, nullptr), 0);
    // Proves that the timer ran while the popup was open, so the checks around it are not passing
    // by accident.
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
