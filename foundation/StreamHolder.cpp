/*
 * Closing and release follow the borrowed flag: an owned stream is closed but kept, so the
 * destructor can still release it, and a borrowed one is only dropped.
 */
#include "foundation/StreamHolder.h"

StreamHolder::~StreamHolder()
{
    Close();
    if (stream && !borrowed)
        stream->Release();
}

void StreamHolder::Close()
{
    if (stream && !borrowed)
        stream->Close();
    else
        stream = nullptr;
}

int32_t StreamHolder::Seek(int32_t offset, int32_t origin)
{
    return stream ? stream->Seek(offset, origin) : IO_ERR_NO_STREAM;
}
