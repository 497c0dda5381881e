#pragma once
// CPlayerInfoDlg: the player-details popup "详细信息", a modeless window beside the player list
// that shows one player's record from the lobby: portrait, names, wealth title, silver, level,
// score, experience, disconnect rate, network speed, wins, losses, draws, win rate, the friend
// and unwelcome marks and, for an onlooker, the player being watched. "刷新" asks the lobby for
// fresh data (0x9108 with the user id; the answer refills the popup), "关闭" and Esc hide it.
// The application makes it once and refills it for every player shown. GUI thread only.

#include "client/core/PlayerInfo.h"
#include "table/dialogs/AppDialogs.h"

#include <QDialog>
#include <QPixmap>
#include <map>

class QLineEdit;

namespace client {
class CLinkLabel;
}

namespace table {

class CPlayerInfoDlg : public QDialog, public IPlayerDetailsPopup
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 146;
    static constexpr int kPortraitStatic = 1033;
    static constexpr int kCloseLink = 1034;
    static constexpr int kRefreshLink = 1035;
    static constexpr int kClickSound = 29010;
    static constexpr int kDefaultIcon = 151;
    static constexpr int kPortraitSize = 32;
    static constexpr QPoint kPortraitAt { 10, 4 };

    explicit CPlayerInfoDlg(QWidget* parent = nullptr);
    ~CPlayerInfoDlg() override;

    QWidget* Window() override { return this; }
    void Fill(const client::PlayerInfo& record) override { SetPlayer(record); }

    void SetPlayer(const client::PlayerInfo& record);
    // The portrait "<portrait folder><n>_0.bmp" with its mask colour, else the program's icon 151.
    void LoadAvatar(int portrait);

    // The text of an edit box by its control id; empty for an unknown id.
    QString FieldText(int id) const;
    const QPixmap& Portrait() const { return m_portrait; }
    const client::PlayerInfo& Player() const { return m_player; }
    client::CLinkLabel* Link(int id) const;

    void OnClose();
    void OnRefresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void AddField(int id, const char* label, int top);
    void SetField(int id, const std::string& gbk_text);

    std::map<int, QLineEdit*> m_fields; // children of the dialog
    client::CLinkLabel* m_refresh { nullptr };
    client::CLinkLabel* m_close { nullptr };
    QPixmap m_portrait;
    client::PlayerInfo m_player;
};

} // namespace table
