#include "client/panes/CHtmlCtrl.h"

#include "platform/Gbk.h"

namespace client {

namespace {

constexpr std::string_view kAppScheme = "app:";

} // namespace

CHtmlCtrl::CHtmlCtrl(QWidget* parent) : CFixHtmlView(parent)
{
    hide(); // no window until CreateFromStatic
}

CHtmlCtrl::~CHtmlCtrl() = default;

int CHtmlCtrl::CreateFromStatic(int id, QWidget* parent)
{
    if (!parent)
        return 0;
    QWidget* placeholder = parent->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
    if (!placeholder)
        return 0;
    const QRect rect = placeholder->geometry();
    delete placeholder;
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    show();
    m_created = true;
    return 1;
}

void CHtmlCtrl::OnAppLink(const std::string& /*text*/) {}

bool CHtmlCtrl::OnBeforeNavigate2(const std::string& url)
{
    // Only the four ASCII bytes are compared: a lead byte never equals one of them.
    if (url.size() < kAppScheme.size() || gbk::to_lower(url.substr(0, kAppScheme.size())) != kAppScheme)
        return false;
    OnAppLink(url.substr(kAppScheme.size()));
    return true;
}

} // namespace client
