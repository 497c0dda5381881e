#include "platform/Paths.h"

#include "platform/Gbk.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string env_value(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// XDG folders count only when absolute.
std::optional<std::filesystem::path> absolute_or_none(const std::string& value)
{
    if (value.empty() || value.front() != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path home_or_tmp(const FolderEnvironment& env)
{
    if (auto home = absolute_or_none(env.home))
        return *home;
    return std::filesystem::temp_directory_path();
}

std::string ascii_lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The entry of `folder` named `component`: exact first, else the first match without ASCII case
// in name order, so the answer does not depend on the directory's order.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& folder,
                                                const std::string& component)
{
    std::error_code ec;
    std::filesystem::path exact = folder / component;
    if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found && !ec)
        return exact;
    std::string wanted = ascii_lower(component);
    std::vector<std::string> matches;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (ascii_lower(name) == wanted)
            matches.push_back(std::move(name));
    }
    if (matches.empty())
        return std::nullopt;
    return folder / *std::min_element(matches.begin(), matches.end());
}

} // namespace

FolderEnvironment FolderEnvironment::from_process()
{
    return { env_value("HOME"), env_value("XDG_DATA_HOME"), env_value("XDG_CONFIG_HOME"),
             env_value("QULI_SYSTEM_DIR") };
}

std::filesystem::path program_folder()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path data_folder_for(const std::filesystem::path& program, bool program_writable,
                                      const FolderEnvironment& env)
{
    if (program_writable)
        return program;
    if (auto xdg = absolute_or_none(env.xdg_data_home))
        return *xdg / "quli";
    return home_or_tmp(env) / ".local" / "share" / "quli";
}

std::filesystem::path system_folder_for(const FolderEnvironment& env)
{
    if (!env.quli_system_dir.empty())
        return env.quli_system_dir;
    if (auto xdg = absolute_or_none(env.xdg_config_home))
        return *xdg / "quli-system";
    return home_or_tmp(env) / ".config" / "quli-system";
}

std::filesystem::path data_folder()
{
    std::filesystem::path program = program_folder();
    bool writable = ::access(program.c_str(), W_OK) == 0;
    std::filesystem::path folder = data_folder_for(program, writable, FolderEnvironment::from_process());
    if (!writable) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    return folder;
}

std::filesystem::path system_folder()
{
    return system_folder_for(FolderEnvironment::from_process());
}

std::optional<RelativeName> RelativeName::from_outside(std::string_view gbk_name)
{
    if (gbk_name.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (gbk_name.size() >= 2 && is_ascii_letter(gbk_name[0]) && gbk_name[1] == ':')
        return std::nullopt; // a drive: "C:\..." or "C:name"
    std::string slashed(gbk_name);
    for (std::size_t i = 0; i < slashed.size(); ++i) {
        if (gbk::is_lead_byte(static_cast<unsigned char>(slashed[i]))) {
            ++i;
            continue;
        }
        if (slashed[i] == '\\')
            slashed[i] = '/';
    }
    if (slashed.empty() || slashed.front() == '/')
        return std::nullopt;
    std::string text;
    for (const std::string& component : gbk::split(slashed, '/')) {
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            return std::nullopt;
        if (!text.empty())
            text += '/';
        text += component;
    }
    if (text.empty())
        return std::nullopt;
    return RelativeName(std::move(text));
}

std::filesystem::path RelativeName::path() const
{
    return std::filesystem::path(gbk::to_utf8(m_text));
}

std::optional<std::filesystem::path> find_below(const std::filesystem::path& base, const RelativeName& name)
{
    std::filesystem::path current = base;
    for (const auto& component : name.path()) {
        std::optional<std::filesystem::path> next = find_entry(current, component.string());
        if (!next)
            return std::nullopt;
        current = *next;
    }
    return current;
}

std::optional<std::filesystem::path> find_below(const std::filesystem::path& base, std::string_view gbk_name)
{
    std::optional<RelativeName> name = RelativeName::from_outside(gbk_name);
    if (!name)
        return std::nullopt;
    return find_below(base, *name);
}

} // namespace platform
