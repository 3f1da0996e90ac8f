#include "common/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace zv {

void ByteQueue::Append(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

std::span<const uint8_t> ByteQueue::Front(size_t count) const { return {data(), std::min(count, size())}; }

size_t ByteQueue::Take(uint8_t* buffer, size_t count) {
    size_t n = std::min(count, size());
    if (n == 0) return 0;
    std::memcpy(buffer, data(), n);
    Drop(n);
    return n;
}

void ByteQueue::Drop(size_t count) {
    head_ += std::min(count, size());
    if (head_ == bytes_.size()) {
        Clear();
    } else if (head_ > 65536 && head_ > bytes_.size() / 2) {
        // Moving the rest forward now and then keeps the memory bounded;
        // doing it only past half keeps the cost linear.
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

void ByteQueue::Clear() {
    bytes_.clear();
    head_ = 0;
}

}  // namespace zv
