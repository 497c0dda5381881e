#pragma once
// The main frame's table view, as the table classes reach it for the view's window timers:
// that of the application's main frame on the GUI thread; null on any other thread, before the
// main frame exists and after it is gone.

namespace client {
class CGameTableView;
}

namespace table {

client::CGameTableView* GetGameTableView();

} // namespace table
