#pragma once
// Asset names are looked up case-insensitively: the game names its files as it likes
// ("TableCloth0.bmp") and lower-cases paths below the resource folder, while the files on disk
// keep the case they were made with.

#include <string>
#include <string_view>

namespace engine {

// The GBK path itself when it names an existing file; otherwise the path whose parts match
// existing names ignoring ASCII case (the first match in each folder); otherwise the path itself.
std::string ResolveAssetPath(std::string_view gbk_path);

} // namespace engine
