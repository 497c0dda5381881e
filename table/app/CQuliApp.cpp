#include "table/app/CQuliApp.h"

#include "client/panes/CGameTableView.h"
#include "net/NkbLog.h"
#include "table/base/TableScene.h"
#include "table/dialogs/CGameSetDlg.h"
#include "table/dialogs/CPlayerInfoDlg.h"
#include "table/frame/CMainFrame.h"
#include "table/net/CQuliGameConnect.h"
#include "table/net/CQuliGameNotify.h"
#include "table/scene/CQuliTableScene.h"

#include <QPointer>
#include <QWidget>

namespace table {

namespace {

// The details popup is a child window of the main frame and goes with it; the application's
// handle on it deletes it only while it still stands.
class PlayerDetailsHandle final : public IPlayerDetailsPopup
{
public:
    explicit PlayerDetailsHandle(CPlayerInfoDlg* dialog) : m_dialog(dialog) {}
    ~PlayerDetailsHandle() override { delete m_dialog.data(); }
    QWidget* Window() override { return m_dialog.data(); }
    void Fill(const client::PlayerInfo& record) override
    {
        if (m_dialog)
            m_dialog->Fill(record);
    }

private:
    QPointer<CPlayerInfoDlg> m_dialog;
};

} // namespace

CQuliSkinManager::~CQuliSkinManager() = default;

CQuliApp::CQuliApp()
    : CMJGameApp(kGameName, kDefaultPort, kVersionMajor, kVersionMinor),
      m_connect(std::make_unique<CQuliGameConnect>(*this)),
      m_notify(std::make_unique<CQuliGameNotify>(*this, *this)), m_table_scene(CreateTableScene())
{
}

void CQuliApp::ReplaceTableScene(std::unique_ptr<TableScene> scene)
{
    m_table_scene = std::move(scene);
}

std::unique_ptr<TableScene> CQuliApp::CreateTableScene()
{
    return std::make_unique<CQuliTableScene>(*this, m_scene_host);
}

CQuliApp::~CQuliApp()
{
    // The frame's views borrow the scene: they go first.
    DestroyMainFrame();
}

client::CGameNotify* CQuliApp::GetNotify()
{
    return m_notify.get();
}

client::CGameConnect* CQuliApp::GetConnect()
{
    return m_connect.get();
}

bool CQuliApp::InitInstance()
{
    ReadSettings();
    SetChairCount(kChairCount);
    if (!CMJGameApp::InitInstance())
        return false;
    return CreateMainFrame();
}

int CQuliApp::ExitInstance()
{
    WriteSettings();
    return CMJGameApp::ExitInstance();
}

void CQuliApp::ReadSettings()
{
    m_settings = SettingsFile().ReadSettings();
}

bool CQuliApp::WriteSettings()
{
    if (SettingsFile().WriteSettings(m_settings))
        return true;
    net::Nkb_Log("settings not written: %s", GetIniPath().c_str());
    return false;
}

std::unique_ptr<CMJGameFrameWnd> CQuliApp::NewMainFrame()
{
    return std::make_unique<CMainFrame>(*this);
}

std::unique_ptr<IPlayerDetailsPopup> CQuliApp::CreatePlayerDetailsPopup(QWidget* owner)
{
    return std::make_unique<PlayerDetailsHandle>(new CPlayerInfoDlg(owner));
}

std::unique_ptr<ISettingsDialog> CQuliApp::CreateSettingsDialog(QWidget* owner)
{
    return std::make_unique<CGameSetDlg>(owner);
}

void CQuliApp::ShowPlayerDetails(client::PlayerInfo& record)
{
    if (record.look_on())
        record.set_looking_on_text(GetSeatName(record.chair()));
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    if (!m_details_popup)
        m_details_popup = CreatePlayerDetailsPopup(frame);
    if (!m_details_popup || !m_details_popup->Window()) {
        net::Nkb_Log("player details of user %d not shown: no popup", record.user_id());
        return;
    }
    QWidget* popup = m_details_popup->Window();
    // Placed before it shows, so that it never appears at its old place; its size stays.
    const std::optional<QRect> place = DetailsPlace(*popup);
    if (place)
        popup->setGeometry(*place);
    m_details_popup->Fill(record);
    popup->update();
    popup->show();
    // The first show tells the window's own frame; one unlike the main window's moves it once more.
    const std::optional<QRect> framed = DetailsPlace(*popup);
    if (framed && framed != place)
        popup->setGeometry(*framed);
}

std::optional<QRect> CQuliApp::DetailsPlace(const QWidget& popup)
{
    CMJGameFrameWnd* frame = GetMainFrameWnd();
    const QWidget* list = frame ? frame->GetPlayerViewWidget() : nullptr;
    const QWidget* table = frame ? frame->GetTableView() : nullptr;
    if (!list || !table)
        return std::nullopt;
    // The frame's right edge kDetailsGap left of the player list, its top at the table view's top.
    // A window that never showed has no frame yet; it will get one like the main window's.
    const QWidget& framed = popup.frameGeometry() != popup.geometry() ? popup : *frame;
    const int frame_right = framed.frameGeometry().right() - framed.geometry().right();
    const int frame_top = framed.geometry().top() - framed.frameGeometry().top();
    const int right = list->mapToGlobal(QPoint(0, 0)).x() - kDetailsGap;
    const int top = table->mapToGlobal(QPoint(0, 0)).y();
    return QRect(QPoint(right - frame_right - popup.width(), top + frame_top), popup.size());
}

void CQuliApp::DoSettingsDialog()
{
    std::unique_ptr<ISettingsDialog> dialog = CreateSettingsDialog(GetMainFrameWnd());
    if (!dialog) {
        net::Nkb_Log("settings dialog not shown: none");
        return;
    }
    dialog->Preset(m_settings);
    if (dialog->Run())
        m_settings = dialog->Values();
}

} // namespace table
