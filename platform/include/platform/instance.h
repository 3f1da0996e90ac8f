// Module instances, their file names and their compiled-in resources.
//
// Each loaded module instance has its own file name (and so its own INI file
// beside it) and its own resources; two instances in one process may differ
// in both.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace plat {

struct InstanceRecord;
using HINSTANCE = InstanceRecord*;

// One resource compiled into a module as data.
struct Resource {
    uint16_t type;
    uint16_t id;
    std::span<const uint8_t> data;
};

// One string of a module's string table.
struct StringResource {
    uint16_t id;
    const char* text;
};

struct ResourceTable {
    std::span<const Resource> resources;
    std::span<const StringResource> strings;
};

// Creates the instance record of a module stored at `modulePath`. The host
// does this before it hands the instance to the module's entry point.
HINSTANCE CreateModuleInstance(const std::string& modulePath);
void DestroyModuleInstance(HINSTANCE instance);

// The path the instance was created with.
std::string GetModuleFileName(HINSTANCE instance);

// The module attaches its resources to its instance when it is loaded.
void AttachResources(HINSTANCE instance, const ResourceTable* table);

// The data of resource `id` of `type`, or nullopt.
std::optional<std::span<const uint8_t>> FindResource(HINSTANCE instance, uint16_t type, uint16_t id);
// The string-table entry, or nullopt.
std::optional<std::string> LoadString(HINSTANCE instance, uint16_t id);

}  // namespace plat
