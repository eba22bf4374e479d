/*
 * Keeps two lists, animation sets and image references, behind one counted manager. Acquire finds
 * a set by name or loads it and adds a use; Release destroys it at the last use. Images follow
 * flags instead: Require and the preloads mark entries, then Load drops those with no flag, loads
 * the rest and clears the marks for the next round. A set must already be held for Require to find
 * its image names. The lock covers the manager pointer and its user count, not the lists.
 */
#include "engine/menu/anim/data_manager.h"

#include <mutex>

#include "engine/images/image.h"
#include "engine/menu/anim/animation_data.h"

#include <strings.h>

#include <cstring>

namespace XK {

namespace {

CLubeMIPDataManager* g_manager = nullptr;
int g_managerUsers = 0;

// "folder\name", or the name alone with no folder; false when the path would be too long.
bool ComposePath(const std::string& folder, const char* name, std::string* out)
{
    *out = folder.empty() ? std::string(name) : folder + "\\" + name;
    // The limit is on the whole path, separator included: a folder of 200 characters leaves 58 for
    // the name.
    return out->size() <= CLubeMIPDataManager::kMaxFolder;
}

bool SetFolder(std::string& folder, const char* text)
{
    const char* value = text ? text : "";
    if (std::strlen(value) > CLubeMIPDataManager::kMaxFolder)
        return false;
    folder = value;
    return true;
}

// Both menu systems take it, the loading screen's on the data thread.
std::mutex g_managerLock;

}  // namespace

CLubeMIPDataManager* CLubeMIPDataManager::AcquireInstance()
{
    std::lock_guard lock(g_managerLock);
    if (!g_manager)
        g_manager = new CLubeMIPDataManager;
    ++g_managerUsers;
    return g_manager;
}

void CLubeMIPDataManager::ReleaseInstance()
{
    std::lock_guard lock(g_managerLock);
    // The zero test comes first so that an extra release cannot take the count below zero.
    if (g_managerUsers == 0 || --g_managerUsers > 0)
        return;
    delete g_manager;
    g_manager = nullptr;
}

CLubeMIPDataManager* CLubeMIPDataManager::GetInstance()
{
    std::lock_guard lock(g_managerLock);
    return g_manager;
}

CLubeMIPDataManager::~CLubeMIPDataManager() { Reset(); }

void CLubeMIPDataManager::Reset()
{
    // Use counts are not consulted here, so pointers obtained from Acquire dangle afterwards.
    m_sets.clear();
    for (ImageReference& reference : m_images)
        xk_Image_Release(reference.image);
    m_images.clear();
}

bool CLubeMIPDataManager::SetDataFolder(const char* folder) { return SetFolder(m_dataFolder, folder); }

bool CLubeMIPDataManager::SetImageFolder(const char* folder) { return SetFolder(m_imageFolder, folder); }

CLubeAnimationData* CLubeMIPDataManager::Find(const char* name) const
{
    for (const std::unique_ptr<CLubeAnimationData>& set : m_sets)
        if (name && strcasecmp(set->GetName().c_str(), name) == 0)
            return set.get();
    return nullptr;
}

CLubeAnimationData* CLubeMIPDataManager::Acquire(const char* name)
{
    if (!name)
        return nullptr;
    // The match is by name alone: a set loaded before the data folder changed is still the one
    // returned.
    if (CLubeAnimationData* set = Find(name)) {
        set->AddRef();
        return set;
    }
    std::string path;
    if (!ComposePath(m_dataFolder, name, &path))
        return nullptr;
    auto set = std::make_unique<CLubeAnimationData>();
    // A set that fails to load is not listed, so the next Acquire of that name tries the file
    // again.
    if (!set->Load(name, path.c_str()))
        return nullptr;
    set->AddRef();
    m_sets.push_back(std::move(set));
    return m_sets.back().get();
}

void CLubeMIPDataManager::Release(CLubeAnimationData* set)
{
    if (!set || set->DropRef() > 0)
        return;
    m_sets.remove_if([set](const std::unique_ptr<CLubeAnimationData>& held) { return held.get() == set; });
}

CLubeMIPDataManager::ImageReference& CLubeMIPDataManager::FindOrCreateImage(const char* name)
{
    for (ImageReference& reference : m_images)
        if (strcasecmp(reference.name.c_str(), name) == 0) {
            reference.flags |= kImageRequired;
            return reference;
        }
    // List entries do not move, so the returned reference stays valid as more are added. kImageNew
    // alone is enough to survive the next Load.
    m_images.push_back({name, nullptr, kImageNew});
    return m_images.back();
}

void CLubeMIPDataManager::LoadImage(ImageReference& reference)
{
    std::string path;
    if (!reference.image && ComposePath(m_imageFolder, reference.name.c_str(), &path))
        reference.image = xk_Image_LoadByName(path.c_str());
    // Done even when no image was obtained; an entry kept with a null image is tried again by the
    // next Load. The on-request bit survives: 0x6 becomes 0x4.
    reference.flags &= std::uint8_t(~(kImageRequired | kImageNew));
}

void CLubeMIPDataManager::ReferenceImagesOf(const CLubeAnimationData& set, bool load)
{
    for (int i = 0; i < set.GetStringCount(); ++i) {
        const char* text = set.GetString(i);
        if (std::strncmp(text, "i:", 2) != 0)
            continue;
        ImageReference& reference = FindOrCreateImage(text + 2);
        if (load && (reference.flags & kImageNew)) {
            reference.flags |= kImageOnRequest;
            LoadImage(reference);
        }
    }
}

bool CLubeMIPDataManager::PreloadAnimation(const char* name)
{
    if (Find(name))
        return true;
    // This use is not given back here, so the set stays when its other users release theirs.
    const CLubeAnimationData* set = Acquire(name);
    if (!set)
        return false;
    ReferenceImagesOf(*set, true);
    return true;
}

void CLubeMIPDataManager::PreloadImage(const char* name)
{
    if (!name)
        return;
    ImageReference& reference = FindOrCreateImage(name);
    if (reference.flags & kImageNew) {
        reference.flags |= kImageOnRequest;
        LoadImage(reference);
    }
}

void CLubeMIPDataManager::Require(const char* name)
{
    if (const CLubeAnimationData* set = Find(name))
        ReferenceImagesOf(*set, false);
}

void CLubeMIPDataManager::Load()
{
    m_loading = 1;
    m_images.remove_if([](const ImageReference& reference) {
        // An image loaded last round stands at 0 unless required again, which makes it 0x1; a
        // preloaded one keeps 0x4 and stays.
        if (reference.flags != 0)
            return false;
        xk_Image_Release(reference.image);
        return true;
    });
    // Every kept reference starts the next cycle unrequired, the loaded ones too, so an image
    // that no screen requires again is released by the next load.
    for (ImageReference& reference : m_images)
        LoadImage(reference);
    m_loading = 0;
}

}  // namespace XK
