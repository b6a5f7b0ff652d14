// A fixed-size, 64-byte aligned buffer for the job's work arrays.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace engine {

// Owns one aligned_alloc block, handed on by move and freed in the destructor; elements are never
// constructed or destroyed, so T must be a plain type.
template <typename T>
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t count) { resize(count); }
    ~AlignedBuffer() { std::free(data_); }
    AlignedBuffer(AlignedBuffer &&o) noexcept : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    // Swaps, so the old block is freed when o is destroyed.
    AlignedBuffer &operator=(AlignedBuffer &&o) noexcept
    {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    AlignedBuffer(const AlignedBuffer &) = delete;
    AlignedBuffer &operator=(const AlignedBuffer &) = delete;

    // Replaces the contents with `count` uninitialised elements.
    void resize(std::size_t count)
    {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        if (count == 0)
            return;
        // aligned_alloc wants a multiple of the alignment: 10 floats take 40 bytes, rounded up to
        // 64.
        const std::size_t bytes = ((count * sizeof(T) + 63) / 64) * 64;
        data_ = static_cast<T *>(std::aligned_alloc(64, bytes));
        if (!data_)
            throw std::bad_alloc();
        // Set last, so a failed allocation leaves a valid empty buffer.
        size_ = count;
    }

    T *data() { return data_; }
    const T *data() const { return data_; }
    std::size_t size() const { return size_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }

private:
    T *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace engine
