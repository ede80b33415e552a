// Reads arbitrary bytes as a ".pzi" image and draws what loads. Headers of images that are
// valid but large (over 65536 pixels, up to the reader's cap) are passed over: they take the
// same path as small ones and would only spend the run budget on zeroing memory.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "graphics/ImageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    if (size >= IMAGE_HEADER_SIZE) {
        int64_t pixels = int64_t(data[4] | data[5] << 8) * (data[6] | data[7] << 8);
        if (pixels > (int64_t(1) << 16) && pixels <= IMAGE_MAX_PIXELS)
            return 0;
    }
    MemoryStream stream;
    stream.Attach(data, uint32_t(size));
    StreamReader reader(&stream, true);
    Reason why;
    std::unique_ptr<Surface> image = LoadImageFile(reader, &why);
    // An image read is whole or cut; none has a reason for its absence.
    if (image ? why && why.code != Reason::ImageCut : why.code != Reason::NotAnImage && why.code != Reason::OutOfMemory)
        __builtin_trap();

    Surface into;
    into.Create(3, 3, true);
    stream.SetPosition(0);
    int result = LoadImageFileInto(reader, &into);
    if (bool(image) != (result == RASTER_OK))
        __builtin_trap();
    if (!image)
        return 0;

    Surface plain, layered;
    plain.Create(32, 32, false);
    layered.Create(32, 32, true);
    for (int32_t at : {-7, 0, 20}) {
        plain.BlitRect(at, at, image.get(), nullptr, 200, 0);
        layered.BlitLayerRect(at, -at, image.get(), nullptr, BLIT_FLIP_H);
    }
    volatile uint32_t sum = image->GetPixel(0, 0).Value() + image->GetPixel(image->Width() - 1, image->Height() - 1).Value();
    (void)sum;
    return 0;
}
