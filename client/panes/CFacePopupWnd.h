#pragma once
// CFacePopupWnd: the face picker, a pop-up grid of ten face buttons a row (24 × 24 pixels each,
// the 20 × 20 picture on white, on black while hovered) inside a one-pixel frame in the window
// frame colour. The frame takes a pixel of the window's size on every side, so the last column
// and row of cells lose the outer pixels of their white margin; every face stays whole. The faces are the
// numbered ".bmp" pictures of the face folder in name order, with tooltips from section "Remark" of its
// "face.ini". Read-only files, names that are not a positive number and pictures that do not
// load are left out; at most kMaxFaces fit. Choosing face n hides the picker and sends the notify
// target kChatFace with n (faces above kMaxFaces are shown but do nothing).
//
// The picker is a window of its own above the others that takes neither the focus nor the mouse:
// a press anywhere else in the program (or the program losing the focus, or its window moving)
// hides it, and that press goes on to where it was made. A picker without faces is never shown.
// GUI thread only.

#include "platform/Message.h"

#include <QSize>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace client {

class CFlatButton;

class CFacePopupWnd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxFaces = 256;
    static constexpr int kFacesPerRow = 10;
    static constexpr int kCell = 24;
    static constexpr int kFaceSize = 20;
    static constexpr int kBorder = 1;
    static constexpr std::size_t kTipRoom = 254; // tooltips keep at most 253 bytes

    explicit CFacePopupWnd(QWidget* parent = nullptr);
    ~CFacePopupWnd() override;

    void SetNotifyWindow(platform::Handle window) { m_notify = window; }
    // The folder of the pictures and of face.ini, ending in '/' (GBK).
    void SetFaceFolder(const std::string& path) { m_face_folder = path; }

    // The window's creation: loads the faces; returns the count.
    int OnCreate();
    int LoadFaces();
    // 240 wide and 24 high for every started row of ten.
    QSize GetPopupSize() const;
    // Shows the picker with its lower right corner at `corner` (global coordinates, the pixel
    // outside the picker's right and bottom edges); false, and nothing shown, without faces.
    bool PopUpAbove(const QPoint& corner);
    int FaceCount() const { return m_face_count; }
    // The face number of button `index` in load order, 0 when there is none.
    int FaceAt(int index) const;
    CFlatButton* ButtonAt(int index) const;
    // A face button was clicked.
    void OnFaceCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddFace(int index, int n, const QPixmap& picture);
    bool is_own(const QObject* object) const;

    platform::Handle m_notify { 0 };
    std::string m_face_folder;
    int m_face_count { 0 };
    QWidget* m_client;                   // the area inside the frame, parent of the buttons
    std::vector<CFlatButton*> m_buttons; // children of the client area
    std::vector<int> m_numbers;
};

} // namespace client
