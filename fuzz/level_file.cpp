// Level files from outside: the parse, the getters and the scene built from them at the
// game's scale must refuse or load cleanly, never read past the data.
#include "game/LevelFile.h"
#include "game/LevelScene.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    LevelFile file;
    if (file.LoadBytes(data, uint32_t(size))) {
        file.GetTitle();
        file.GetName();
        file.GetGroundTextureName();
        file.GetSkyTextureName();
        for (uint32_t i = 0; i <= file.pictures.count; i++) {
            file.GetPictureName(i);
            file.GetPictureTextureName(i);
            file.GetPictureMaskName(i);
        }
        float x, y;
        file.GetStartPosition(&x, &y);
    }
    LevelScene scene;
    scene.scale = 32;
    if (scene.LoadBytes(data, uint32_t(size))) {
        scene.UpdateEdgeVisibility();
        for (uint32_t i = 0; i < scene.objects.count; i++)
            scene.SetObjectType(i, OBJECT_TAKEN);
        scene.SetObjectType(scene.objects.count, OBJECT_RESTORE);
    }
    return 0;
}
