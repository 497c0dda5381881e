#pragma once
// CFlatButton: the client's push button, painted by itself. Flat until the pointer is over it (or
// framed in 3D when not flat), with six state colours, a hovered/pressed icon and a resting icon
// (optionally a grey copy of the first), the caption beside, below or left of the icon, a tooltip,
// and a check-box mode that toggles on each click. A double click counts as a second click; a
// pointer that arrives with the left button held does not start the hover.
//
// The chat view's face button and the face picker's grid use it; the table client sets its
// background colours. Setters answer 0, or 3 for an index out of range, 5 for a parameter out of
// range and 6 for a style that is not supported. GUI thread only.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <array>
#include <cstdint>

namespace client {

class CFlatButton : public QAbstractButton
{
    Q_OBJECT
public:
    // Colour indexes.
    enum ColourIndex : std::uint8_t
    {
        kBackIn = 0, // hovered or pressed
        kForeIn = 1,
        kBackOut = 2, // resting
        kForeOut = 3,
        kBackFocus = 4,
        kForeFocus = 5, // kept, but no painting uses it
    };
    // Image alignments.
    enum Align : std::uint8_t
    {
        kAlignHoriz = 0,      // image left of the caption
        kAlignVert = 1,       // image above the caption
        kAlignHorizRight = 2, // image right of the caption
    };
    // Button-style words of the control the button is made as.
    static constexpr std::uint32_t kTypeMask = 0x1F;
    static constexpr std::uint32_t kDefPushButton = 0x1;
    static constexpr std::uint32_t kCheckBoxBit = 0x2;
    // Setter answers.
    static constexpr int kOk = 0;
    static constexpr int kBadIndex = 3;
    static constexpr int kBadParameter = 5;
    static constexpr int kBadStyle = 6;
    // The second icon of SetIcons: none, or a grey copy of the first.
    static constexpr int kNoIcon = 0;
    static constexpr int kGreyIcon = -2;

    explicit CFlatButton(QWidget* parent = nullptr, std::uint32_t style = 0);
    ~CFlatButton() override;

    // Reads the control's style: check-box mode for bit 1, the default flag for a default push
    // button. Called by the constructor.
    void PreSubclassWindow(std::uint32_t style);

    // Icons from the program's icon resources (res/icon/<id>.png); icon_out 0 = none, -2 = grey.
    int SetIcons(int icon_in, int icon_out);
    // Icons as pictures; a null icon_out with grey_out makes the grey copy of icon_in. Answers 1,
    // leaving the button without images, when a picture is null.
    int SetIcons(const QPixmap& icon_in, const QPixmap& icon_out, bool grey_out = false);
    int SetPushStyle(std::uint8_t style, bool repaint);
    int SetAlign(std::uint8_t align, bool repaint);
    int SetFlat(bool flat, bool repaint);
    int SetCheckState(int checked, bool repaint);
    int ResetColors(bool repaint);
    int SetColor(std::uint8_t index, std::uint32_t colour, bool repaint);
    int ShadeColor(std::uint8_t index, short shade, bool repaint);
    // Null leaves the tip alone.
    void SetTip(const char* text, bool activate);

    // The check state as the standard button messages read and write it: 1 or 2 check.
    int GetCheck() const { return m_checked ? 1 : 0; }
    void SetCheck(int state);

    std::uint32_t Color(std::uint8_t index) const { return m_colours.at(index); }
    bool IsHovered() const { return m_mouse_over; }
    bool IsCheckBox() const { return m_check_box; }
    bool IsDefault() const { return m_default; }
    const QPixmap& Icon(int which) const { return m_icons.at(static_cast<std::size_t>(which)); }
    QPoint PressedOffset() const { return m_pressed_offset; }
    QString TipText() const { return m_tip; }
    bool TipActive() const { return m_tip_active; }

    // The grey copy of a picture: every pixel that is not black becomes 0.299 R + 0.587 G +
    // 0.114 B (truncated) in each channel; black stays black and the alpha is kept.
    static QPixmap GreyCopy(const QPixmap& picture);
    // Where the image of size `image` goes in `item`, and how the caption rectangle shrinks.
    struct ImagePlace
    {
        QPoint image;
        QRect caption;
    };
    ImagePlace PlaceImage(const QRect& item, QSize image, bool has_caption, bool pressed) const;

protected:
    // Painting steps that derived buttons may replace.
    virtual void DrawBackground(QPainter& dc, const QRect& rect);
    virtual int DrawBorder(QPainter& dc, const QRect& rect);
    virtual void DrawIcon(QPainter& dc, bool has_caption, const QRect& item, QRect& caption, bool pressed,
                          bool disabled);
    virtual void DrawCaption(QPainter& dc, const QString& caption, const QRect& item, QRect& caption_rect,
                             bool pressed, bool disabled);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void on_clicked();
    void track_pointer(QPoint local, Qt::MouseButtons buttons);
    void end_hover();
    bool pressed_look() const;
    void free_images();
    void repaint_if(bool repaint);

    QPoint m_image_margin { 3, 3 };
    QPoint m_pressed_offset { 1, 1 };
    bool m_flat { true };
    bool m_mouse_over { false };
    bool m_default { false };
    bool m_check_box { false };
    std::uint8_t m_align { kAlignHoriz };
    bool m_draw_border { true };
    bool m_flat_focus { false };
    std::array<std::uint32_t, 6> m_colours {};
    bool m_always_track { true };
    bool m_checked { false };
    std::uint32_t m_button_type { 31 };
    std::array<QPixmap, 2> m_icons; // 0 hovered or pressed, 1 resting
    QString m_tip;
    bool m_tip_active { false };
};

} // namespace client
