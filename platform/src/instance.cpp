/*
 * Gives a module a handle that carries its path and a borrowed resource table. A new instance has
 * no table, so lookups find nothing until one is attached. A null handle gives an empty result.
 */
#include "platform/instance.h"

namespace plat {

struct InstanceRecord {
    std::string path;
    const ResourceTable* resources = nullptr;
};

HINSTANCE CreateModuleInstance(const std::string& modulePath) {
    return new InstanceRecord{modulePath, nullptr};
}

void DestroyModuleInstance(HINSTANCE instance) {
    delete instance;
}

std::string GetModuleFileName(HINSTANCE instance) {
    return instance ? instance->path : std::string();
}

// Only the pointer is kept, so the table must outlive its use here; passing null detaches it.
void AttachResources(HINSTANCE instance, const ResourceTable* table) {
    if (instance) instance->resources = table;
}

// The first entry matching both type and id wins. The span is a view, valid only as long as the
// bytes it points to.
std::optional<std::span<const uint8_t>> FindResource(HINSTANCE instance, uint16_t type, uint16_t id) {
    if (!instance || !instance->resources) return std::nullopt;
    for (const Resource& resource : instance->resources->resources) {
        if (resource.type == type && resource.id == id) return resource.data;
    }
    return std::nullopt;
}

std::optional<std::string> LoadString(HINSTANCE instance, uint16_t id) {
    if (!instance || !instance->resources) return std::nullopt;
    for (const StringResource& entry : instance->resources->strings) {
        if (entry.id == id) {
            // A std::string must not be built from a null pointer, so such an entry counts as not
            // found; an empty text is still returned.
            if (entry.text == nullptr) return std::nullopt;
            return std::string(entry.text);
        }
    }
    return std::nullopt;
}

}  // namespace plat
