#pragma once
// The program's folders and the names of files that come from outside.
//
// Folders: the program folder is where the executable lies and may be read-only; writable files
// go to the data folder (the program folder when writable, else $XDG_DATA_HOME/quli, else
// ~/.local/share/quli); the system folder holds the lobby's shared Kelf.ini ($QULI_SYSTEM_DIR,
// else $XDG_CONFIG_HOME/quli-system, else ~/.config/quli-system).
//
// Every folder here is a GBK path ending in '/' (FileSystem.h turns it into the file system's
// bytes). The environment's values are file-system bytes; one that no GBK path can name counts
// as unset.
//
// Names from files, the server, the lobby or scripts are GBK text in Windows form. RelativeName
// checks one: '\' (never a trail byte) becomes '/', and a name that is empty, absolute (also
// "C:..."), holds a NUL or a ".." component is refused. find_below then looks the checked name up
// under a base folder without regard to ASCII case, as the Windows file system would.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The environment values the folder rules read, GBK; empty means unset.
struct FolderEnvironment
{
    std::string home;
    std::string xdg_data_home;
    std::string xdg_config_home;
    std::string quli_system_dir;

    static FolderEnvironment from_process();
};

// The folder of the running executable (from /proc/self/exe); "./" if unknown.
std::string program_folder();
// The rules above, on given inputs.
std::string data_folder_for(const std::string& program, bool program_writable, const FolderEnvironment& env);
std::string system_folder_for(const FolderEnvironment& env);
// The same for this process; data_folder creates the folder when it is not the program folder.
std::string data_folder();
std::string system_folder();

// A relative name from outside that passed the checks; only from_outside makes one.
class RelativeName
{
public:
    static std::optional<RelativeName> from_outside(std::string_view gbk_name);

    // The name with '/' separators, GBK, without empty or "." components.
    const std::string& text() const { return m_text; }

private:
    explicit RelativeName(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

// `base` / `name`, using for each component an existing entry that matches without ASCII case
// (an exact match first). nullopt when some component does not exist.
std::optional<std::string> find_below(std::string_view base, const RelativeName& name);
// The checks and the lookup in one step.
std::optional<std::string> find_below(std::string_view base, std::string_view gbk_name);
// A whole path (absolute or relative to the current folder) looked up the same way, component by
// component; the path itself when it exists, nullopt when some component matches nothing.
std::optional<std::string> find_ignoring_case(std::string_view gbk_path);

} // namespace platform
