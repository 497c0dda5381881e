// The built-ins that move, show, read, link and animate the engine's entities by id. A picture is
// a sprite entity (kind 1), a plane a text entity (kind 4096). Sub-commands run from left to
// right; those before a failing one keep their effect.
//
// Geometry from a script is bounded before it reaches an entity: coordinates and depths within
// ±kMaxCoordinate, sizes within 0..kMaxEntitySize, angles and alphas finite.

#include "engine/core/ApplyParams.h"
#include "engine/core/GameCore.h"
#include "engine/effects/EffectSteps.h"
#include "engine/effects/EntityEffects.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/pixels/Colour.h"
#include "script/ResultCodes.h"
#include "script/ScriptEngine.h"
#include "script/TextReaders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace script {

namespace {

// The 64-bit type makes sums such as e.GetX() + x run in 64 bits, so a large int offset is
// compared at its true value and cannot wrap back into range.
constexpr std::int64_t kMaxCoordinate = 1 << 24;
constexpr std::int64_t kMaxEntitySize = 4096;
constexpr int kTextKind = static_cast<int>(engine::EntityKind::Text);
using engine::kKeyColour;
constexpr int kApplyLevel = 2;

// Link flags of 绑定实体.
constexpr std::uint32_t kStandardLink = 0x1802E;

// The link bits of a word of 绑定实体, 0 for an unknown word.
std::uint32_t LinkFlagsOf(std::string_view word)
{
    // The words of a call are joined with OR. 标准 equals 位置, 半透明, 显示 and 刷新 together: 0x18002 | 0x8
    // | 0x4 | 0x20 = 0x1802E. 全部 does not contain 0x1000, so 记忆显示 must be named beside it.
    static constexpr struct
    {
        std::string_view word;
        std::uint32_t bits;
    } kWords[] = {
        { "位置", 0x18002 }, { "半透明", 0x8 },         { "显示", 0x4 },
        { "放缩", 0x40 },    { "刷新", 0x20 },          { "删除", 0x1 },
        { "全部", 0x1C06F }, { "标准", kStandardLink }, { "记忆显示", 0x1000 },
    };
    for (const auto& w : kWords)
        if (w.word == word)
            return w.bits;
    // Zero can stand for an unknown word because no row has zero bits. A new row must keep that
    // so, or LinkEntity would refuse its word.
    return 0;
}

bool InCoordinateRange(std::int64_t v)
{
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

bool InSizeRange(std::int64_t v)
{
    // Zero passes here. OperatePlane makes its own check for 宽高, which asks for at least 1.
    return v >= 0 && v <= kMaxEntitySize;
}

// The parameters of a call, read by index with the value type's conversions.
class Args
{
public:
    explicit Args(const Script& s) : m_params(s.Params()) {}
    int count() const { return static_cast<int>(m_params.size()); }
    bool has(int i) const { return i >= 0 && i < count(); }
    // The readers do not check the index, so a caller must first establish it with has() or
    // count().
    const std::string& text(int i) const { return m_params[static_cast<std::size_t>(i)].text(); }
    int integer(int i) const { return m_params[static_cast<std::size_t>(i)].ToInt(); }
    double real(int i) const { return m_params[static_cast<std::size_t>(i)].ToFloat(); }

private:
    // A reference to the script's own list, so an Args must not be read once that list has been
    // cleared or refilled.
    const std::vector<ScriptValue>& m_params;
};

// The frame strip's index in [0, count).
int NormalisedFrame(int frame, int count)
{
    // Keeps the remainder below from dividing by zero when the strip has no frames.
    if (count <= 0)
        return 0;
    // The remainder in C++ takes the sign of the dividend, hence the added count: for frame -1 of
    // 8, -1 % 8 is -1, plus 8 is 7, and 7 % 8 stays 7.
    return ((frame % count) + count) % count;
}

// The outcome of one sub-command.
enum class Sub
{
    Done,
    Deleted,    // the entity is gone: stop at once
    TooFew,     // code 1
    BadArgument // code 20
};

// Carries out one word. On entry i is the index of the first argument after the word; on Done it
// has moved past the arguments used. The branches check that the arguments exist, then their
// range, and change the entity last, so a refused sub-command leaves it as it was.
Sub OperateOne(engine::GameCore& core, engine::Entity& e, std::string_view word, const Args& a, int& i)
{
    // Testing the last of the n arguments is enough, as the indexes before it then exist too.
    auto need = [&](int n) { return a.has(i + n - 1); };
    if (word == "坐标" || word == "位移") {
        if (!need(2))
            return Sub::TooFew;
        const std::int64_t x = a.integer(i);
        const std::int64_t y = a.integer(i + 1);
        i += 2;
        const bool absolute = word == "坐标";
        // 坐标 is checked as given, 位移 by the position it would lead to: from x = 16777210 an offset
        // of 10 gives 16777220, above the limit of 16777216, and is refused.
        if (!InCoordinateRange(absolute ? x : e.GetX() + x) ||
            !InCoordinateRange(absolute ? y : e.GetY() + y))
            return Sub::BadArgument;
        absolute ? e.MoveTo(static_cast<int>(x), static_cast<int>(y))
                 : e.MoveBy(static_cast<int>(x), static_cast<int>(y));
        return Sub::Done;
    }
    if (word == "显示") {
        e.Show();
        return Sub::Done;
    }
    if (word == "隐藏") {
        e.Hide();
        return Sub::Done;
    }
    if (word == "半透明" || word == "角度" || word == "旋转") {
        if (!need(1))
            return Sub::TooFew;
        const double v = a.real(i++);
        // Infinity and NaN are refused before they reach the entity. Finite values pass whatever
        // their size.
        if (!std::isfinite(v))
            return Sub::BadArgument;
        // 旋转 tests the sum as well, because two finite doubles can add up to infinity, as 1e308
        // and 1e308 do.
        if (word == "半透明")
            e.SetAlpha(v);
        else if (word == "角度")
            e.SetAngle(v);
        else if (!std::isfinite(e.GetAngle() + v))
            return Sub::BadArgument;
        else
            e.RotateBy(v);
        return Sub::Done;
    }
    if (word == "图层" || word == "图层升降") {
        if (!need(1))
            return Sub::TooFew;
        const std::int64_t z = a.integer(i++);
        const bool absolute = word == "图层";
        // Layers share the bound of the coordinates, and 图层升降 is again checked by the layer it
        // would reach.
        if (!InCoordinateRange(absolute ? z : e.GetLayer() + z))
            return Sub::BadArgument;
        absolute ? e.SetLayer(static_cast<int>(z)) : e.LayerBy(static_cast<int>(z));
        return Sub::Done;
    }
    if (word == "绕点旋转") {
        if (!need(3))
            return Sub::TooFew;
        const std::int64_t x = a.integer(i);
        const std::int64_t y = a.integer(i + 1);
        const double angle = a.real(i + 2);
        i += 3;
        if (!InCoordinateRange(x) || !InCoordinateRange(y) || !std::isfinite(angle))
            return Sub::BadArgument;
        e.RotateAround(static_cast<int>(x), static_cast<int>(y), angle);
        return Sub::Done;
    }
    if (word == "宽高" || word == "放缩") {
        if (!need(2))
            return Sub::TooFew;
        const std::int64_t w = a.integer(i);
        const std::int64_t h = a.integer(i + 1);
        i += 2;
        const bool absolute = word == "宽高";
        // 放缩 adds to the size and does not multiply it: a width of 100 with -30 becomes 70, while
        // -101 would give -1 and is refused. Both sides are checked before either changes.
        if (!InSizeRange(absolute ? w : e.GetWidth() + w) || !InSizeRange(absolute ? h : e.GetHeight() + h))
            return Sub::BadArgument;
        absolute ? e.SetSize(static_cast<int>(w), static_cast<int>(h))
                 : e.SizeBy(static_cast<int>(w), static_cast<int>(h));
        return Sub::Done;
    }
    if (word == "删除") {
        // The reference e must not be used after this call, which is why Deleted is a result of
        // its own and not Done.
        core.DeleteEntity(e.GetId());
        return Sub::Deleted;
    }
    return Sub::BadArgument;
}

} // namespace

// A negative kind accepts any entity. An entity of another kind gives the same null as a missing
// one, so callers report both alike. The index is not checked here; the caller must have counted
// the parameters.
engine::Entity* ScriptEngine::FindEntityOfKind(Script& caller, int index, int kind)
{
    engine::Entity* e = m_game.FindEntity(caller.Params()[static_cast<std::size_t>(index)].ToInt());
    if (!e || (kind >= 0 && static_cast<int>(e->GetKind()) != kind))
        return nullptr;
    return e;
}

// The common opening of the calls that work on one entity. It asks for the id and at least one
// more parameter, and returns 0 with entity set, or the value of the error report, which the
// caller passes on at once.
int ScriptEngine::OpenEntityCall(Script& caller, int kind, engine::Entity*& entity)
{
    if (caller.ParamCount() < 2)
        return ReportParamError(caller, 1);
    entity = FindEntityOfKind(caller, 0, kind);
    return entity ? 0 : ReportParamError(caller, 10);
}

int ScriptEngine::CallEntityFunction(Script& caller)
{
    static const BuiltinName kEntity[] = {
        { "操作实体", &ScriptEngine::OperateEntity }, { "读取实体", &ScriptEngine::ReadEntity },
        { "绑定实体", &ScriptEngine::LinkEntity },    { "解除绑定", &ScriptEngine::UnlinkEntity },
        { "贴图", &ScriptEngine::DrawOnPlane },       { "操作图片", &ScriptEngine::OperatePicture },
        { "操作平面", &ScriptEngine::OperatePlane },
    };
    return CallFromTable(kEntity, caller);
}

int ScriptEngine::OperateEntity(Script& caller)
{
    engine::Entity* e = nullptr;
    if (const int failed = OpenEntityCall(caller, -1, e))
        return failed;
    const Args a(caller);
    // The header has no increment: the word takes one step and OperateOne steps over its
    // arguments. For "5, 坐标, 10, 20, 显示" i goes from 1 to 2, then to 4, where 显示 is read.
    for (int i = 1; i < a.count();) {
        const std::string word = a.text(i++);
        switch (OperateOne(m_game, *e, word, a, i)) {
        case Sub::Done:
            break;
        case Sub::Deleted:
            // Words after 删除 are ignored and the call still succeeds. Leaving here also skips the
            // Update below, which would use an entity that is gone.
            return result::kNext;
        case Sub::TooFew:
            return ReportParamError(caller, 1);
        case Sub::BadArgument:
            return ReportParamError(caller, 20);
        }
    }
    e->Update();
    return result::kNext;
}

// Collects the answers in one text joined by commas and then puts them in place of the parameters.
// 坐标 and 宽度 of an entity at 10, 20 with width 64 give "10,20,64". An error returns before the
// parameters are replaced, so the script then still has its own.
int ScriptEngine::ReadEntity(Script& caller)
{
    engine::Entity* e = nullptr;
    if (const int failed = OpenEntityCall(caller, -1, e))
        return failed;
    const Args a(caller);
    std::string out;
    for (int i = 1; i < a.count();) {
        const std::string word = a.text(i++);
        // i already stands past the word, so it is 2 for the first one and larger for the later
        // ones, which need a comma before them.
        if (i > 2)
            out += ',';
        if (word == "坐标") {
            out += std::to_string(e->GetX()) + "," + std::to_string(e->GetY());
        } else if (word == "左边") {
            out += std::to_string(e->GetLeft());
        } else if (word == "右边") {
            out += std::to_string(e->GetRight());
        } else if (word == "上边") {
            out += std::to_string(e->GetTop());
        } else if (word == "下边") {
            out += std::to_string(e->GetBottom());
        } else if (word == "宽度") {
            out += std::to_string(e->GetWidth());
        } else if (word == "高度") {
            out += std::to_string(e->GetHeight());
        } else if (word == "显示") {
            out += e->GetShown() != 0 ? "TRUE" : "FALSE";
        } else if (word == "半透明") {
            out += ScriptValue::FormatReal(e->GetAlpha());
        } else if (word == "图层") {
            out += std::to_string(e->GetLayer());
        } else if (word == "角度") {
            out += ScriptValue::FormatReal(e->GetState().angle);
        } else if (word == "老爸") {
            // An entity without a parent answers 0, an id that UnlinkEntity refuses as a parent.
            out += std::to_string(e->GetParent() ? e->GetParent()->GetId() : 0);
        } else if (word == "类型") {
            out += std::to_string(static_cast<unsigned>(e->GetKind()));
        } else if (word == "儿子") {
            // The one word here with an argument, the child's index, so it needs its own check and
            // a further step of i.
            if (!a.has(i))
                return ReportParamError(caller, 1);
            engine::Entity* child = e->GetChild(static_cast<std::uint32_t>(a.integer(i++)));
            if (!child)
                return ReportParamError(caller, 10);
            out += std::to_string(child->GetId());
        } else {
            return ReportParamError(caller, 20);
        }
    }
    // The list that a refers to is emptied here, so the reading has to be finished by now.
    caller.ClearParams();
    caller.SplitParams(out);
    return result::kNext;
}

// Takes two ids, parent first, and so does its own count and lookups in place of OpenEntityCall.
int ScriptEngine::LinkEntity(Script& caller)
{
    const Args a(caller);
    if (a.count() < 2)
        return ReportParamError(caller, 1);
    engine::Entity* parent = FindEntityOfKind(caller, 0, -1);
    engine::Entity* child = FindEntityOfKind(caller, 1, -1);
    if (!parent || !child)
        return ReportParamError(caller, 10);
    // The standard link applies when no words are given. Words start from 0 and replace it: 位置 and
    // 放缩 give 0x18002 | 0x40 = 0x18042.
    std::uint32_t flags = a.count() == 2 ? kStandardLink : 0;
    for (int i = 2; i < a.count(); ++i) {
        const std::uint32_t bits = LinkFlagsOf(a.text(i));
        // An unknown word ends the call before the link is made, so no link with half of its flags
        // comes about.
        if (bits == 0)
            return ReportParamError(caller, 20);
        flags |= bits;
    }
    // A link to itself or to an ancestor is refused by the entity.
    if (!m_game.AddChildPtr(parent, child, static_cast<int>(flags)))
        return ReportParamError(caller, 20);
    return result::kNext;
}

// One parent and one or more children by id. The result of RemoveChild is not looked at, so an id
// that could not be removed does not stop those after it.
int ScriptEngine::UnlinkEntity(Script& caller)
{
    const Args a(caller);
    if (a.count() < 2)
        return ReportParamError(caller, 1);
    const std::int32_t parent = a.integer(0);
    if (parent == 0)
        return ReportParamError(caller, 10);
    for (int i = 1; i < a.count(); ++i)
        m_game.RemoveChild(parent, a.integer(i));
    return result::kNext;
}

// Carries out a single sub-command per call, unlike OperateEntity and OperatePlane, which loop
// over their words.
int ScriptEngine::OperatePicture(Script& caller)
{
    engine::Entity* e = nullptr;
    if (const int failed = OpenEntityCall(caller, static_cast<int>(engine::EntityKind::Sprite), e))
        return failed;
    const Args a(caller);
    engine::SpriteEntity sprite(*e);
    const std::string_view word = a.text(1);
    if (word == "切帧" || word == "跳帧") {
        // 切帧 counts from the current frame and 跳帧 from the start of the strip; without a number
        // both use 1.
        const int n = a.has(2) ? a.integer(2) : 1;
        const std::int64_t frame = word == "切帧" ? static_cast<std::int64_t>(sprite.GetFrame()) + n : n;
        const int count = sprite.GetFrameCount();
        // The remainder is taken in 64 bits first, so the cast to int loses nothing. With 8
        // frames, frame 6 and a step of 3, 9 becomes 1; from frame 1 a step of -3 gives -2, which
        // NormalisedFrame turns into 6.
        sprite.SetFrame(NormalisedFrame(static_cast<int>(frame % std::max(count, 1)), count));
        return result::kNext;
    }
    if (word == "载入") {
        if (!a.has(2))
            return ReportParamError(caller, 1);
        const engine::FrameRect rect = GetFrameRectByName(a.text(2), a.has(3) ? a.integer(3) : 0);
        if (rect.image == 0)
            return ReportParamError(caller, 10);
        sprite.SetImageArgs(rect.image, rect.x, rect.y, rect.width, rect.height, 0, kKeyColour);
        // The frame number follows from the place of the rectangle in a vertical strip: y = 128
        // with height 64 is frame 2. The max keeps a height of 0 from dividing by zero.
        sprite.SetFrame(rect.y / std::max(rect.height, 1));
        e->Update();
        return result::kNext;
    }
    if (word == "背景色") {
        if (!a.has(2))
            return ReportParamError(caller, 1);
        sprite.SetBackColour(static_cast<engine::ColourRef>(a.integer(2)));
        e->Update();
        return result::kNext;
    }
    if (word == "播放") {
        // These defaults hold unless both a kind and a number are given; an unknown kind keeps
        // them too.
        int mode = engine::frames_mode::kByTime;
        int count = -1;
        if (a.count() >= 4) {
            const std::string_view kind = a.text(2);
            const int n = a.integer(3);
            if (kind == "轮数")
                mode = engine::frames_mode::kByTime, count = n;
            else if (kind == "帧数")
                mode = engine::frames_mode::kSingleSteps, count = n;
            else if (kind == "时间")
                mode = engine::frames_mode::kForDuration, count = n;
        }
        sprite.SetFrame(0);
        const int interval = sprite.FrameDuration(0);
        engine::ApplyParams params;
        // A first frame without a positive duration falls back on the game's own frame interval.
        // Slots 7 and 8 are filled after this call so that the setup cannot overwrite them.
        engine::InitApplyParams(&params, m_game.GameClock(),
                                interval > 0 ? interval : m_game.GetFrameInterval(), 0, engine::EventData(),
                                0);
        params[7] = mode;
        params[8] = count;
        if (mode == engine::frames_mode::kByTime && count > 0) {
            // A time limit for the passes asked for, so that a lost last frame cannot loop forever.
            const std::int64_t budget = static_cast<std::int64_t>(sprite.TotalDuration()) * count;
            // Three passes of a strip lasting 800 get a limit of 2400. The product is formed in 64
            // bits and cut to the largest 32-bit value, as a plain cast could turn a huge count
            // into a negative limit.
            params[1] = static_cast<std::int32_t>(
                std::min<std::int64_t>(budget, std::numeric_limits<std::int32_t>::max()));
        }
        if (!m_game.AddApply(e->GetId(), std::move(params), &engine::ApplyFrames, 0, 0, 0, kApplyLevel))
            return ReportParamError(caller, 10);
        return result::kNext;
    }
    // Unknown here: the call goes on to the other groups and ends as an unsupported function.
    return result::kNotHandled;
}

int ScriptEngine::DrawOnPlane(Script& caller)
{
    engine::Entity* e = nullptr;
    if (const int failed = OpenEntityCall(caller, kTextKind, e))
        return failed;
    const Args a(caller);
    // The optional parameters are the frame, then x with y, then width with height. A pair counts
    // when both halves are there, so a lone x is ignored and the position stays 0, 0.
    const int frame = a.count() >= 3 ? a.integer(2) : 0;
    const std::int64_t x = a.count() >= 5 ? a.integer(3) : 0;
    const std::int64_t y = a.count() >= 5 ? a.integer(4) : 0;
    const std::int64_t w = a.count() >= 7 ? a.integer(5) : 0;
    const std::int64_t h = a.count() >= 7 ? a.integer(6) : 0;
    if (!InCoordinateRange(x) || !InCoordinateRange(y) || !InSizeRange(w) || !InSizeRange(h))
        return ReportParamError(caller, 20);
    const engine::FrameRect rect = GetFrameRectByName(a.text(1), frame);
    if (rect.image == 0)
        return ReportParamError(caller, 10);
    engine::TextEntity(*e).DrawImageFrame(static_cast<int>(x), static_cast<int>(y), &rect,
                                          static_cast<int>(w), static_cast<int>(h), 0.0, 1.0, kKeyColour);
    return result::kNext;
}

int ScriptEngine::OperatePlane(Script& caller)
{
    engine::Entity* e = nullptr;
    if (const int failed = OpenEntityCall(caller, kTextKind, e))
        return failed;
    const Args a(caller);
    engine::TextEntity plane(*e);
    for (int i = 1; i < a.count();) {
        const std::string word = a.text(i++);
        // Takes a parameter with each call, so a branch must call it exactly once per colour or
        // the following words are read from the wrong place.
        auto colour = [&] { return static_cast<engine::ColourRef>(a.integer(i++)); };
        if (word == "宽高") {
            if (!a.has(i + 1))
                return ReportParamError(caller, 1);
            const int w = a.integer(i);
            const int h = a.integer(i + 1);
            i += 2;
            if (w < 1 || w > kMaxEntitySize || h < 1 || h > kMaxEntitySize)
                return ReportParamError(caller, 20);
            const engine::TextCanvas* canvas = plane.Canvas();
            // The budget is asked for the change in pixels, not the new total: from 200x100 to
            // 300x100 that is 30000 - 20000 = 10000, and a smaller plane gives a negative number.
            // A plane without a canvas counts as 0.
            const std::int64_t now = canvas ? static_cast<std::int64_t>(canvas->width) * canvas->height : 0;
            if (!PlanePixelsAllow(static_cast<std::int64_t>(w) * h - now))
                return ReportParamError(caller, 10);
            plane.Resize(w, h);
        } else if (word == "底色" || word == "背景色" || word == "边界色") {
            if (!a.has(i))
                return ReportParamError(caller, 1);
            if (word == "底色")
                plane.SetBackColour(colour());
            else if (word == "背景色")
                plane.SetBackgroundColour(colour());
            else
                plane.DrawBorder(colour());
        } else if (word == "文字" || word == "贴图") {
            // 文字 takes x, y and the text; 贴图 takes x, y, the image name and the frame. The
            // arguments are read relative to i, which moves on after the drawing.
            const int needed = word == "文字" ? 3 : 4;
            if (!a.has(i + needed - 1))
                return ReportParamError(caller, 1);
            const std::int64_t x = a.integer(i);
            const std::int64_t y = a.integer(i + 1);
            if (!InCoordinateRange(x) || !InCoordinateRange(y))
                return ReportParamError(caller, 20);
            if (word == "文字") {
                plane.DrawText(static_cast<int>(x), static_cast<int>(y), a.text(i + 2));
            } else {
                const engine::FrameRect rect = GetFrameRectByName(a.text(i + 2), a.integer(i + 3));
                if (rect.image == 0)
                    return ReportParamError(caller, 10);
                plane.DrawImageFrame(static_cast<int>(x), static_cast<int>(y), &rect, 0, 0, 0.0, 1.0,
                                     kKeyColour);
            }
            i += needed;
        } else {
            return ReportParamError(caller, 20);
        }
    }
    e->Update();
    return result::kNext;
}

} // namespace script
