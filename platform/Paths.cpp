/*
 * Picks the program's data and system folders from the environment, and resolves names written in
 * Windows form to entries that exist on disk. Outside names pass through
 * RelativeName::from_outside before find_below walks them component by component;
 * find_ignoring_case walks whole paths the same way but without that check, so it accepts absolute
 * paths and "..".
 */
#include "platform/Paths.h"

#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <cstdlib>

namespace platform {
namespace {

// An environment value as a GBK path; empty when unset or when no GBK path can name it.
std::string env_value(const char* name)
{
    const char* v = std::getenv(name);
    return v ? gbk_name(v).value_or(std::string()) : std::string();
}

// XDG folders count only when absolute.
std::optional<std::string> absolute_or_none(const std::string& value)
{
    if (value.empty() || value.front() != '/')
        return std::nullopt;
    return with_trailing_slash(value);
}

std::string home_or_tmp(const FolderEnvironment& env)
{
    // A relative HOME is passed over like an empty one.
    if (auto home = absolute_or_none(env.home))
        return *home;
    return "/tmp/";
}

std::string ascii_lower(std::string_view s)
{
    return gbk::to_lower(s);
}

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The entry of `folder` named `component`: exact first, else the first match without ASCII case
// in name order, so the answer does not depend on the directory's order.
std::optional<std::string> find_entry(const std::string& folder, const std::string& component)
{
    const std::string exact = join_path(folder, component);
    if (name_taken(exact))
        return exact;
    const std::string wanted = ascii_lower(component);
    // An empty folder means the current one: it is listed as ".", but the match is still joined to
    // the empty string.
    for (const FolderEntry& entry : list_folder(folder.empty() ? std::string(".") : folder))
        if (ascii_lower(entry.name) == wanted)
            return join_path(folder, entry.name);
    return std::nullopt;
}

} // namespace

FolderEnvironment FolderEnvironment::from_process()
{
    // The values are positional and all strings, so a wrong order would still compile; keep it
    // equal to the field order in FolderEnvironment.
    return { env_value("HOME"), env_value("XDG_DATA_HOME"), env_value("XDG_CONFIG_HOME"),
             env_value("QULI_SYSTEM_DIR") };
}

std::string program_folder()
{
    const std::string exe = own_executable();
    const std::string folder = parent_folder(exe);
    return folder.empty() ? std::string("./") : folder;
}

std::string data_folder_for(const std::string& program, bool program_writable, const FolderEnvironment& env)
{
    if (program_writable)
        return with_trailing_slash(program);
    // With XDG_DATA_HOME "/srv/d" this gives "/srv/d/quli/"; without it, HOME "/home/u" gives
    // "/home/u/.local/share/quli/".
    if (auto xdg = absolute_or_none(env.xdg_data_home))
        return *xdg + "quli/";
    return home_or_tmp(env) + ".local/share/quli/";
}

std::string system_folder_for(const FolderEnvironment& env)
{
    // Unlike the XDG values, this one is not required to be absolute.
    if (!env.quli_system_dir.empty())
        return with_trailing_slash(env.quli_system_dir);
    if (auto xdg = absolute_or_none(env.xdg_config_home))
        return *xdg + "quli-system/";
    return home_or_tmp(env) + ".config/quli-system/";
}

std::string data_folder()
{
    const std::string program = program_folder();
    // Asked once, so that the choice of folder and the decision to create it rest on the same
    // answer.
    const bool writable = may_write(program);
    const std::string folder = data_folder_for(program, writable, FolderEnvironment::from_process());
    if (!writable)
        create_folders(folder);
    return folder;
}

std::string system_folder()
{
    return system_folder_for(FolderEnvironment::from_process());
}

std::optional<RelativeName> RelativeName::from_outside(std::string_view gbk_name)
{
    if (gbk_name.find('\0') != std::string_view::npos)
        return std::nullopt;
    // Needs its own test, since "C:name" has no leading slash for the check below to catch.
    if (gbk_name.size() >= 2 && is_ascii_letter(gbk_name[0]) && gbk_name[1] == ':')
        return std::nullopt; // a drive: "C:\..." or "C:name"
    const std::string slashed = forward_slashes(gbk_name);
    // Tested after the conversion, so a leading '\' or "\\server" is refused as absolute too.
    if (slashed.empty() || slashed.front() == '/')
        return std::nullopt;
    std::string text;
    // Rebuilds the name from its useful components: "a\.\\B\c.txt" becomes "a/.//B/c.txt" and ends
    // as "a/B/c.txt".
    for (const std::string& component : gbk::split(slashed, '/')) {
        if (component.empty() || component == ".")
            continue;
        // Refused wherever it stands, even in "a/../b", which would stay below the base.
        if (component == "..")
            return std::nullopt;
        if (!text.empty())
            text += '/';
        text += component;
    }
    // Names such as "." or "./" have no component left.
    if (text.empty())
        return std::nullopt;
    return RelativeName(std::move(text));
}

std::optional<std::string> find_below(std::string_view base, const RelativeName& name)
{
    std::string current(base);
    for (const std::string& component : gbk::split(name.text(), '/')) {
        // Each step continues from the spelling found on disk and never goes back: if "data" and
        // "Data" both exist, "data/x" is looked for in "data" only.
        std::optional<std::string> next = find_entry(current, component);
        if (!next)
            return std::nullopt;
        current = std::move(*next);
    }
    return current;
}

std::optional<std::string> find_below(std::string_view base, std::string_view gbk_name)
{
    std::optional<RelativeName> name = RelativeName::from_outside(gbk_name);
    if (!name)
        return std::nullopt;
    return find_below(base, *name);
}

std::optional<std::string> find_ignoring_case(std::string_view gbk_path)
{
    if (gbk_path.empty())
        return std::nullopt;
    // Saves the walk, and the folder listings it may need, when the path exists as written.
    if (name_taken(gbk_path))
        return std::string(gbk_path);
    const std::string slashed = forward_slashes(gbk_path);
    // The split drops the leading slash, so it is put back here; a relative path starts empty,
    // meaning the current folder.
    std::string current = slashed.front() == '/' ? "/" : "";
    for (const std::string& component : gbk::split(slashed, '/')) {
        if (component.empty())
            continue;
        // These are steps, not names to match, so they are appended without a lookup.
        if (component == "." || component == "..") {
            current = join_path(current, component);
            continue;
        }
        std::optional<std::string> next = find_entry(current, component);
        if (!next)
            return std::nullopt;
        current = std::move(*next);
    }
    return current;
}

} // namespace platform
