#pragma once
// The push buttons of the framework skin's panes, which the skin library draws from these
// pictures: four cells side by side, normal, hover (lighter, with a lit rim), pressed (darker,
// sunk, its face moved down and right by a pixel) and disabled (grey). Each face says what its
// button does with an icon and two characters; the operate pane's button without an action is a
// blank plate.

#include <QImage>

namespace skingen {

enum class PaneButton
{
    Rules,      // opens the rules page: a book, 规则
    Settings,   // opens the settings: a gear, 设置
    Spare,      // does nothing: a plate without a face
    Leave,      // leaves the table: a door with an arrow out, 离开
    AdvertPage, // shows the advert page: a picture, 广告
    Scores,     // shows the score list: a ranked list, 战绩
};

// The four cells of a button, each cell_width × cell_height.
QImage PaneButtonStates(PaneButton button, int cell_width, int cell_height);

} // namespace skingen
