#pragma once
// A growable list of pointers that grows by half its capacity (at least one slot) whenever it is
// full, so the capacities run 0, 1, 2, 3, 4, 6, 9, 13, ... The pointers are not owned.
#include <cstdint>
#include <memory>

template <class T>
class PointerVector {
public:
    PointerVector() = default;
    PointerVector(const PointerVector&) = delete;
    PointerVector& operator=(const PointerVector&) = delete;

    // Adds a pointer at the end, growing the block first when it is full.
    void Append(T* item)
    {
        if (count == capacity)
            Reserve(capacity + (capacity / 2 > 1 ? capacity / 2 : 1));
        block[count++] = item;
    }
    // Moves the pointers into a new block of n slots; nothing when n is not above the capacity.
    void Reserve(int32_t n)
    {
        if (n <= capacity)
            return;
        std::unique_ptr<T*[]> grown(new T*[size_t(n)]());
        for (int32_t i = 0; i < count; i++)
            grown[i] = block[i];
        block = std::move(grown);
        capacity = n;
    }
    // Empties the list and frees the block.
    void Clear()
    {
        block.reset();
        count = 0;
        capacity = 0;
    }
    // The pointer at index; the caller keeps index below Count.
    T* At(int32_t index) const { return block[index]; }
    int32_t Count() const { return count; }
    int32_t Capacity() const { return capacity; }

private:
    std::unique_ptr<T*[]> block;
    int32_t count = 0;
    int32_t capacity = 0;
};
