#pragma once
// Loading a record table from bytes and saving it to bytes, for the record-file fuzz targets.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// LoadFrom over the bytes.
template <class Table>
bool LoadTable(const uint8_t* data, size_t size, Table& table)
{
    MemoryStream stream;
    stream.Attach(data, uint32_t(size));
    StreamReader reader(&stream, true);
    return table.LoadFrom(reader);
}

// The bytes SaveTo writes; a failed write into memory aborts.
template <class Table>
std::vector<uint8_t> SaveTable(const Table& table)
{
    MemoryStream stream;
    stream.AllocateGrowable();
    StreamWriter writer(&stream, true);
    if (!table.SaveTo(writer))
        abort();
    return std::vector<uint8_t>(stream.begin, stream.begin + stream.Tell());
}
