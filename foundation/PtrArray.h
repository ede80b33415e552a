#pragma once
// Owned collections of heap objects: an array of element pointers and a count. Every element
// keeps its own position in its `index` field; removal moves the last element into the hole.
// The destroy operation is the element type's own (fn(element, flag)).
//
// The block holds at least bit_ceil(count) slots: an append reallocates only when count is 0 or
// a power of two, doubling it, so n appends cost O(n). Removal never shrinks the block, which
// keeps that bound true without storing a capacity.
#include "foundation/Memory.h"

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
