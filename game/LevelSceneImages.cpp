// The scene's ties to the application context: the image pack it draws with and the program
// folder it loads from. A scene made with NoImages never reaches this file.
#include "game/LevelScene.h"

#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/ImageLibrary.h"

#include <string_view>

namespace {

// The context's images; none where no context was made.
ImageLibrary* Images()
{
    AppContext* context = AppContext::Find();
    return context ? context->imageLibrary : nullptr;
}

// A 10-unit texture name of the level file as a name up to its first NUL.
std::u16string_view TextureName(const char16_t* units)
{
    size_t n = 0;
    while (n < LEVEL_TEXTURE_NAME_BYTES && units[n])
        n++;
    return std::u16string_view(units, n);
}

void LookUpContextImages(LevelScene& scene)
{
    ImageLibrary* images = Images();
    if (!images)
        return;
    LevelFile& file = scene.levelFile;
    for (uint32_t i = 0; i < scene.pictureSprites.count; i++) {
        const std::u16string_view name = TextureName(file.GetPictureName(i));
        scene.pictureSprites[i] = name.empty() ? nullptr : images->FindObjectImage(name);
    }
    scene.groundImage = images->ObjectImage(OBJECT_IMAGE_GROUND);
    scene.groundTexture = images->FindObjectImage(TextureName(file.GetGroundTextureName()));
    scene.skyImage = images->FindObjectImage(TextureName(file.GetSkyTextureName()));
}

} // namespace

LevelScene::LevelScene()
    : lookUpImages(LookUpContextImages)
{
    ImageLibrary* images = Images();
    if (images)
        images->LoadPack();
    animationStopwatch.Start();
    if (!images)
        return;
    exitSprite = images->FindObjectImage(u"qexit");
    foodSprite = images->FindObjectImage(u"qfood");
    killerSprite = images->FindObjectImage(u"qkiller");
    wheelSprites[0] = images->FindObjectImage(u"wheel640");
    wheelSprites[1] = images->FindObjectImage(u"wheel1640");
    crashSprite = images->FindObjectImage(u"bam");
    bikeImage = images->ObjectImageIndex(u"Bike640");
    reversedBikeImage = images->ObjectImageIndex(u"BikeF640");
}

bool LevelScene::Load(const char16_t* path)
{
    AppContext* context = AppContext::Instance();
    VirtualFileSystem* fileSystem = context->fileSystem ? *context->fileSystem : nullptr;
    ReleaseWorld();
    foodRemaining = 0;
    foodTotal = 0;
    refusalPlace.clear();
    VfsFolder* root = fileSystem ? fileSystem->GetRoot() : nullptr;
    if (!levelFile.Load(path, root, &refusal))
        return false;
    return Build();
}
