#pragma once
// Order-keeping pointer arrays: an exact-size block of element pointers and a count. Insertion
// and removal shift the later elements; the block grows and shrinks by exactly one slot and is
// released with the last element.
#include "foundation/Memory.h"

#include <cstdint>
#include <cstring>

// Inserts element at position (clamped to the count).
template <class T>
void OrderedInsert(T**& array, uint32_t& count, uint32_t position, T* element)
{
    if (position > count)
        position = count;
    T** grown = static_cast<T**>(ReallocBlock(array, (size_t(count) + 1) * sizeof(T*), size_t(count) * sizeof(T*)));
    std::memmove(grown + position + 1, grown + position, (size_t(count) - position) * sizeof(T*));
    grown[position] = element;
    array = grown;
    count++;
}

// Removes the element at position (which must be below the count) and returns it.
template <class T>
T* OrderedRemoveAt(T**& array, uint32_t& count, uint32_t position)
{
    T* element = array[position];
    std::memmove(array + position, array + position + 1, (size_t(count) - position - 1) * sizeof(T*));
    count--;
    array = static_cast<T**>(ReallocBlock(array, size_t(count) * sizeof(T*), size_t(count) * sizeof(T*)));
    return element;
}

// Position of element, or -1.
template <class T>
int64_t OrderedIndexOf(T* const* array, uint32_t count, const T* element)
{
    for (uint32_t i = 0; i < count; i++) {
        if (array[i] == element)
            return i;
    }
    return -1;
}
