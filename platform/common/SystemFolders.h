#pragma once
// What the running system's folder facts (common/KnownFolders.cpp) ask of each system.
#include <optional>
#include <string>
#include <vector>

#include "platform/KnownFolders.h"

namespace platform::system_folders {

// True when something exists at `path` (links are not followed).
bool Exists(const std::string& path);

// The names in folder `dir`; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ListNames(const std::string& dir);

// The one of `names` that stands for `name` under the system's rule of case, as listed.
std::optional<std::string> MatchName(const std::vector<std::string>& names, const std::string& name);

// Fills the facts only this system knows (user id, home, links, mount table, known folders);
// `facts` holds the environment already.
void AddOwnFacts(FolderFacts& facts);

}  // namespace platform::system_folders
