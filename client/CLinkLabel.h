#pragma once
// CLinkLabel: a static text that looks like a link. The text is drawn in the link colour (the
// visited colour once marked visited) and in the hover colour while the pointer is over it; the
// label holds the mouse while hovering, so leaving it restores the colour at once. It shows a
// hand cursor and a tooltip, can fit itself to its text when set up, and reports a click to its
// parent only as the `clicked` signal with its control id. GUI thread only.
//
// Colours are COLORREF values (0x00BBGGRR). Alignment flags stand for the static styles: AlignRight
// for right-aligned text, AlignHCenter for centred text, AlignVCenter for vertically centred.

#include <QCursor>
#include <QLabel>
#include <cstdint>
#include <optional>

namespace client {

class CLinkLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kLinkColour = 0xEE0000;
    static constexpr std::uint32_t kVisitedColour = 0x8B1A55;
    // SetColours' hover value that stands for the system highlight colour.
    static constexpr std::uint32_t kSystemHover = 0xFFFFFFFF;

    CLinkLabel(int control_id, QWidget* parent = nullptr);
    ~CLinkLabel() override;

    int control_id() const { return m_id; }

    // Sets the label up once its text, geometry and flags are in place: the tooltip text (the
    // label's text when none was given), the font, fitting to the text, the cursor.
    void PreSubclassWindow();
    void SetColours(std::uint32_t link, std::uint32_t visited, std::uint32_t hover);
    // Replaces the cursor shown over the label; nullopt shows none of its own.
    void SetLinkCursor(std::optional<QCursor> cursor);

    void set_underline(bool underline) { m_underline = underline; }
    void set_fit_to_text(bool fit) { m_fit_to_text = fit; }
    void set_tip_text(const QString& text) { m_tip_text = text; }
    void set_visited(bool visited);

    bool hovering() const { return m_hovering; }
    // The colour the text is drawn in now.
    std::uint32_t text_colour() const;

signals:
    void clicked(int control_id);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void set_hovering(bool hovering);
    void fit_to_text();

    int m_id { 0 };
    std::uint32_t m_link { kLinkColour };
    std::uint32_t m_visited_colour { kVisitedColour };
    std::uint32_t m_hover;
    bool m_hovering { false };
    bool m_visited { false };
    bool m_underline { false };
    bool m_fit_to_text { false };
    QString m_tip_text;
    std::optional<QCursor> m_cursor;
    bool m_cursor_set { false };
};

} // namespace client
