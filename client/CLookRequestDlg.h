#pragma once
// CLookRequestDlg: the notice "another player asks to look at your hand". It shows the asker's
// portrait and name (the user id when the client holds no record of the asker), the caption 请求
// over 看牌, and two links on button faces, 同意 (agree) and 拒绝 (refuse); a click slides the notice away
// and posts the answer to its owner (the player list pane) as message 0x8D1E with wparam = the
// asker's user id and lparam = 1 (agree) or 0 (refuse). The answer reaches the owner only while
// it exists. ShowLookRequestPopup is what the table client calls when a request arrives.

#include "client/CSlidePopupDlg.h"
#include "platform/Message.h"

#include <QPixmap>
#include <string>

class QLabel;

namespace client {

class CLinkLabel;

constexpr int kLookRequestTemplate = 148;
constexpr int kLookPortraitId = 1016;
constexpr int kLookNameId = 1015;
constexpr int kLookAgreeId = 1017;
constexpr int kLookRefuseId = 1018;
constexpr int kSoundLookRequest = 29015;
constexpr int kSoundLookAnswer = 29010;
// More notices than this at once are refused, and one asker has one notice at a time.
constexpr int kMaxOpenPopups = 5;

class CLookRequestDlg : public CSlidePopupDlg
{
    Q_OBJECT
public:
    explicit CLookRequestDlg(platform::Handle owner);
    ~CLookRequestDlg() override;

    int m_user_id { 0 };

    void OnAgree();
    void OnRefuse();
    void LoadPortrait();
    // The asker's user name from the player records, or the user id for a user without one.
    std::string AskerName() const;

    platform::Handle owner() const { return m_owner; }
    QLabel* portrait() const { return m_portrait; }
    QLabel* caption() const { return m_caption; }
    CLinkLabel* name_label() const { return m_name; }
    CLinkLabel* agree_label() const { return m_agree; }
    CLinkLabel* refuse_label() const { return m_refuse; }

protected:
    bool OnCreateFromTemplate(int template_id) override;
    bool OnInitDialog() override;

private:
    void answer(int agree);

    platform::Handle m_owner { 0 };
    QPixmap m_default_portrait;
    QLabel* m_portrait { nullptr };
    QLabel* m_caption { nullptr };
    CLinkLabel* m_name { nullptr };
    CLinkLabel* m_refuse { nullptr };
    CLinkLabel* m_agree { nullptr };
};

// Plays the request sound and opens a notice for `user_id` that answers to `owner`; false when
// it is refused (another notice of that asker is open, too many are open) or cannot be made.
bool ShowLookRequestPopup(platform::Handle owner, int user_id);

} // namespace client
