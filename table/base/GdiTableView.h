#pragma once
// What the table object of view kind 1 asks of its view beyond painting: a whole new paint and
// the view's dialog buttons by control id (the claim buttons, start and look-at-hand). The table
// view of view kind 1 implements it; the application hands it out through ISceneHost. Tests
// implement it with recording answers. GUI thread only.

#include "engine/base/Rect.h"

#include <string>

namespace table {

// Control ids of the view of kind 1.
namespace gdi_control {
constexpr int kStart = 1800;
constexpr int kLookAtHand = 1801;
constexpr int kPass = 1810;
constexpr int kHu = 1811;
constexpr int kKong = 1812;
constexpr int kPong = 1813;
constexpr int kChow = 1814;
constexpr int kFirstExtra = 1815;
constexpr int kLastExtra = 1819;
} // namespace gdi_control

class IGdiTableView
{
public:
    virtual ~IGdiTableView() = default;

    // The whole table anew with the next paint.
    virtual void RedrawTable() = 0;

    virtual void EnableControl(int control, bool on) = 0;
    virtual void ShowControl(int control, bool show) = 0;
    virtual bool IsControlVisible(int control) const = 0;
    virtual void MoveControl(int control, const engine::Rect& rect) = 0;
    // Captions are GBK.
    virtual void SetControlText(int control, const std::string& text) = 0;
    virtual std::string ControlText(int control) const = 0;
};

} // namespace table
