// A first-in first-out byte buffer that grows at the back and is consumed at
// the front without moving bytes on every read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zv {

class ByteQueue {
public:
    void Append(std::span<const uint8_t> bytes);
    void Append(const uint8_t* data, size_t count) { Append(std::span<const uint8_t>(data, count)); }
    void Append(uint8_t byte) { bytes_.push_back(byte); }
    // Bytes from the front, at most count of them.
    std::span<const uint8_t> Front(size_t count) const;
    const uint8_t* data() const { return bytes_.data() + head_; }
    // Copies up to `count` bytes from the front into `buffer` and drops them.
    size_t Take(uint8_t* buffer, size_t count);
    void Drop(size_t count);
    void Clear();
    size_t size() const { return bytes_.size() - head_; }
    bool empty() const { return size() == 0; }

private:
    std::vector<uint8_t> bytes_;
    size_t head_ = 0;  // index of the first byte still queued
};

}  // namespace zv
