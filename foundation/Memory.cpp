#include "foundation/Memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

void* ReallocBlock(void* oldBlock, size_t newSize, size_t copySize)
{
    if (newSize == 0) {
        std::free(oldBlock);
        return nullptr;
    }
    void* block = std::malloc(newSize);
    if (!block)
        throw std::bad_alloc(); // the old block stays as it was; a level load catches this and fails cleanly
    if (oldBlock) {
        std::memcpy(block, oldBlock, copySize < newSize ? copySize : newSize);
        std::free(oldBlock);
    }
    return block;
}
