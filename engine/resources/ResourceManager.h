#pragma once
// The process-wide store of the engine's resources. A resource is registered under a name (the
// file's title plus a kind such as ".imge") and identified by one of three hashes of that name;
// its content is loaded on first use by the loader of its kind: pictures become an ImageRes,
// stored palettes go to the palette table, script texts go to the script engine, anything else
// is kept as raw bytes. A registered resource that cannot be loaded ends the program with a
// message. The manager also hands out unique ids (from 19840323) and keeps tracked memory blocks.
//
// User-interface thread; the look-up by name holds the manager's lock.

#include "engine/audio/AudioBackend.h"
#include "engine/base/ScriptValue.h"
#include "engine/pictures/Palette.h"
#include "engine/pixels/ImageRes.h"
#include "engine/resources/ScriptTextTarget.h"
#include "engine/text/RichTextRenderer.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The library flags: the sample library is open (and, on a library with the older sample
// interface, bit 2; the sound device here has one interface only).
namespace bass_flag {
inline constexpr int kLoaded = 1;
inline constexpr int kOldInterface = 2;
} // namespace bass_flag

// Flags of an entry.
namespace res_flag {
inline constexpr std::int32_t kLoadNow = 0x10; // load at registration; loaded
}

struct ResEntry
{
    std::int32_t id { 0 };
    std::int32_t key1 { 0 };
    std::int32_t key2 { 0 };
    std::int32_t ext_key { 0 };
    std::int32_t kind_key { 0 };
    std::int32_t flags { 0 };
    std::string path; // GBK, as registered
    std::int32_t offset { 0 };
    std::int32_t size { 0 }; // 0 = the whole file; the first read stores the length
    // The loaded content: a picture, or the raw bytes of other kinds.
    std::unique_ptr<ImageRes> image;
    std::optional<std::string> bytes;

    bool loaded() const { return image != nullptr || bytes.has_value(); }
};

class ResourceManager
{
public:
    static constexpr std::uint32_t kFirstId = 19840323;
    static constexpr std::size_t kBasePathBytes = 260;
    static constexpr int kFatalExitCode = 1;

    ResourceManager();
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The process-wide instance, built on the first call.
    static ResourceManager& Instance();

    void AddRef() { ++m_references; }
    void Release();
    int References() const { return m_references; }
    // Where ".script" texts go; nullptr: nowhere (their look-up fails). The engine object sets it.
    void SetTextObject(ScriptTextTarget* target) { m_scripts = target; }
    ScriptTextTarget* GetTextObject() const { return m_scripts; }
    void SetBasePath(std::string_view dir);
    const std::string& GetBasePath() const { return m_base_path; }
    int GetFlags() const { return m_library_flags; }
    // The shared text renderer, given to text entities; made on first use with the font system
    // the program installed.
    RichTextRenderer* GetRichText();

    // Registration and look-up. Register returns the id, 0 when the file name is refused.
    std::int32_t Register(std::string_view file, const char* title, std::string_view kind, int load_now,
                          int under_base);
    // Register with load_now for callers that go on when the file cannot be loaded (a script):
    // the file is read and decoded once, and when that fails nothing stays registered and 0 comes
    // back where Register would end the program.
    std::int32_t RegisterIfLoadable(std::string_view file, const char* title, std::string_view kind,
                                    int under_base);
    std::int32_t RegisterHashed(std::string_view name, std::string_view path, std::int32_t flags,
                                std::int32_t kind_key, std::int32_t ext_key, std::int32_t offset,
                                std::int32_t size);
    std::int32_t AddEntry(std::int32_t rs, std::int32_t js, std::int32_t b31, std::string_view path,
                          std::int32_t flags, std::int32_t kind_key, std::int32_t ext_key,
                          std::int32_t offset, std::int32_t size);
    std::int32_t FindByKeys(std::int32_t id, std::int32_t key1, std::int32_t key2) const;
    std::int32_t FindByName(std::string_view name) const;
    int IsIdUsed(std::int32_t id) const;
    std::int32_t IsImageRegistered(std::string_view title) const;
    ResEntry* GetById(std::int32_t id);
    ResEntry* FindRes(std::string_view name);
    // The picture of an entry (loaded on first use), null when the id is not registered or the
    // entry is not a picture.
    ImageRes* GetRes(std::int32_t id);
    ImageRes* GetImageByName(std::string_view title);
    const Palette* FindPalette(std::string_view name) const;
    std::int32_t GetNamedValue(std::string_view name) const;
    void UnloadRes(std::int32_t id);
    void Unregister(std::int32_t id);
    std::size_t GetResCount() const { return m_entries.size(); }
    std::size_t GetPaletteCount() const { return m_palettes.size(); }
    std::int64_t GetMemTotal() const;

    // Loading.
    int LoadByKind(ResEntry& entry);
    int LoadImage(ResEntry& entry);
    int LoadPalette(ResEntry& entry);
    int LoadScript(ResEntry& entry);
    std::optional<std::string> ReadData(std::string_view path, std::int32_t flags, std::int32_t offset,
                                        std::int32_t& size);
    int LoadPpsRes(std::optional<std::string> bytes, ImageRes& image);
    void UnloadEntry(ResEntry& entry);
    // Logs, shows the missing-resource box, releases everything and ends the process.
    [[noreturn]] void FatalNotFound(std::string_view what);

    // The sample library: the sound device's sample bank, opened for the audio player. Samples
    // are cached by the name they were asked for until the library is freed; each plays on at
    // most kSampleVoices voices, the one that has run longest taken over when all are busy.
    static constexpr int kSampleVoices = 3;
    // Returns nonzero once the device's sample bank is open.
    int LoadBass();
    void FreeBass();
    SampleHandle FindSample(std::string_view name) const;
    // A program sound by resource id and type; cached under `cache_name`.
    SampleHandle LoadSampleRes(std::int32_t id, std::string_view cache_name, std::string_view type);
    // A sample by file name: exactly ".wav", ".mp3" or ".ogg" from the file; ".sound" from the
    // file, else the packed resource of base name + ".sound", as a name without extension is.
    SampleHandle LoadSample(std::string_view name);
    std::size_t GetSoundCount() const { return m_samples.size(); }

    // Tracked memory. A block larger than a tracked size can count (2^31 − 1 bytes) is memory the
    // program cannot have. When memory runs out the log gets a line, the player a box, and the
    // main window's loop the quit (the program ends); the result is null.
    using MemFreeFunction = void (*)(void* block);
    static constexpr std::size_t kMaxMemResBytes = INT32_MAX;
    void* NewMemRes(std::size_t size, MemFreeFunction free_function);
    std::int64_t FreeMemRes(void* block);
    void FreeAllMem();
    std::uint32_t NewId();

    // Whether a name from a script or a file may be used below the base folder: no "..", no
    // absolute path, no drive, no NUL.
    static bool IsSafeRelativeName(std::string_view name);

    // How the process ends on a fatal resource error. Tests replace it (the hook must not return;
    // it may throw).
    void SetExitFunction(std::function<void(int)> exit_function) { m_exit = std::move(exit_function); }

    static std::int32_t KindKey(std::string_view kind_text);

private:
    // A tracked memory block.
    struct MemRes
    {
        void* block { nullptr };
        std::size_t size { 0 };
        MemFreeFunction free_function { nullptr };

        // When the block is set: frees it through its free function, or with plain delete when
        // there is none; the size becomes 0.
        void Release();
    };

    // The path a registration stores: below the base path (lower case, a safe relative name only)
    // or as given; false when the name is refused.
    bool RegisteredPath(std::string_view file, int under_base, std::string& path) const;
    ResEntry* Locate(std::uint32_t id);
    const ResEntry* Locate(std::uint32_t id) const;
    ResEntry* LocateName(std::string_view name);
    ResEntry* EnsureLoaded(ResEntry* entry);
    SampleHandle CacheSample(std::string_view name, SampleHandle sample);
    SampleHandle LoadPackedSample(AudioBackend& device, std::string_view name);
    void ReleaseAll();

    std::map<std::uint32_t, ResEntry> m_entries;
    std::list<MemRes> m_memory;
    std::map<std::string, Palette> m_palettes;
    std::map<std::string, std::int32_t> m_named_values;
    std::map<std::string, SampleHandle, std::less<>> m_samples;
    std::vector<std::uint32_t> m_issued_ids;
    RichTextRenderer m_rich_text;
    bool m_rich_text_created { false };
    std::string m_base_path;
    ScriptTextTarget* m_scripts { nullptr };
    int m_references { 0 };
    int m_library_flags { 0 };
    std::recursive_mutex m_lock;
    int m_lock_held { 0 };
    std::function<void(int)> m_exit;
};

} // namespace engine
