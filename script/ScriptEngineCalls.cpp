// Calls of the script language: the resolution order (built-ins, the game's functions, compiled
// scripts), serial and parallel script calls, the call errors and the built-in functions that do
// not work on entities.

#include "engine/base/AssetPath.h"
#include "engine/base/EngineClock.h"
#include "engine/base/EngineLog.h"
#include "engine/base/FilePaths.h"
#include "engine/core/GameCore.h"
#include "engine/entities/DisplayList.h"
#include "engine/entities/Entity.h"
#include "engine/entities/EntityKinds.h"
#include "engine/entities/TextEntity.h"
#include "engine/pixels/Colour.h"
#include "engine/resources/ResourceManager.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "script/MessageText.h"
#include "script/ResultCodes.h"
#include "script/ScriptEngine.h"
#include "script/TextReaders.h"

#include <algorithm>

namespace script {

namespace {

using engine::kKeyColour;
// Resolves a script's pending call by name and carries it out. CallFunction tries the built-in
// tables, then the game hook, then the compiled scripts, and goes on to the next only when the
// answer is "not handled". Built-ins read their arguments from the caller's parameter list, and
// those with a result put it back in the same list. Bad calls go through ReportParamError, whose
// error code makes Run destroy the caller. Pictures and planes are created off screen, put on a
// display layer and answered by id.
constexpr int kDefaultDisplayLayer = 4;
constexpr int kFirstItemLayer = 1;
constexpr int kLastItemLayer = 4;
// The largest side of a plane a script may make.
constexpr int kMaxPlaneSide = 4096;
// Where new pictures and planes wait until a script moves them.
constexpr int kOffScreen = -100000;
// The longest name a script may give for a file below a folder.
constexpr std::size_t kMaxFileName = 259;

// Built-ins call this before reading arguments, because IntArg indexes the list without a check of
// its own.
bool ParamCountAtLeast(const Script& s, int n)
{
    return s.ParamCount() >= n;
}

int IntArg(const Script& s, int index)
{
    return s.Params()[static_cast<std::size_t>(index)].ToInt();
}

// A file name from a script: relative, without "..", not too long.
bool IsSafeScriptFileName(std::string_view name)
{
    return name.size() <= kMaxFileName && engine::ResourceManager::IsSafeRelativeName(name);
}

bool IsRegularFile(const std::string& gbk_path)
{
    return platform::is_file(engine::ResolveAssetPath(gbk_path));
}

} // namespace

void ScriptEngine::ReturnValue(Script& caller, const ScriptValue& value)
{
    // The list is emptied before the push, so `value` must not refer to one of the caller's own
    // parameters.
    caller.ClearParams();
    caller.PushParam(value);
}

int ScriptEngine::ReportParamError(Script& caller, int code)
{
    const char* format = "";
    switch (code) {
    case 1:
        format = "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用函数<rgb=0,255,0>%s<rgb=255,255,255>"
                 "参数不足!";
        break;
    case 10:
        format =
            "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用函数<rgb=0,255,0>%s<rgb=255,255,255>失败!";
        break;
    case 20:
        format = "<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用函数<rgb=0,255,0>%s<rgb=255,255,"
                 "255>失败,参数不合法!";
        break;
    case 30:
        format = "<color=255>调用脚本<rgb=0,0,255;>%s<rgb=255,255,255>失败,串行调用被打断!";
        break;
    default:
        break;
    }
    ReportError(TextValue(FillMessage(format, { caller.Name().text(), caller.CallNameText() })));
    // The fixed answer lets a built-in report and fail in one return statement.
    return result::kError;
}

int ScriptEngine::GameFunction(Script& caller)
{
    // Without a hook the name counts as unknown, so the search goes on to the compiled scripts.
    if (!m_hook)
        return result::kNotHandled;
    const int r = m_hook->GameFunction(caller.CallName(), caller.Params());
    // The hook answers done, failed or not handled; anything else counts as done.
    if (r == result::kError || r == result::kNotHandled)
        return r;
    // As a result, a game function cannot suspend or stop the calling script.
    return result::kNext;
}

int ScriptEngine::CallFunction(Script& caller)
{
    // The order decides who wins a shared name: a built-in hides a game function, and both hide a
    // compiled script.
    int r = CallBuiltin(caller);
    if (r != result::kNotHandled)
        return r;
    r = GameFunction(caller);
    if (r != result::kNotHandled)
        return r;
    const Script* compiled = FindScript(caller.CallNameText());
    if (!compiled) {
        ReportError(TextValue(
            FillMessage("<color=255>脚本<rgb=0,0,255;>%s<rgb=255,255,255>调用了一个不支持的函数<rgb="
                        "0,255,0>%s",
                        { caller.Name().text(), caller.CallNameText() })));
        return result::kError;
    }
    const bool parallel = caller.ParallelCount() > 0;
    // Run's depth counter misses chains built across waits, since each wake starts again from a
    // shallow depth, so the parents are counted here. A caller that is 64th in its chain may not
    // start a 65th. Parallel callees have no parent and skip the test.
    if (!parallel && ChainLength(caller) >= kMaxCallDepth) {
        ReportError(TextValue(FillMessage("脚本%s调用层次过深,已中止!", { caller.Name().text() })));
        return result::kError;
    }
    Script* callee = NewInstance(*compiled);
    if (!callee) {
        ReportError(TextValue(FillMessage("脚本%s无法调用%s,运行的脚本已达上限!",
                                          { caller.Name().text(), caller.CallNameText() })));
        return result::kError;
    }
    callee->ClearParams();
    // Arguments travel as one joined text. The caller's list is emptied only after it has been
    // read, which leaves it clear for the callee's results.
    callee->SplitParams(caller.JoinParams().text());
    caller.ClearParams();
    if (parallel) {
        // The callee starts from the engine's next pass of timed effects, without a parent.
        caller.UseParallel();
        // OnEvent runs an instance for this event only in the Queued state. The caller goes on at
        // once and gets no results from the callee.
        callee->SetState(InstanceState::Queued);
        Schedule(kParallelStartEvent, callee->Id(), 0);
        return result::kNext;
    }
    // The parent must be known before the run, since Finished uses it to hand over the results
    // even when the callee ends at once.
    callee->SetParentId(caller.Id());
    // Copied now because the callee may be destroyed during Run, while the id is still needed if
    // it suspends.
    const std::int32_t callee_id = callee->Id();
    const int h = Run(*callee); // `callee` may be gone from here on
    // The callee's failure has not touched the caller, which was not yet marked as waiting; this
    // answer makes the caller's own Run fail it.
    if (h == result::kError)
        return result::kError;
    if (h == result::kSuspended) {
        // From here on the caller is resumed or failed by the end of this callee, which Finished
        // and Failed recognise by the id and the state together.
        caller.SetWaitedId(callee_id);
        caller.SetResultCode(result::kSuspended);
        caller.SetState(InstanceState::WaitingCall);
        return result::kSuspended;
    }
    // If the callee has ended, its results are already in the caller's parameter list.
    return result::kNext;
}

int ScriptEngine::CallBuiltin(Script& caller)
{
    // System functions need no group flag. A later group is asked only if it is enabled and the
    // earlier ones did not know the name.
    int r = CallSystemFunction(caller);
    if (r == result::kNotHandled && (m_groups & builtin_group::kCreate))
        r = CallCreateFunction(caller);
    if (r == result::kNotHandled && (m_groups & builtin_group::kEntity))
        r = CallEntityFunction(caller);
    if (r == result::kNotHandled && (m_groups & builtin_group::kResource))
        r = CallResourceFunction(caller);
    return r;
}

// ---- system functions ----

int ScriptEngine::CallFromTable(std::span<const BuiltinName> table, Script& caller)
{
    const std::string_view name = caller.CallNameText();
    // Names must match exactly, including case. An entry's own answer is passed on unchanged, so
    // suspending or failing works through the table.
    for (const BuiltinName& entry : table)
        if (entry.name == name)
            return (this->*entry.run)(caller);
    return result::kNotHandled;
}

int ScriptEngine::CallSystemFunction(Script& caller)
{
    static const BuiltinName kSystem[] = {
        { "等待", &ScriptEngine::WaitFunction },
        { "WAIT", &ScriptEngine::WaitFunction },
        { "红黄绿", &ScriptEngine::ColourFunction },
        { "颜色", &ScriptEngine::ColourFunction },
        { "RGB", &ScriptEngine::ColourFunction },
        { "触发脚本", &ScriptEngine::RunScriptFunction },
        { "RUNSCRIPT", &ScriptEngine::RunScriptFunction },
        { "获取当前屏幕大小", &ScriptEngine::ScreenSizeFunction },
        { "时间戳", &ScriptEngine::TimeStampFunction },
        { "播放音效", &ScriptEngine::PlaySoundFunction },
    };
    return CallFromTable(kSystem, caller);
}

int ScriptEngine::ScreenSizeFunction(Script& caller)
{
    // Leaves two values, the width first and then the height; arguments given by the script are
    // dropped.
    const engine::ViewRecord view = m_game.GetDisplayList().GetView();
    caller.ClearParams();
    caller.PushParam(ScriptValue(static_cast<int>(view.screen_width), std::uint8_t { 0 }));
    caller.PushParam(ScriptValue(static_cast<int>(view.screen_height), std::uint8_t { 0 }));
    return result::kNext;
}

int ScriptEngine::WaitFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    // The instance is named by id in the event, and its state must be WaitingTime for OnEvent to
    // accept it. A wait of 0 or less still suspends the script until the event arrives.
    Schedule(kWaitDoneEvent, caller.Id(), IntArg(caller, 0));
    caller.SetState(InstanceState::WaitingTime);
    return result::kSuspended;
}

int ScriptEngine::ColourFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 3))
        return ReportParamError(caller, 1);
    // Only the low eight bits count, so 256 becomes 0 and -1 becomes 255.
    const unsigned red = static_cast<unsigned>(IntArg(caller, 0)) & 0xffu;
    const unsigned green = static_cast<unsigned>(IntArg(caller, 1)) & 0xffu;
    const unsigned blue = static_cast<unsigned>(IntArg(caller, 2)) & 0xffu;
    // Red is in the lowest byte: 255, 128, 0 gives 255 + 128 * 256 = 33023.
    ReturnValue(caller, ScriptValue(red + green * 256u + blue * 65536u, std::uint8_t { 0 }));
    return result::kNext;
}

int ScriptEngine::RunScriptFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    const ScriptValue name = caller.GetParam(0);
    std::string args;
    // Joins the arguments after the name with commas, the form StartScript splits again: name, 1,
    // 2 gives "1,2".
    for (int i = 1; i < caller.ParamCount(); ++i) {
        if (i > 1)
            args += ',';
        args += caller.Params()[static_cast<std::size_t>(i)].text();
    }
    // The new script runs inside this call until it ends or first waits, and shares the caller's
    // budget and nesting depth. It has no link to the caller, which goes on even if the start
    // fails.
    StartScript(name, TextValue(args));
    return result::kNext;
}

// Writes a line such as "1234:text" to the log. The tick count is narrowed to 32 signed bits, so a
// count above 2147483647 shows as negative.
int ScriptEngine::TimeStampFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    // The text is written as it stands; the log cuts the line to its buffer.
    std::string line = std::to_string(static_cast<std::int32_t>(engine::GetLastTickMs()));
    line += ':';
    line += caller.Params()[0].text();
    engine::WriteLogText(line);
    return result::kNext;
}

int ScriptEngine::PlaySoundFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    const std::string& name = caller.Params()[0].text();
    // The name comes from script text, so it is checked before it is joined to a folder.
    if (!IsSafeScriptFileName(name))
        return ReportParamError(caller, 20);
    m_game.GetAudio().PlaySoundInDir(name);
    return result::kNext;
}

// ---- resource functions ----

int ScriptEngine::CallResourceFunction(Script& caller)
{
    static const BuiltinName kResource[] = {
        { "设置资源目录", &ScriptEngine::SetResourceDirFunction },
        { "动态加载", &ScriptEngine::PreloadFunction },
    };
    return CallFromTable(kResource, caller);
}

int ScriptEngine::SetResourceDirFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    const std::string& dir = caller.Params()[0].text();
    // An empty argument leaves the program's own folder as the base. Otherwise the name is
    // appended with a closing slash, so file names can be joined on directly.
    std::string base = engine::GetExeDir();
    if (!dir.empty()) {
        if (!IsSafeScriptFileName(dir))
            return ReportParamError(caller, 20);
        base += dir;
        base += '/';
    }
    // The path must be shorter than kBasePathBytes; it is refused here, before the shared resource
    // manager is changed.
    if (base.size() >= engine::ResourceManager::kBasePathBytes)
        return ReportParamError(caller, 20);
    engine::ResourceManager::Instance().SetBasePath(base);
    return result::kNext;
}

int ScriptEngine::PreloadFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    engine::ResourceManager& resources = engine::ResourceManager::Instance();
    // Files are taken in order and the first bad one ends the call; pictures registered before it
    // stay registered.
    for (const ScriptValue& param : caller.Params()) {
        const std::string& file = param.text();
        if (!IsSafeScriptFileName(file))
            return ReportParamError(caller, 20);
        // Pictures are known by base name alone, so a file whose base name is already registered
        // is skipped even if it lies in another folder.
        const std::string title = engine::GetFileBaseName(file);
        if (resources.IsImageRegistered(title))
            continue;
        // A picture that is missing or does not decode fails the call; it never reaches the fatal
        // path of a missing resource. It is read and decoded once, into its entry.
        if (!IsRegularFile(resources.GetBasePath() + gbk::to_lower(file)) ||
            !resources.RegisterIfLoadable(file, title.c_str(), ".imge", 1)) {
            engine::WriteDailyLog("脚本动态加载:图片%s不存在或无法解码", file.c_str());
            return ReportParamError(caller, 10);
        }
    }
    return result::kNext;
}

// ---- create functions ----

engine::FrameRect ScriptEngine::GetFrameRectByName(std::string_view name, int frame) const
{
    engine::FrameRect rect;
    engine::ImageRes* image = engine::ResourceManager::Instance().GetImageByName(name);
    // The default rectangle, with image 0, tells the caller that there is no such picture.
    if (!image)
        return rect;
    // At least 1, so the remainder below never divides by zero.
    const int count = image->frame_count > 0 ? image->frame_count : 1;
    // Wraps any frame number into range, negative ones too: with 4 frames, 5 gives 1, and -1 gives
    // (-1 + 4) % 4 = 3.
    const int index = ((frame % count) + count) % count;
    rect.image = image->id;
    // Frames lie below one another in the image, so the frame number times the height is the top
    // edge.
    rect.y = index * image->height;
    rect.width = image->width;
    rect.height = image->height;
    return rect;
}

int ScriptEngine::CallCreateFunction(Script& caller)
{
    static const BuiltinName kCreate[] = {
        { "创建平面", &ScriptEngine::CreatePlaneFunction },
        { "创建图片", &ScriptEngine::CreatePictureFunction },
    };
    return CallFromTable(kCreate, caller);
}

int ScriptEngine::CreatePictureFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 1))
        return ReportParamError(caller, 1);
    // The frame and the layer are optional: a call with the name alone shows frame 0 on layer 4.
    const int frame = caller.ParamCount() >= 2 ? IntArg(caller, 1) : 0;
    const int layer = caller.ParamCount() >= 3 ? IntArg(caller, 2) : kDefaultDisplayLayer;
    if (layer < kFirstItemLayer || layer > kLastItemLayer)
        return ReportParamError(caller, 20);
    const engine::FrameRect rect = GetFrameRectByName(caller.Params()[0].text(), frame);
    // Tested before the entity is made, so an unknown picture leaves nothing to clean up.
    if (rect.image == 0)
        return ReportParamError(caller, 10);
    engine::Entity* sprite = m_game.CreateEntity(static_cast<int>(engine::EntityKind::Sprite), "", kOffScreen,
                                                 kOffScreen, rect.width, rect.height, 0.0, 1, 0, 1.0);
    if (!sprite)
        return ReportParamError(caller, 10);
    engine::SpriteEntity picture(*sprite);
    picture.SetImageArgs(rect.image, rect.x, rect.y, rect.width, rect.height, 0, kKeyColour);
    // The sprite counts its frames from the one it shows, so that 切帧 goes on from there.
    picture.SetFrame(rect.y / std::max(rect.height, 1));
    return AttachNew(caller, *sprite, layer);
}

int ScriptEngine::CreatePlaneFunction(Script& caller)
{
    if (!ParamCountAtLeast(caller, 2))
        return ReportParamError(caller, 1);
    const int width = IntArg(caller, 0);
    const int height = IntArg(caller, 1);
    const auto fill =
        caller.ParamCount() >= 3 ? static_cast<engine::ColourRef>(IntArg(caller, 2)) : kKeyColour;
    const int layer = caller.ParamCount() >= 4 ? IntArg(caller, 3) : kDefaultDisplayLayer;
    // The sides are limited before they are multiplied, and a bad layer is refused before anything
    // is created.
    if (width < 1 || width > kMaxPlaneSide || height < 1 || height > kMaxPlaneSide ||
        layer < kFirstItemLayer || layer > kLastItemLayer)
        return ReportParamError(caller, 20);
    // The largest plane has 4096 * 4096 = 16777216 pixels, so two of them just fill
    // kMaxPlanePixels and a third is refused.
    if (!PlanePixelsAllow(static_cast<std::int64_t>(width) * height))
        return ReportParamError(caller, 10);
    engine::Entity* plane = m_game.CreateEntity(static_cast<int>(engine::EntityKind::Text), "", kOffScreen,
                                                kOffScreen, width, height, 0.0, 1, 0, 1.0);
    if (!plane)
        return ReportParamError(caller, 10);
    engine::TextEntity text(*plane);
    text.CreateCanvas(width, height, 0, fill);
    if (!text.Canvas()) {
        // The entity exists by now but is on no layer and its id has not reached the script, so it
        // is deleted here.
        m_game.DeleteEntity(plane->GetId());
        return ReportParamError(caller, 10);
    }
    // Recorded before the layer is attached. If attaching fails, the entity is deleted and the
    // next PlanePixelsAllow drops its id.
    m_planes.push_back(plane->GetId());
    return AttachNew(caller, *plane, layer);
}

bool ScriptEngine::PlanePixelsAllow(std::int64_t extra)
{
    std::int64_t total = extra;
    // One pass both forgets planes that no longer exist and adds up the rest. Sizes are read from
    // the live canvases, so deleted planes give their pixels back without any notice to this list.
    std::erase_if(m_planes, [&](std::int32_t id) {
        engine::Entity* e = m_game.FindEntity(id);
        const engine::TextCanvas* canvas =
            e && e->GetKind() == engine::EntityKind::Text ? engine::TextEntity(*e).Canvas() : nullptr;
        if (!canvas)
            return true; // gone
        total += static_cast<std::int64_t>(canvas->width) * canvas->height;
        return false;
    });
    return total <= kMaxPlanePixels;
}

// Puts a new entity on its display layer and answers its id.
int ScriptEngine::AttachNew(Script& caller, engine::Entity& entity, int layer)
{
    // Without a layer the call fails and the script never learns the id, so the entity is deleted
    // instead of staying behind off screen.
    if (!entity.AttachToLayer(&m_game.GetDisplayList(), layer)) {
        m_game.DeleteEntity(entity.GetId());
        return ReportParamError(caller, 10);
    }
    // The id replaces the arguments as the call's one result; scripts pass it to the entity
    // functions to name this entity.
    ReturnValue(caller, ScriptValue(static_cast<unsigned>(entity.GetId()), std::uint8_t { 0 }));
    return result::kNext;
}

} // namespace script
