// Environment variables and the current directory.
#pragma once

#include <optional>
#include <string>

namespace plat {

// The variable's value, or nullopt when it is not set.
std::optional<std::string> GetEnvironment(const std::string& name);
// The process's current working directory.
std::string GetCurrentDirectory();

}  // namespace plat
