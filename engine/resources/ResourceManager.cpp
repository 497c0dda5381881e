#include "engine/resources/ResourceManager.h"

#include "engine/audio/ProgramSounds.h"
#include "engine/base/AssetPath.h"
#include "engine/base/EngineLog.h"
#include "engine/base/FilePaths.h"
#include "engine/base/MainWindowPort.h"
#include "engine/base/MessageSink.h"
#include "engine/base/NameHash.h"
#include "engine/base/TextFunctions.h"
#include "engine/pictures/DecodeImage.h"
#include "engine/pictures/PpsReader.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

const std::int32_t kImageKind = HashRS(".imge");
const std::int32_t kScriptKind = HashRS(".script");
const std::int32_t kPaletteKind = HashRS(".quad");
const std::int32_t kPpsExtension = HashRS(".pps");

// Holds the manager's lock and its held count for the length of a look-up.
class HeldLock
{
public:
    HeldLock(std::recursive_mutex& lock, int& held) : m_lock(lock), m_held(held)
    {
        m_lock.lock();
        ++m_held;
    }
    ~HeldLock()
    {
        --m_held;
        m_lock.unlock();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    std::recursive_mutex& m_lock;
    int& m_held;
};

// The file name without directory and extension; '\' and '/' both separate.
std::string TitleOf(std::string_view file)
{
    return GetFileBaseName(file);
}

} // namespace

std::int32_t ResourceManager::KindKey(std::string_view kind_text)
{
    return HashRS(kind_text);
}

ResourceManager::ResourceManager() : m_base_path(GetExeDir())
{
    m_issued_ids.reserve(10);
}

ResourceManager::~ResourceManager()
{
    // An exit that started inside a look-up leaves the lock held by this thread.
    while (m_lock_held > 0) {
        --m_lock_held;
        m_lock.unlock();
    }
}

ResourceManager& ResourceManager::Instance()
{
    static ResourceManager instance;
    return instance;
}

RichTextRenderer* ResourceManager::GetRichText()
{
    if (!m_rich_text_created) {
        m_rich_text_created = true;
        m_rich_text.Create();
    }
    return &m_rich_text;
}

void ResourceManager::SetBasePath(std::string_view dir)
{
    m_base_path = gbk::cut(dir, kBasePathBytes - 1);
}

bool ResourceManager::IsSafeRelativeName(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    if (name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    // Walk the parts between separators, skipping the trail byte of every GBK character.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        const unsigned char c = end ? 0 : static_cast<unsigned char>(name[i]);
        if (!end && c >= 0x81 && c <= 0xFE) {
            ++i;
            continue;
        }
        if (end || c == '/' || c == '\\') {
            if (name.substr(start, i - start) == "..")
                return false;
            start = i + 1;
        }
    }
    return true;
}

// ---- registration ----

std::int32_t ResourceManager::Register(std::string_view file, const char* title, std::string_view kind,
                                       int load_now, int under_base)
{
    std::string path;
    if (!RegisteredPath(file, under_base, path))
        return 0;
    const std::string name = (title ? std::string(title) : TitleOf(file)) + std::string(kind);
    const std::int32_t flags = load_now != 0 ? res_flag::kLoadNow : 0;
    return RegisterHashed(name, path, flags, HashRS(kind), HashRS(GetFileExt(file)), 0, 0);
}

std::int32_t ResourceManager::RegisterIfLoadable(std::string_view file, const char* title,
                                                 std::string_view kind, int under_base)
{
    std::string path;
    if (!RegisteredPath(file, under_base, path))
        return 0;
    const std::string name = (title ? std::string(title) : TitleOf(file)) + std::string(kind);
    const std::int32_t id = RegisterHashed(name, path, 0, HashRS(kind), HashRS(GetFileExt(file)), 0, 0);
    ResEntry* entry = id != 0 ? Locate(static_cast<std::uint32_t>(id)) : nullptr;
    if (!entry)
        return 0;
    if (!LoadByKind(*entry) || !entry->loaded()) {
        Unregister(id);
        return 0;
    }
    entry->flags |= res_flag::kLoadNow;
    return id;
}

bool ResourceManager::RegisteredPath(std::string_view file, int under_base, std::string& path) const
{
    if (under_base != 1) {
        path = std::string(file);
        return true;
    }
    if (!IsSafeRelativeName(file)) {
        WriteDailyLog("资源文件名%s不合法,已拒绝", std::string(file).c_str());
        return false;
    }
    std::string lowered(file);
    AsciiLower(lowered);
    path = m_base_path + lowered;
    return true;
}

std::int32_t ResourceManager::RegisterHashed(std::string_view name, std::string_view path, std::int32_t flags,
                                             std::int32_t kind_key, std::int32_t ext_key, std::int32_t offset,
                                             std::int32_t size)
{
    return AddEntry(HashRS(name), HashJS(name), static_cast<std::int32_t>(HashBKDR31(name)), path, flags,
                    kind_key, ext_key, offset, size);
}

std::int32_t ResourceManager::AddEntry(std::int32_t rs, std::int32_t js, std::int32_t b31,
                                       std::string_view path, std::int32_t flags, std::int32_t kind_key,
                                       std::int32_t ext_key, std::int32_t offset, std::int32_t size)
{
    // The same name in the first rotation is replaced under the same id (a skin change relies on it).
    if (FindByKeys(rs, js, b31) != 0)
        Unregister(rs);
    std::int32_t id = 0;
    std::int32_t key1 = 0;
    std::int32_t key2 = 0;
    if (!IsIdUsed(rs)) {
        id = rs, key1 = js, key2 = b31;
    } else if (!IsIdUsed(js)) {
        id = js, key1 = b31, key2 = rs;
    } else if (!IsIdUsed(b31)) {
        id = b31, key1 = rs, key2 = js;
    } else {
        char line[512];
        std::snprintf(line, sizeof line, "资源名哈希冲突:%s %d %d %d", std::string(path).c_str(), rs, js,
                      b31);
        WriteLogText(line);
        FatalNotFound(line);
    }
    ResEntry entry;
    entry.id = id;
    entry.key1 = key1;
    entry.key2 = key2;
    entry.ext_key = ext_key;
    entry.kind_key = kind_key;
    entry.flags = flags;
    entry.path = std::string(path);
    entry.offset = offset;
    entry.size = size;
    if (flags & res_flag::kLoadNow) {
        if (!LoadByKind(entry))
            FatalNotFound(entry.path);
    }
    m_entries[static_cast<std::uint32_t>(id)] = std::move(entry);
    return id;
}

ResEntry* ResourceManager::Locate(std::uint32_t id)
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

const ResEntry* ResourceManager::Locate(std::uint32_t id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::int32_t ResourceManager::FindByKeys(std::int32_t id, std::int32_t key1, std::int32_t key2) const
{
    const ResEntry* entry = Locate(static_cast<std::uint32_t>(id));
    return entry && entry->key1 == key1 && entry->key2 == key2 ? id : 0;
}

ResEntry* ResourceManager::LocateName(std::string_view name)
{
    const std::int32_t rs = HashRS(name);
    const std::int32_t js = HashJS(name);
    const std::int32_t b31 = static_cast<std::int32_t>(HashBKDR31(name));
    if (FindByKeys(rs, js, b31))
        return Locate(static_cast<std::uint32_t>(rs));
    if (FindByKeys(js, b31, rs))
        return Locate(static_cast<std::uint32_t>(js));
    if (FindByKeys(b31, rs, js))
        return Locate(static_cast<std::uint32_t>(b31));
    return nullptr;
}

std::int32_t ResourceManager::FindByName(std::string_view name) const
{
    ResEntry* entry = const_cast<ResourceManager*>(this)->LocateName(name);
    return entry ? entry->id : 0;
}

int ResourceManager::IsIdUsed(std::int32_t id) const
{
    return Locate(static_cast<std::uint32_t>(id)) ? 1 : 0;
}

std::int32_t ResourceManager::IsImageRegistered(std::string_view title) const
{
    return FindByName(std::string(title) + ".imge");
}

ResEntry* ResourceManager::EnsureLoaded(ResEntry* entry)
{
    if (!entry)
        return nullptr;
    if (!(entry->flags & res_flag::kLoadNow) && !LoadByKind(*entry))
        FatalNotFound(entry->path);
    return entry;
}

ResEntry* ResourceManager::GetById(std::int32_t id)
{
    return EnsureLoaded(Locate(static_cast<std::uint32_t>(id)));
}

ResEntry* ResourceManager::FindRes(std::string_view name)
{
    HeldLock hold(m_lock, m_lock_held);
    ResEntry* entry = LocateName(name);
    if (!entry || entry->id == 0)
        return nullptr;
    return EnsureLoaded(entry);
}

ImageRes* ResourceManager::GetRes(std::int32_t id)
{
    ResEntry* entry = GetById(id);
    return entry ? entry->image.get() : nullptr;
}

ImageRes* ResourceManager::GetImageByName(std::string_view title)
{
    ResEntry* entry = FindRes(std::string(title) + ".imge");
    return entry ? entry->image.get() : nullptr;
}

const Palette* ResourceManager::FindPalette(std::string_view name) const
{
    auto it = m_palettes.find(std::string(name));
    return it == m_palettes.end() ? nullptr : &it->second;
}

std::int32_t ResourceManager::GetNamedValue(std::string_view name) const
{
    auto it = m_named_values.find(std::string(name));
    return it == m_named_values.end() ? 0 : it->second;
}

void ResourceManager::UnloadRes(std::int32_t id)
{
    if (ResEntry* entry = Locate(static_cast<std::uint32_t>(id)))
        UnloadEntry(*entry);
}

void ResourceManager::Unregister(std::int32_t id)
{
    auto it = m_entries.find(static_cast<std::uint32_t>(id));
    if (it == m_entries.end())
        return;
    UnloadEntry(it->second);
    m_entries.erase(it);
}

// ---- loading ----

int ResourceManager::LoadByKind(ResEntry& entry)
{
    if (entry.loaded())
        return 1;
    if (entry.kind_key == kImageKind)
        return LoadImage(entry);
    if (entry.kind_key == kScriptKind)
        return LoadScript(entry);
    if (entry.kind_key == kPaletteKind)
        return LoadPalette(entry);
    // Raw kinds count as loaded even when the file cannot be read (no content then).
    std::optional<std::string> bytes = ReadData(entry.path, entry.flags, entry.offset, entry.size);
    if (bytes)
        entry.bytes = std::move(bytes);
    return 1;
}

int ResourceManager::LoadImage(ResEntry& entry)
{
    entry.image = std::make_unique<ImageRes>();
    ImageRes& image = *entry.image;
    image.id = entry.id;
    image.transparent = kKeyColour;
    image.flags = image_flag::kTransparent;
    int result = 0;
    if (entry.ext_key == kPpsExtension) {
        result = LoadPpsRes(ReadData(entry.path, entry.flags, entry.offset, entry.size), image);
    } else {
        std::string ext = GetFileExt(entry.path);
        AsciiLower(ext);
        result = DecodeImageFile(ResolveAssetPath(entry.path), ext, image);
        if (!result)
            WriteDailyLog("图片%s加载失败!", entry.path.c_str());
    }
    if (!result)
        entry.image.reset();
    return result;
}

int ResourceManager::LoadPpsRes(std::optional<std::string> bytes, ImageRes& image)
{
    if (!bytes)
        return 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    int result = LoadPps(std::span<const std::uint8_t>(data, bytes->size()), image) > 0 ? 1 : 0;
    if (result && (image.flags & image_flag::kNamedPalette)) {
        std::string name(image.palette_name.data(),
                         strnlen(image.palette_name.data(), image.palette_name.size()));
        const Palette* palette = FindPalette(name);
        if (!palette) {
            WriteDailyLog("pps:结构加载错误,全局调色板%s未在内存中!", name.c_str());
            return 0;
        }
        if (palette->count < image.palette_count) {
            WriteDailyLog("pps:结构加载错误,全局调色板%s长度不匹配!", name.c_str());
            return 0;
        }
        image.shared_palette = palette->GetPalette();
    }
    return result;
}

int ResourceManager::LoadPalette(ResEntry& entry)
{
    std::optional<std::string> bytes = ReadData(entry.path, entry.flags, entry.offset, entry.size);
    if (!bytes)
        return 0;
    Palette palette;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    if (!palette.Load(std::span<const std::uint8_t>(data, bytes->size())))
        return 0;
    // An existing palette of that name stays.
    m_palettes.try_emplace(std::string(palette.Name()), palette);
    // Nothing is kept in the entry: every look-up reads the palette file again.
    return 1;
}

int ResourceManager::LoadScript(ResEntry& entry)
{
    if (!m_scripts)
        return 0;
    std::optional<std::string> text = ReadData(entry.path, entry.flags, entry.offset, entry.size);
    if (!text)
        return 0;
    ScriptValue value;
    value.AssignString(*text);
    return m_scripts->LoadScripts(value) == -1 ? 0 : 1;
}

std::optional<std::string> ResourceManager::ReadData(std::string_view path, std::int32_t, std::int32_t offset,
                                                     std::int32_t& size)
{
    std::FILE* file = platform::open_file(ResolveAssetPath(path), "rb").release();
    if (!file) {
        WriteDailyLog("文件%s 打开失败!", std::string(path).c_str());
        return std::nullopt;
    }
    std::string bytes;
    bool ok = offset >= 0 && size >= 0 && std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && offset <= length;
    if (ok && size == 0)
        size = static_cast<std::int32_t>(std::min<long>(length - offset, INT32_MAX));
    // A stored size that reaches past the end of the file reads what is there.
    const long wanted = ok ? std::min<long>(size, length - offset) : 0;
    if (ok && std::fseek(file, offset, SEEK_SET) == 0) {
        bytes.resize(static_cast<std::size_t>(wanted));
        const std::size_t got = wanted > 0 ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
        bytes.resize(got);
    } else {
        ok = false;
    }
    std::fclose(file);
    if (!ok) {
        WriteDailyLog("文件%s 打开失败!", std::string(path).c_str());
        return std::nullopt;
    }
    return bytes;
}

void ResourceManager::UnloadEntry(ResEntry& entry)
{
    if (entry.image)
        FreePps(*entry.image);
    entry.image.reset();
    entry.bytes.reset();
    entry.flags &= ~res_flag::kLoadNow;
}

void ResourceManager::FatalNotFound(std::string_view what)
{
    const std::string text(what);
    WriteDailyLog("资源载入错误:%s未找到", text.c_str());
    char box[600];
    std::snprintf(box, sizeof box, "资源:%s未能正确的载入,请重新下载游戏!", text.c_str());
    CurrentMessageSink().show_message(box, "", MessageIcon::Error);
    ReleaseAll();
    if (m_exit)
        m_exit(kFatalExitCode);
    std::exit(kFatalExitCode);
}

// ---- the sample library ----

int ResourceManager::LoadBass()
{
    AudioBackend* device = GetAudioBackend();
    if (!device || !device->open_device())
        return 0;
    m_library_flags |= bass_flag::kLoaded;
    return 1;
}

void ResourceManager::FreeBass()
{
    if (AudioBackend* device = GetAudioBackend())
        device->close_device(); // the samples go with it
    m_samples.clear();
    m_library_flags &= ~bass_flag::kLoaded;
}

SampleHandle ResourceManager::FindSample(std::string_view name) const
{
    if (!(m_library_flags & bass_flag::kLoaded))
        return 0;
    auto it = m_samples.find(name);
    return it == m_samples.end() ? 0 : it->second;
}

SampleHandle ResourceManager::CacheSample(std::string_view name, SampleHandle sample)
{
    if (sample != 0)
        m_samples.insert_or_assign(std::string(name), sample);
    return sample;
}

SampleHandle ResourceManager::LoadSampleRes(std::int32_t id, std::string_view cache_name,
                                            std::string_view type)
{
    AudioBackend* device = GetAudioBackend();
    if (!device || !IsSoundResourceType(type))
        return 0;
    const std::vector<std::uint8_t> bytes = ReadProgramSound(id);
    if (bytes.empty()) {
        WriteDailyLog("系统音效%d载入失败", id);
        return 0;
    }
    return CacheSample(cache_name, device->load_sample_memory(bytes, kSampleVoices));
}

SampleHandle ResourceManager::LoadSample(std::string_view name)
{
    AudioBackend* device = GetAudioBackend();
    if (!device)
        return 0;
    const std::string ext = GetFileExt(name);
    const bool sound_file = ext == ".wav" || ext == ".mp3" || ext == ".ogg";
    if (sound_file || ext == ".sound") {
        const std::string file = ResolveAssetPath(name);
        if (SampleHandle sample = device->load_sample_file(file, kSampleVoices))
            return CacheSample(name, sample);
        if (sound_file) {
            WriteDailyLog("音效%s载入失败", std::string(name).c_str());
            return 0;
        }
    } else if (!ext.empty()) {
        return 0;
    }
    return LoadPackedSample(*device, name);
}

SampleHandle ResourceManager::LoadPackedSample(AudioBackend& device, std::string_view name)
{
    ResEntry* entry = FindRes(GetFileBaseName(name) + ".sound");
    if (!entry || !entry->bytes || entry->bytes->empty()) {
        WriteDailyLog("音效%s载入失败", std::string(name).c_str());
        return 0;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(entry->bytes->data());
    const SampleHandle sample =
        device.load_sample_memory(std::span(data, entry->bytes->size()), kSampleVoices);
    UnloadRes(entry->id); // the device keeps its own copy
    if (!sample)
        WriteDailyLog("音效%s载入失败", std::string(name).c_str());
    return CacheSample(name, sample);
}

// ---- memory and ids ----

void ResourceManager::MemRes::Release()
{
    if (block) {
        if (free_function)
            free_function(block);
        else
            ::operator delete(block);
    }
    size = 0;
}

void* ResourceManager::NewMemRes(std::size_t size, MemFreeFunction free_function)
{
    m_memory.push_front(MemRes {});
    void* block = size <= kMaxMemResBytes ? ::operator new(size, std::nothrow) : nullptr;
    if (!block) {
        // The empty record stays in the list.
        WriteDailyLog("ResourceManager::NewMemRes,内存申请失败");
        CurrentMessageSink().show_message("系统内存不足!请重新启动您的电脑。", "", MessageIcon::Error);
        PostQuitToMainWindow();
        return nullptr;
    }
    m_memory.front() = MemRes { block, size, free_function };
    return block;
}

std::int64_t ResourceManager::FreeMemRes(void* block)
{
    if (!block)
        return 0;
    for (auto it = m_memory.begin(); it != m_memory.end(); ++it) {
        if (it->block != block)
            continue;
        MemRes tracked = *it;
        m_memory.erase(it);
        const auto size = static_cast<std::int64_t>(tracked.size);
        tracked.Release();
        return size;
    }
    ::operator delete(block);
    return 0;
}

void ResourceManager::FreeAllMem()
{
    while (!m_memory.empty()) {
        MemRes tracked = m_memory.front();
        m_memory.pop_front();
        tracked.Release();
    }
}

std::int64_t ResourceManager::GetMemTotal() const
{
    std::int64_t total = 0;
    for (const MemRes& block : m_memory)
        total += static_cast<std::int64_t>(block.size);
    return total;
}

std::uint32_t ResourceManager::NewId()
{
    std::uint32_t id = m_issued_ids.empty() ? kFirstId : m_issued_ids.back() + 1;
    if (id == 0) // the counter wrapped: 0 means "no id"
        id = 1;
    m_issued_ids.push_back(id);
    return id;
}

// ---- life ----

void ResourceManager::ReleaseAll()
{
    m_references = 0;
    m_issued_ids.clear();
    for (auto& [id, entry] : m_entries)
        UnloadEntry(entry);
    if (m_library_flags & bass_flag::kLoaded)
        FreeBass();
    m_entries.clear();
    m_palettes.clear();
    m_named_values.clear();
    FreeAllMem();
}

void ResourceManager::Release()
{
    if (m_references > 1) {
        --m_references;
        return;
    }
    ReleaseAll();
}

} // namespace engine
