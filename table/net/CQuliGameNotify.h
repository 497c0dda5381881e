#pragma once
// CQuliGameNotify: this game's dispatcher. It changes the result handler only: the table scene
// shows its result panel and prepares the next hand itself, so the table view's after-hand reset
// does not run.

#include "table/net/CMJGameNotify.h"

namespace table {

class CQuliGameNotify : public CMJGameNotify
{
public:
    using CMJGameNotify::CMJGameNotify;

    int OnGameResult(const ResultNotice& notice) override;
};

} // namespace table
