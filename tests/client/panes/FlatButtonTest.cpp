/*
 * Drives a flat button with hand-made mouse events and reads back its state and the pixels it
 * paints. The fixture shows an active window with two buttons; the one under test is white at
 * rest, green when hot or pressed, and carries a red 4 × 4 square. A test therefore reads the look
 * from the pixel at (1, 1) and the image's place from the first red pixel. Rules that need no
 * painting, such as shading, error codes and image placement, are checked through return values.
 */
#include "PaneSupport.h"
#include "client/SystemColors.h"
#include "client/controls/CFlatButton.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

using client::CFlatButton;

namespace {

QPixmap solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

// The top-left corner of the first pixel of `colour` in the picture, (-1, -1) when none.
QPoint find_colour(const QImage& image, QColor colour)
{
    // Rows are scanned from the top and each from the left, so for a solid square the first hit is
    // its corner. The match is exact: a blended pixel does not count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return { x, y };
    return { -1, -1 };
}

// `held` is the button state after the event: a press includes its own button, a release no longer
// does, and a move passes NoButton as `button`. The event goes straight to the widget, so `at` may
// lie outside it, as during a drag.
void send_mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class FlatButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(200, 100);
        m_button = new CFlatButton(&m_window);
        m_button->setGeometry(10, 10, 24, 24);
        m_other = new CFlatButton(&m_window);
        m_other->setGeometry(100, 10, 24, 24);
        m_button->SetColor(CFlatButton::kBackOut, 0xFFFFFF, false); // white at rest
        // White with the focus too, so the resting pixel does not depend on which button the
        // window gave the focus.
        m_button->SetColor(CFlatButton::kBackFocus, 0xFFFFFF, false);
        m_button->SetColor(CFlatButton::kBackIn, 0x00FF00, false); // green when hot
        m_button->SetIcons(solid({ 4, 4 }, Qt::red), QPixmap());
        m_window.show();
        m_window.activateWindow();
        // hasFocus() holds only in the active window, so the focus checks need this wait. When it
        // fails, gtest skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // grab() paints the button anew into a pixmap, so a state change shows here without running
    // the event loop first.
    QImage picture() { return m_button->grab().toImage(); }

    // Members are built in this order and destroyed in reverse, so the queue stands for the whole
    // life of the window and its buttons.
    panes_test::TestQueue m_gui; // before any widget
    QWidget m_window;
    // Both buttons are children of m_window, which deletes them.
    CFlatButton* m_button { nullptr };
    CFlatButton* m_other { nullptr };
};

// The shift is cut to what the channel nearest its limit can take, then applied to all three: 250
// has 5 left below 255, so +10 becomes +5 everywhere; 10 can lose only 10, so -50 becomes -10.
TEST_F(FlatButton, ShadeColorMovesAllChannelsByOneBoundedDelta)
{
    struct Case
    {
        std::uint32_t colour;
        int shade;
        int result;
        std::uint32_t expected;
    };
    // Shades run from -255 to 255; one step beyond on either side returns 5 and leaves the colour
    // as it was.
    const Case cases[] = {
        { 0xFFFFFF, -255, 0, 0x000000 },
        { 0x000064FA, 10, 0, 0x0569FF },  // RGB(250, 100, 0) + 10 = RGB(255,
                                          // 105, 5)
        { 0x001EC80A, -50, 0, 0x14BE00 }, // RGB(10, 200, 30) - 50 = RGB(0, 190, 20)
        { 0x123456, 0, 0, 0x123456 },
        { 0x123456, 256, 5, 0x123456 },
        { 0x123456, -256, 5, 0x123456 },
    };
    for (const Case& c : cases) {
        // ShadeColor changes the stored colour in place, so each case sets its own start value.
        m_button->SetColor(2, c.colour, false);
        EXPECT_EQ(m_button->ShadeColor(2, static_cast<short>(c.shade), false), c.result) << c.shade;
        EXPECT_EQ(m_button->Color(2), c.expected) << std::hex << c.colour << " " << std::dec << c.shade;
    }
    EXPECT_EQ(m_button->ShadeColor(6, 10, false), CFlatButton::kBadIndex);
    EXPECT_EQ(m_button->SetColor(6, 0, false), CFlatButton::kBadIndex);
    // A refused style leaves the offset of the current one, (1, 1), in force; style 1 changes it
    // to (0, 2).
    EXPECT_EQ(m_button->SetPushStyle(2, false), CFlatButton::kBadStyle);
    EXPECT_EQ(m_button->PressedOffset(), QPoint(1, 1));
    EXPECT_EQ(m_button->SetPushStyle(1, false), 0);
    EXPECT_EQ(m_button->PressedOffset(), QPoint(0, 2));
}

TEST_F(FlatButton, HoverPaintsColourZeroButNotWhenArrivingWithTheButtonHeld)
{
    EXPECT_EQ(picture().pixelColor(1, 1), QColor(Qt::white));
    // The button was pressed elsewhere and dragged in: the position is inside, but the held button
    // keeps it from turning hot.
    send_mouse(m_button, QEvent::MouseMove, { 5, 5 }, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(m_button->IsHovered());
    send_mouse(m_button, QEvent::MouseMove, { 5, 5 }, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(m_button->IsHovered());
    EXPECT_EQ(picture().pixelColor(1, 1), QColor(Qt::green));
    // x = 40 is outside the 24 pixel width. Hover must end on the position alone, since no Leave
    // event comes here.
    send_mouse(m_button, QEvent::MouseMove, { 40, 5 }, Qt::NoButton, Qt::LeftButton); // dragged out
    EXPECT_FALSE(m_button->IsHovered());
    // Hot again, so that the Leave event below has a state to end.
    send_mouse(m_button, QEvent::MouseMove, { 5, 5 }, Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_button, &leave);
    EXPECT_FALSE(m_button->IsHovered());
    EXPECT_EQ(picture().pixelColor(1, 1), QColor(Qt::white));
}

TEST_F(FlatButton, PressMovesTheImageByThePushOffset)
{
    EXPECT_EQ(find_colour(picture(), Qt::red), QPoint(10, 10)); // centred: (24 - 4) / 2
    m_button->setDown(true);
    EXPECT_EQ(find_colour(picture(), Qt::red), QPoint(11, 11));
    // Down paints the hot colour although no mouse event has made the button hovered.
    EXPECT_EQ(picture().pixelColor(1, 1), QColor(Qt::green));
    // Changing the style while the button is down moves the image at once, from offset (1, 1) to
    // (0, 2).
    m_button->SetPushStyle(1, true);
    EXPECT_EQ(find_colour(picture(), Qt::red), QPoint(10, 12));
    m_button->setDown(false);
    EXPECT_EQ(find_colour(picture(), Qt::red), QPoint(10, 10));
}

// Qt delivers the second press of a quick pair as MouseButtonDblClick instead of MouseButtonPress.
// Unless the button takes it as a press, the second release completes no click and the count stays
// at 1.
TEST_F(FlatButton, ADoubleClickIsASecondClick)
{
    int clicks = 0;
    QObject::connect(m_button, &QAbstractButton::clicked, [&] { ++clicks; });
    const QPoint at(5, 5);
    send_mouse(m_button, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(m_button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    send_mouse(m_button, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(m_button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(m_button->hasFocus()); // a click takes the focus
}

TEST_F(FlatButton, CheckBoxModeTogglesAndShowsCheckedWithoutOffset)
{
    auto* check = new CFlatButton(&m_window, CFlatButton::kCheckBoxBit | 1);
    check->setGeometry(50, 10, 24, 24);
    check->SetColor(CFlatButton::kBackOut, 0xFFFFFF, false);
    check->SetColor(CFlatButton::kBackIn, 0x00FF00, false);
    check->SetIcons(solid({ 4, 4 }, Qt::red), QPixmap());
    // A child added to a window already shown stays hidden until it is shown itself.
    check->show();
    ASSERT_TRUE(check->IsCheckBox());
    QTest::mouseClick(check, Qt::LeftButton, {}, { 5, 5 });
    EXPECT_EQ(check->GetCheck(), 1);
    // The click left the mouse over the box. Ending the hover first makes sure the green below
    // comes from the check and not from the hot look.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(check, &leave);
    const QImage checked = check->grab().toImage();
    EXPECT_EQ(checked.pixelColor(1, 1), QColor(Qt::green));   // pressed look
    EXPECT_EQ(find_colour(checked, Qt::red), QPoint(10, 10)); // no offset
    QTest::mouseClick(check, Qt::LeftButton, {}, { 5, 5 });
    EXPECT_EQ(check->GetCheck(), 0);
    check->SetCheckState(1, true);
    EXPECT_EQ(check->GetCheck(), 1);
    m_button->SetCheckState(1, true); // not a check box: nothing
    EXPECT_EQ(m_button->GetCheck(), 0);
    auto* deflt = new CFlatButton(&m_window, CFlatButton::kDefPushButton);
    EXPECT_TRUE(deflt->IsDefault());
    EXPECT_FALSE(deflt->IsCheckBox());
}

// The expected greys fit the weights 0.299, 0.587 and 0.114: 29.9 + 88.05 + 22.8 = 140.75 gives
// 140, and pure red, 76.245, gives 76.
TEST_F(FlatButton, GreyCopyKeepsBlackAndAlpha)
{
    QImage source(5, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(100, 150, 200, 255));
    source.setPixel(1, 0, qRgba(255, 0, 0, 255));
    source.setPixel(2, 0, qRgba(0, 0, 0, 255));
    source.setPixel(3, 0, qRgba(255, 255, 255, 255));
    source.setPixel(4, 0, qRgba(0, 0, 0, 0));
    const QImage grey =
        CFlatButton::GreyCopy(QPixmap::fromImage(source)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(140, 140, 140, 255)); // 140.75 truncated
    EXPECT_EQ(grey.pixel(1, 0), qRgba(76, 76, 76, 255));
    EXPECT_EQ(grey.pixel(2, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(grey.pixel(3, 0), qRgba(255, 255, 255, 255));
    // Only alpha is compared, as a fully transparent pixel has no colour that must survive the
    // conversions.
    EXPECT_EQ(qAlpha(grey.pixel(4, 0)), 0);

    // The grey copy is the resting image; hover shows the coloured one.
    m_button->SetIcons(solid({ 4, 4 }, QColor(100, 150, 200)), QPixmap(), true);
    EXPECT_EQ(find_colour(picture(), QColor(140, 140, 140)), QPoint(10, 10));
    send_mouse(m_button, QEvent::MouseMove, { 5, 5 }, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(find_colour(picture(), QColor(100, 150, 200)), QPoint(10, 10));
    // An empty picture returns 1 and also drops the icon set before; the old one does not stay.
    EXPECT_EQ(m_button->SetIcons(QPixmap(), QPixmap()), 1);
    EXPECT_TRUE(m_button->Icon(0).isNull());
}

TEST_F(FlatButton, ImagePlacementFollowsTheAlignment)
{
    struct Case
    {
        std::uint8_t align;
        bool caption;
        bool pressed;
        QPoint image;
        // Built from two corners, both inside the rectangle: (19, 0) to (59, 23) is 41 wide and 24
        // high.
        QRect caption_rect;
    };
    const QRect item(0, 0, 60, 24);
    // For a 16 × 16 image in 60 × 24: alone it is centred at ((60 - 16) / 2, (24 - 16) / 2) = (22,
    // 4), except that kAlignHorizRight puts it at the top. Beside a caption it keeps 3 pixels from
    // its edge, and the caption takes the rest from 3 + 16 = 19. Pressing shifts the image by (1,
    // 1) but not the caption.
    const Case cases[] = {
        { CFlatButton::kAlignHoriz, false, false, { 22, 4 }, item },
        { CFlatButton::kAlignHoriz, true, false, { 3, 4 }, QRect(QPoint(19, 0), QPoint(59, 23)) },
        { CFlatButton::kAlignHoriz, true, true, { 4, 5 }, QRect(QPoint(19, 0), QPoint(59, 23)) },
        { CFlatButton::kAlignVert, false, false, { 22, 4 }, item },
        { CFlatButton::kAlignVert, true, false, { 22, 3 }, QRect(QPoint(0, 16), QPoint(59, 23)) },
        { CFlatButton::kAlignHorizRight, false, false, { 22, 0 }, item },
        { CFlatButton::kAlignHorizRight,
          true,
          false,
          { 60 - 3 - 16, 4 },
          QRect(QPoint(3, 0), QPoint(40, 23)) },
    };
    m_button->resize(60, 24);
    for (const Case& c : cases) {
        ASSERT_EQ(m_button->SetAlign(c.align, false), 0);
        const auto place = m_button->PlaceImage(item, { 16, 16 }, c.caption, c.pressed);
        EXPECT_EQ(place.image, c.image) << int(c.align) << c.caption;
        EXPECT_EQ(place.caption, c.caption_rect) << int(c.align) << c.caption;
    }
    EXPECT_EQ(m_button->SetAlign(3, false), CFlatButton::kBadParameter);
}

TEST_F(FlatButton, TipAndDisabledLook)
{
    m_button->SetTip("微笑", true);
    EXPECT_EQ(m_button->TipText(), QStringLiteral("微笑"));
    EXPECT_TRUE(m_button->TipActive());
    // A null text changes nothing, not even the active flag passed with it.
    m_button->SetTip(nullptr, false); // ignored
    EXPECT_TRUE(m_button->TipActive());

    m_button->setText("OK");
    m_button->setFocus();
    ASSERT_TRUE(m_button->hasFocus());
    m_button->setEnabled(false);
    EXPECT_FALSE(m_button->hasFocus()); // the focus moved on
    const QImage image = picture();
    const QColor highlight = client::to_qcolor(client::sys_color(client::SysColor::BtnHighlight));
    const QColor shadow = client::to_qcolor(client::sys_color(client::SysColor::BtnShadow));
    // (-1, -1) means not found, so these two ask only that the highlight and shadow colours occur
    // somewhere in the disabled picture.
    EXPECT_NE(find_colour(image, highlight), QPoint(-1, -1));
    EXPECT_NE(find_colour(image, shadow), QPoint(-1, -1));
    EXPECT_EQ(find_colour(image, Qt::red), QPoint(-1, -1)); // the icon is embossed, not coloured
}

} // namespace
