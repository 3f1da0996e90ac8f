// 32-bit handles standing for the 4-byte far pointers of the host's records.
//
// A host registers each block that a record points to (a string, a status
// byte, the name list, the service table) together with its size, and
// releases it when the transfer ends. The module resolves a handle to the
// block and every access is bounds-checked against the registered size.
// Service functions are registered the same way and resolve to plain C
// functions. Handle 0 is the null pointer; released handles are never
// handed out again, so a stale handle resolves to nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plat {

using FarPointer = uint32_t;
using FarFunction = void (*)();

FarPointer RegisterBlock(void* data, size_t size);
FarPointer RegisterFunction(FarFunction function);
void ReleaseFar(FarPointer handle);

// The whole registered block; empty for null, unknown or function handles.
std::span<uint8_t> ResolveBlock(FarPointer handle);
// `length` bytes at `offset` inside the block, or nullptr when they do not lie
// wholly inside it.
uint8_t* ResolveFar(FarPointer handle, size_t offset, size_t length);
// The registered function, or nullptr.
FarFunction ResolveFunction(FarPointer handle);

}  // namespace plat
