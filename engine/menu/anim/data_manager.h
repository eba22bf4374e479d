// The menu data manager: the animation data sets the menus play, shared by name with a use count,
// and the images those sets name, loaded and released a screen at a time.
//
// Scripts reach it as the global "animation_data" ("XK_LubeMIPDataManager"): per screen they
// `require` the sets the screen shows and `preload_image` extra images, then `load`, which
// releases the images nothing required since the previous `load` and loads the rest. Images loaded
// on request (`preload_image`, `preload_animation`) are never released by `load`.
//
// One manager serves every menu system: AcquireInstance makes it on the first call and counts
// users; ReleaseInstance frees it with the last, destroying every set and releasing every image.
// Main thread only.
#pragma once

#include "engine/script/lua_class.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

struct xkImage;

namespace XK {

class CLubeAnimationData;

class CLubeMIPDataManager : public CLuaClass<CLubeMIPDataManager> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPDataManager> kLuaMethods[];

    // Longest data or image folder; a longer one is refused and the folder keeps its value.
    static constexpr std::size_t kMaxFolder = 259;

    // Image reference flags.
    enum : std::uint8_t {
        kImageRequired = 0x1,  // required again since the last load
        kImageNew = 0x2,       // created since the last load
        kImageOnRequest = 0x4, // loaded by a preload; never released by load
    };
    struct ImageReference {
        std::string name;
        xkImage* image = nullptr;
        std::uint8_t flags = 0;
    };

    // The shared manager, made by the first acquire; null when none exists.
    static CLubeMIPDataManager* AcquireInstance();
    static void ReleaseInstance();
    static CLubeMIPDataManager* GetInstance();

    CLubeMIPDataManager() = default;
    ~CLubeMIPDataManager() override;
    CLubeMIPDataManager(const CLubeMIPDataManager&) = delete;
    CLubeMIPDataManager& operator=(const CLubeMIPDataManager&) = delete;

    // The set of that name (case-insensitive) with one more use, else the set loaded from the
    // data folder, a backslash and the name (the name alone with no data folder); null when it
    // cannot be loaded or the path would be too long. Pair with Release.
    CLubeAnimationData* Acquire(const char* name);
    // One use less; the last destroys the set.
    void Release(CLubeAnimationData* set);
    // Destroys every set and releases every image reference.
    void Reset();

    bool SetDataFolder(const char* folder);
    bool SetImageFolder(const char* folder);
    const char* GetDataFolder() const { return m_dataFolder.c_str(); }
    const char* GetImageFolder() const { return m_imageFolder.c_str(); }
    bool IsLoading() const { return m_loading != 0; }

    // Program faces of the script methods.
    bool PreloadAnimation(const char* name);
    void PreloadImage(const char* name);
    void Require(const char* name);
    void Load();

    const std::list<ImageReference>& GetImageReferences() const { return m_images; }
    int GetSetCount() const { return int(m_sets.size()); }

    int LuaPreloadAnimation(IStack& stream);
    int LuaPreloadImage(IStack& stream);
    int LuaRequire(IStack& stream);
    int LuaLoad(IStack& stream);
    int LuaIsLoading(IStack& stream);

private:
    CLubeAnimationData* Find(const char* name) const;
    ImageReference& FindOrCreateImage(const char* name);
    void LoadImage(ImageReference& reference);
    // The set's image strings ("i:" names), each found or created; when load is set, new
    // references are loaded now and marked as loaded on request.
    void ReferenceImagesOf(const CLubeAnimationData& set, bool load);

    std::uint8_t m_loading = 0;
    std::list<std::unique_ptr<CLubeAnimationData>> m_sets;
    std::list<ImageReference> m_images;
    std::string m_dataFolder;
    std::string m_imageFolder;
};

}  // namespace XK
