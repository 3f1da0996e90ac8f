#include "platform/far_pointer.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace plat {

namespace {

struct Entry {
    uint8_t* data = nullptr;
    size_t size = 0;
    FarFunction function = nullptr;  // set for functions, null for blocks
};

// Handles start well above small integers so that a stray count or index
// taken for a pointer resolves to nothing.
constexpr FarPointer kFirstHandle = 0x00010000;

std::mutex tableMutex;
std::unordered_map<FarPointer, Entry> table;
FarPointer nextHandle = kFirstHandle;

FarPointer Register(const Entry& entry) {
    std::lock_guard lock(tableMutex);
    // Once the space is used up, handing out 0 beats reusing a handle.
    if (nextHandle == 0) return 0;
    FarPointer handle = nextHandle++;
    table.emplace(handle, entry);
    return handle;
}

std::optional<Entry> Find(FarPointer handle) {
    std::lock_guard lock(tableMutex);
    auto it = table.find(handle);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace

FarPointer RegisterBlock(void* data, size_t size) {
    if (data == nullptr) return 0;
    return Register(Entry{static_cast<uint8_t*>(data), size, nullptr});
}

FarPointer RegisterFunction(FarFunction function) {
    if (function == nullptr) return 0;
    return Register(Entry{nullptr, 0, function});
}

void ReleaseFar(FarPointer handle) {
    std::lock_guard lock(tableMutex);
    table.erase(handle);
}

std::span<uint8_t> ResolveBlock(FarPointer handle) {
    std::optional<Entry> entry = Find(handle);
    if (!entry || entry->function != nullptr) return {};
    return {entry->data, entry->size};
}

uint8_t* ResolveFar(FarPointer handle, size_t offset, size_t length) {
    std::optional<Entry> entry = Find(handle);
    if (!entry || entry->function != nullptr) return nullptr;
    // Written so that no sum can wrap around.
    if (offset > entry->size || length > entry->size - offset) return nullptr;
    return entry->data + offset;
}

FarFunction ResolveFunction(FarPointer handle) {
    std::optional<Entry> entry = Find(handle);
    return entry ? entry->function : nullptr;
}

}  // namespace plat
