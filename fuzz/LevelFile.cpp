// Level files from outside, read the way the game reads them: through the file system into a
// LevelFile, and into a LevelScene at the game's scale. Every input must load or be refused
// cleanly, never read past the data.
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/LevelFile.h"
#include "game/LevelScene.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string folder;

// A program folder holding one level file, mounted once; each input replaces the file's bytes.
VfsFolder* Mount()
{
    char pattern[] = "/tmp/fuzz_level_XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    folder = pattern;
    std::FILE* f = std::fopen((folder + "/level.lev").c_str(), "wb");
    if (!f)
        std::abort();
    std::fclose(f);
    AppContext* context = AppContext::Instance();
    *context->fileSystem = MountProgramFolder(folder).release();
    std::atexit([] {
        AppContext::Instance(true);
        std::remove((folder + "/level.lev").c_str());
        rmdir(folder.c_str());
    });
    return (*context->fileSystem)->GetRoot();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VfsFolder* root = Mount();
    if (size > 0xFFFFFFFFu)
        return 0;
    std::FILE* f = std::fopen((folder + "/level.lev").c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    LevelFile file;
    if (file.Load(u"level.lev", root)) {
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
    file.ReadTitle(u"level.lev", root);

    // The scene works on the same bytes; reading them from disk once more would add nothing.
    LevelScene scene;
    scene.scale = 32;
    if (scene.LoadBytes(data, uint32_t(size))) {
        scene.UpdateEdgeVisibility();
        for (uint32_t i = 0; i < scene.objects.count; i++)
            scene.SetObjectType(i, OBJECT_TAKEN);
        scene.SetObjectType(scene.objects.count, OBJECT_RESTORE);
        float x, y;
        scene.GetStartPosition(&x, &y);
        scene.SetCamera(x, y);
        scene.UpdateEdgeVisibility();
    }
    return 0;
}
