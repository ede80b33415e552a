#pragma once
// Owned collections of heap objects: an array of element pointers and a count. Every element
// keeps its own position in its `index` field; removal moves the last element into the hole.
// The destroy operation is the element type's own (fn(element, flag)).
//
// The block holds at least bit_ceil(count) slots: an append reallocates only when count is 0 or
// a power of two, doubling it, so n appends cost O(n). Removal never shrinks the block, which
// keeps that bound true without storing a capacity.
//
// A bulk load may append with an explicit capacity (PtrArrayAppendSpare) and then trims the block
// back to the shape PtrArrayAppend expects.
#include "foundation/Memory.h"

#include <algorithm>
#include <bit>
#include <cstdint>

// Appends element, doubling the block when it is full.
template <class T>
void PtrArrayAppend(T**& array, uint32_t& count, T* element)
{
    if (!array || std::has_single_bit(count))
        array = static_cast<T**>(ReallocBlock(array, std::bit_ceil(size_t(count) + 1) * sizeof(T*), size_t(count) * sizeof(T*)));
    element->index = count;
    array[count] = element;
    count++;
}

// Appends element to a block that keeps spare slots, doubling it when it is full: for loading
// many elements at once. capacity starts at count (an exact block); PtrArrayTrim gives the block
// its exact size again once the loading is over.
template <class T>
void PtrArrayAppendSpare(T**& array, uint32_t& count, uint32_t& capacity, T* element)
{
    if (count >= capacity) {
        const uint32_t grown = capacity < 8 ? 8 : capacity > UINT32_MAX / 2 ? UINT32_MAX : capacity * 2;
        array = static_cast<T**>(ReallocBlock(array, size_t(grown) * sizeof(T*), size_t(count) * sizeof(T*)));
        capacity = grown;
    }
    element->index = count;
    array[count] = element;
    count++;
}

// Gives a block room for at least n slots, keeping its elements (for a count known in advance).
template <class T>
void PtrArrayReserve(T**& array, uint32_t count, uint32_t& capacity, uint32_t n)
{
    if (n <= capacity)
        return;
    array = static_cast<T**>(ReallocBlock(array, size_t(n) * sizeof(T*), size_t(count) * sizeof(T*)));
    capacity = n;
}

// Shrinks a block with spare slots to the bit_ceil(count) slots that PtrArrayAppend relies on
// (none: no block).
template <class T>
void PtrArrayTrim(T**& array, uint32_t count, uint32_t& capacity)
{
    const uint32_t slots = count == 0 ? 0 : uint32_t(std::min<size_t>(std::bit_ceil(size_t(count)), UINT32_MAX));
    if (array && capacity != slots)
        array = static_cast<T**>(ReallocBlock(array, size_t(slots) * sizeof(T*), size_t(count) * sizeof(T*)));
    capacity = slots;
}

// The element at index, or null when there is none.
template <class T>
T* PtrArrayGet(T** array, uint32_t count, uint32_t index)
{
    if (!array || index >= count)
        return nullptr;
    return array[index];
}

// Removes e (destroying it through fn when destroy is set); the last element fills the hole.
template <class T, class Destroy>
void PtrArrayRemove(T** array, uint32_t& count, T* e, bool destroy, Destroy fn)
{
    if (!array || !e)
        return;
    uint32_t i = e->index;
    if (i >= count || array[i] != e)
        return;
    if (destroy)
        fn(e, destroy);
    array[i] = array[count - 1];
    array[count - 1] = nullptr;
    if (array[i])
        array[i]->index = i;
    count--;
}

// Passes every element to fn with the flag, then frees the block.
template <class T, class Destroy>
void PtrArrayClear(T**& array, uint32_t& count, bool destroy, Destroy fn)
{
    if (!array)
        return;
    for (uint32_t i = 0; i < count; i++) {
        if (array[i]) {
            fn(array[i], destroy);
            array[i] = nullptr;
        }
    }
    ReallocBlock(array, 0, 0);
    array = nullptr;
    count = 0;
}

// Exchanges slots i and j and renumbers both elements.
template <class T>
void PtrArraySwap(T** array, uint32_t i, uint32_t j)
{
    if (i == j)
        return;
    T* a = array[i];
    array[i] = array[j];
    array[j] = a;
    if (array[i])
        array[i]->index = i;
    if (array[j])
        array[j]->index = j;
}
