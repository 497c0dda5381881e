#pragma once
// How the skin library draws a push button that it skins: from the current skin's state picture
// of the button's name, four equal cells side by side (normal, hover, pressed, disabled). The
// cell of the button's state fills the button, stretched when their sizes differ; a button that
// has the keyboard focus gets a dotted frame inside. The picture carries the button's lettering:
// the button's own text is not drawn over it. While the skin has no picture of that name, or one
// narrower than four pixels, the button draws itself as it would unskinned.
//
// A ButtonSkin is a child of its button (it ends with the button) and watches the button's paint,
// enter and leave events. GUI thread only.

#include <QObject>
#include <QRect>
#include <QSize>
#include <string>

class QAbstractButton;
class QEvent;

namespace platform {

class SkinLibrary;

enum class ButtonState
{
    Normal,
    Hover,
    Pressed,
    Disabled,
};

inline constexpr int kButtonStateCells = 4;

// The state a button shows: disabled over pressed (held down, or checked) over hover.
ButtonState state_of(const QAbstractButton& button, bool hovered);
// The cell of a state in a picture of four cells side by side; empty when the picture is narrower
// than four pixels.
QRect state_cell(QSize picture, ButtonState state);

class ButtonSkin final : public QObject
{
    Q_OBJECT
public:
    ButtonSkin(QAbstractButton& button, SkinLibrary& library, std::string name);

    const std::string& name() const { return m_name; }
    void set_name(std::string name);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the skin has no usable picture: the button paints itself.
    bool paint();

    QAbstractButton& m_button;
    SkinLibrary& m_library;
    std::string m_name;
    bool m_hovered { false }; // between the pointer's enter and leave
};

} // namespace platform
