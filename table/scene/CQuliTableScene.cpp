#include "table/scene/CQuliTableScene.h"

namespace table {

void CQuliTableScene::LoadTableResources(const std::string& style)
{
    CMJTableScene::LoadTableResources(style);
    m_result_panel = LoadPicture("结算.pps", "结算", kNoColour);
}

} // namespace table
