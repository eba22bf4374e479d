#include "game/settings/game_config_file.h"

#include "engine/foundation/data/script_file.h"
#include "engine/foundation/log/log.h"
#include "engine/render/display.h"
#include "engine/script/lua_stack.h"
#include "game/settings/picture_quality.h"
#include "platform/os/user_file.h"
#include "platform/os/user_file_write.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

namespace {

CGameConfigFile* s_instance = nullptr;

// The sizes tried, in order, when full screen cannot have the configured one.
constexpr DisplayModeRecord kFallbackSizes[] = {{1280, 720, 0, 0}, {1024, 768, 0, 0}, {800, 600, 0, 0}, {640, 480, 0, 0}};

struct ReaderCloser {
  void operator()(XK::ScriptFile* reader) const { xk_Script_Close(reader); }
};
using ReaderPtr = std::unique_ptr<XK::ScriptFile, ReaderCloser>;

// A display settings file larger than this is not one (it holds a dozen short lines).
constexpr size_t kMaxConfigFile = size_t{64} << 10;

// The file's reader; null, with `problem` saying why when something stands there, when it
// cannot be read.
ReaderPtr OpenDiskFile(const std::string& path, std::string* problem, bool* tooLarge)
{
  const XK::UserFileRead read = XK::xk_Os_ReadUserFile(path, kMaxConfigFile);
  *problem = read.problem;
  *tooLarge = read.status == XK::UserFileStatus::TooLarge;
  if (read.status != XK::UserFileStatus::Read)
    return nullptr;
  return ReaderPtr(xk_Script_CreateFromMemory(read.bytes.data(), static_cast<int>(read.bytes.size()), 0));
}

// Each key is searched from the start of the file; a missing or unreadable value leaves the
// setting as it was.
template <class T, class Read>
bool ReadKey(XK::ScriptFile* reader, const char* key, T* out, Read read)
{
  T value{};
  if (!xk_Script_FindSection(reader, key, false) || !read(reader, &value))
    return false;
  *out = value;
  return true;
}

} // namespace

CGameConfigFile::CGameConfigFile(IDisplayModeSource* modes) : m_modes(modes)
{
  s_instance = this;
}

CGameConfigFile::~CGameConfigFile()
{
  if (s_instance == this)
    s_instance = nullptr;
}

CGameConfigFile* CGameConfigFile::Instance()
{
  return s_instance;
}

void CGameConfigFile::SetDefaults()
{
  m_width = 800;
  m_height = 600;
  m_refresh = 0;
  m_aaMode = 0;
  m_windowed = m_pendingWindowed = m_fallbackWindowed = false;
  m_reflections = false;
  m_language = 0;
  m_quality = 0;
  m_qualityChosen = false;
  m_sfx = 1;
  m_numShadow = 3;
  m_shadowQual = 1;
  m_currentIndex = m_pendingIndex = m_fallbackIndex = 0;
  m_reverted = false;
  m_desktopChanged = false;
  BuildModeList(800, 600);
}

void CGameConfigFile::ApplyQuality() const
{
  xk_PictureQuality_Apply(xk_PictureQuality_Settings(xk_PictureQuality_Level(m_quality), m_numShadow, m_shadowQual));
}

void CGameConfigFile::ChooseQualityForRenderer(const char* renderer)
{
  if (m_qualityChosen)
    return;
  m_quality = xk_PictureQuality_IsSoftwareRenderer(renderer) ? kPictureFast : kPictureFull;
  m_qualityChosen = true;
  ApplyQuality();
  Write();
}

void CGameConfigFile::ReadScreenMetrics()
{
  m_modes->GetScreenMetrics(&m_desktopWidth, &m_desktopHeight);
}

std::vector<DisplayModeRecord> CGameConfigFile::ListAdapterModes()
{
  std::vector<DisplayModeRecord> modes = m_modes->EnumerateModes(0, m_windowed);
  for (DisplayModeRecord& mode : modes)
    if (mode.refresh == 0)
      mode.refresh = kAssumedRefresh;
  return modes;
}

void CGameConfigFile::Read(const std::string& path)
{
  m_path = path;
  m_fileRead = false;
  // Left by killed runs: those of the files the program writes in the user folder only.
  XK::xk_Os_RemoveStaleTemporaries(std::filesystem::path(path).parent_path(), [](std::string_view name) {
    return name == kFileName || name == std::filesystem::path(xk_Log_Path()).filename().native();
  });
  std::string problem;
  bool tooLarge = false;
  ReaderPtr reader = OpenDiskFile(path, &problem, &tooLarge);
  if (!problem.empty()) {
    // A file too large to be one is kept aside, so the next write does not take its place.
    if (tooLarge) {
      const std::filesystem::path kept = XK::xk_Os_SetAsideUserFile(path);
      problem += kept.empty() ? " (it could not be kept aside)" : " (it is kept aside as " + kept.filename().string() + ")";
    }
    // Told on standard error too: the display it chooses may be the player's only sign.
    xk_Log_Printf("CONFIG: [%s] %s; the default display settings are used\n", path.c_str(), problem.c_str());
    std::fprintf(stderr, "tolmaran: %s %s; the default display settings are used\n", path.c_str(), problem.c_str());
  }
  if (reader) {
    m_fileRead = true;
    XK::ScriptFile* r = reader.get();
    ReadKey(r, "width", &m_width, xk_Script_ReadInt);
    ReadKey(r, "height", &m_height, xk_Script_ReadInt);
    ReadKey(r, "refresh", &m_refresh, xk_Script_ReadUnsigned);
    ReadKey(r, "aa_mode", &m_aaMode, xk_Script_ReadInt);
    int depth = 0;
    ReadKey(r, "depth", &depth, xk_Script_ReadInt);
    bool fullScreen = !m_windowed;
    ReadKey(r, "fullscreen", &fullScreen, xk_Script_ReadBool);
    m_windowed = m_pendingWindowed = m_fallbackWindowed = !fullScreen;
    ReadKey(r, "reflections", &m_reflections, xk_Script_ReadBool);
    m_qualityChosen = ReadKey(r, "quality", &m_quality, xk_Script_ReadInt);
    ReadKey(r, "SFX", &m_sfx, xk_Script_ReadInt);
    ReadKey(r, "NumShadow", &m_numShadow, xk_Script_ReadInt);
    ReadKey(r, "ShadowQual", &m_shadowQual, xk_Script_ReadInt);
    reader.reset();
    ChooseDisplayMode();
  } else {
    ReadScreenMetrics();
    const DisplayModeRecord size = FirstStartSize();
    m_width = int(size.width);
    m_height = int(size.height);
  }
  const int index = FindOffered(m_width, m_height);
  if (index >= 0)
    m_currentIndex = index;
  m_pendingIndex = m_fallbackIndex = m_currentIndex;
}

void CGameConfigFile::ChooseDisplayMode()
{
  // "aa_mode" is the sample count (0 or 1: none); the display draws without when the device
  // cannot make it.
  XK::xk_Display_SetConfiguredAntialias({m_aaMode > 1 ? uint32_t(m_aaMode) : 0u, 0u});
  ApplyQuality();
  const DisplayModeRecord desktop = m_modes->GetDesktopMode(0);
  ReadScreenMetrics();
  m_adapterModes = ListAdapterModes();
  int width = m_width;
  int height = m_height;
  // A rate no display runs at (the file's value may be anything) is no choice at all.
  uint32_t refresh = m_refresh <= kMaxRefresh ? m_refresh : 0;
  if (!m_windowed) {
    // The first adapter mode of a size; null when the list has none.
    auto listed = [&](uint32_t w, uint32_t h) -> const DisplayModeRecord* {
      const auto it = std::find_if(m_adapterModes.begin(), m_adapterModes.end(),
                                   [&](const DisplayModeRecord& m) { return m.width == w && m.height == h; });
      return it == m_adapterModes.end() ? nullptr : &*it;
    };
    auto sameSize = [&](const DisplayModeRecord& m) { return int(m.width) == width && int(m.height) == height; };
    auto exact = std::find_if(m_adapterModes.begin(), m_adapterModes.end(),
                              [&](const DisplayModeRecord& m) { return sameSize(m) && m.refresh == refresh; });
    if (exact == m_adapterModes.end()) {
      uint32_t lowest = 0;
      for (const DisplayModeRecord& m : m_adapterModes)
        if (sameSize(m) && (lowest == 0 || m.refresh < lowest))
          lowest = m.refresh;
      if (lowest != 0) {
        refresh = lowest;
      } else {
        const DisplayModeRecord* chosen = nullptr;
        for (const DisplayModeRecord& size : kFallbackSizes)
          if (!chosen)
            chosen = listed(size.width, size.height);
        // A display that lists none of them (a virtual one often lists its own size alone)
        // still runs its desktop's mode.
        if (!chosen)
          chosen = listed(desktop.width, desktop.height);
        if (chosen) {
          width = int(chosen->width);
          height = int(chosen->height);
          refresh = chosen->refresh;
        } else {
          // A display that lists neither the sizes nor its desktop's: play in a window the
          // size of the desktop rather than refuse to start.
          xk_Log_Printf("CONFIG: Can't find a graphics mode to use; playing in a %ux%u window\n",
                        desktop.width, desktop.height);
          m_windowed = m_pendingWindowed = m_fallbackWindowed = true;
          width = int(desktop.width ? desktop.width : m_desktopWidth);
          height = int(desktop.height ? desktop.height : m_desktopHeight);
          refresh = desktop.refresh ? desktop.refresh : kAssumedRefresh;
        }
      }
    }
  }
  if (m_windowed) {
    if (width < 100)
      width = 1024;
    if (height < 100)
      height = 768;
    // A window never outgrows the desktop it lives on nor the largest surface a device makes:
    // a size from the file that no device could make would stop every start.
    const int ceilingWidth = m_desktopWidth > 0 ? std::min(int(m_desktopWidth), kMaxWindowSide) : kMaxWindowSide;
    const int ceilingHeight = m_desktopHeight > 0 ? std::min(int(m_desktopHeight), kMaxWindowSide) : kMaxWindowSide;
    width = std::min(width, ceilingWidth);
    height = std::min(height, ceilingHeight);
  }
  m_width = width;
  m_height = height;
  m_refresh = refresh;
  if (m_windowed)
    OfferFirstStartWindow();
  // The options show the mode that runs, even one the offered list would not hold.
  m_currentIndex = OfferRunningSize();
  m_pendingIndex = m_currentIndex;
  m_pendingWindowed = m_windowed;
  // Going back returns to the mode that ran before a change the player has not answered yet;
  // while none waits, that is the mode that runs now (a first start's window included, which
  // the list read before it had no place for).
  if (!m_unconfirmed || m_desktopChanged) {
    m_fallbackIndex = m_currentIndex;
    m_fallbackWindowed = m_windowed;
  }
  m_desktopChanged = false;
  Write();
}

DisplayModeRecord CGameConfigFile::FirstStartSize() const
{
  const float aspect = m_desktopHeight ? float(m_desktopWidth) / float(m_desktopHeight) : 0.0f;
  return aspect >= 1.6f ? DisplayModeRecord{1280, 720, kAssumedRefresh, 0} : DisplayModeRecord{1024, 768, kAssumedRefresh, 0};
}

int CGameConfigFile::InsertOffered(const DisplayModeRecord& mode)
{
  if (const int index = FindOffered(int(mode.width), int(mode.height)); index >= 0)
    return index;
  const auto at = std::find_if(m_offered.begin(), m_offered.end(), [&](const DisplayModeRecord& m) {
    return m.width != mode.width ? m.width > mode.width : m.height > mode.height;
  });
  const int index = int(at - m_offered.begin());
  m_offered.insert(at, mode);
  // The other indices move up past the new entry.
  for (int* other : {&m_currentIndex, &m_pendingIndex, &m_fallbackIndex})
    if (*other >= index)
      ++*other;
  return index;
}

int CGameConfigFile::OfferRunningSize()
{
  return InsertOffered({uint32_t(m_width), uint32_t(m_height), m_refresh ? m_refresh : kAssumedRefresh, 0});
}

void CGameConfigFile::OfferFirstStartWindow()
{
  const DisplayModeRecord size = FirstStartSize();
  if (size.width <= m_desktopWidth && size.height <= m_desktopHeight)
    InsertOffered(size);
}

void CGameConfigFile::SetWindowed(bool windowed)
{
  // Without a file the player has chosen nothing yet: the switch's mode is the first choice.
  if (!m_fileRead) {
    m_windowed = m_pendingWindowed = m_fallbackWindowed = windowed;
    return;
  }
  if (!m_runOnly && windowed == m_windowed)
    return;
  if (!m_runOnly) {
    m_kept = {uint32_t(m_width), uint32_t(m_height), m_refresh, m_windowed ? 1u : 0u};
    m_runOnly = true;
  }
  m_windowed = m_pendingWindowed = m_fallbackWindowed = windowed;
}

void CGameConfigFile::BuildModeList(int width, int height)
{
  m_adapterModes.clear();
  m_offered.clear();
  ReadScreenMetrics();
  m_adapterModes = ListAdapterModes();
  std::stable_sort(m_adapterModes.begin(), m_adapterModes.end(), [](const DisplayModeRecord& a, const DisplayModeRecord& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
  for (const DisplayModeRecord& m : m_adapterModes) {
    const float aspect = float(m.width) / float(m.height);
    if (m.refresh != 60 || aspect < 1.3f || aspect > 1.78f || m.height <= 599 || m.width <= 799 ||
        m.height > m_desktopHeight || m.width > m_desktopWidth)
      continue;
    if (int(m.width) == width && int(m.height) == height)
      m_currentIndex = m_pendingIndex = int(m_offered.size());
    m_offered.push_back(m);
  }
  if (m_windowed)
    OfferFirstStartWindow();
}

void CGameConfigFile::PublishModeList(lua_State* L) const
{
  lua_newtable(L);
  for (size_t i = 0; i < m_offered.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%ux%u", m_offered[i].width, m_offered[i].height);
    lua_pushstring(L, text);
    lua_rawseti(L, -2, int(i + 1));
  }
  lua_setglobal(L, "resolution");
}

bool CGameConfigFile::CheckDesktopChanged()
{
  if (!m_windowed || m_desktopChanged || m_applyRequest)
    return false;
  uint32_t width = 0;
  uint32_t height = 0;
  m_modes->GetScreenMetrics(&width, &height);
  if (width == m_desktopWidth && height == m_desktopHeight)
    return false;
  m_desktopChanged = true;
  return true;
}

bool CGameConfigFile::TakeApplyRequest()
{
  const bool request = m_applyRequest;
  m_applyRequest = false;
  return request;
}

int CGameConfigFile::FindOffered(int width, int height) const
{
  for (size_t i = 0; i < m_offered.size(); ++i)
    if (int(m_offered[i].width) == width && int(m_offered[i].height) == height)
      return int(i);
  return -1;
}

void CGameConfigFile::TakeOfferedSize(int index)
{
  if (index >= 0 && index < int(m_offered.size())) {
    m_width = int(m_offered[size_t(index)].width);
    m_height = int(m_offered[size_t(index)].height);
  }
}

std::string CGameConfigFile::FormatText() const
{
  std::string text;
  auto add = [&text](const char* key, long long value, bool isUnsigned = false) {
    char line[96];
    std::snprintf(line, sizeof line, isUnsigned ? "\n[%s]\n%llu\n" : "\n[%s]\n%lld\n", key, value);
    text += line;
  };
  const DisplayModeRecord mode = FileMode();
  add("width", int(mode.width));
  add("height", int(mode.height));
  add("refresh", mode.refresh, true);
  add("aa_mode", m_aaMode);
  add("depth", 32);
  add("fullscreen", mode.format != 0 ? 0 : 1);
  add("reflections", m_reflections ? 1 : 0);
  add("language", m_language);
  add("quality", m_quality);
  add("SFX", m_sfx);
  add("NumShadow", m_numShadow);
  add("ShadowQual", m_shadowQual);
  return text;
}

DisplayModeRecord CGameConfigFile::FileMode() const
{
  // A mode forced by a switch runs for this run only, and a mode not yet kept may be one the
  // player cannot see: the file keeps the one it held.
  if (m_unconfirmed)
    return m_confirmed;
  if (m_runOnly)
    return m_kept;
  return {uint32_t(m_width), uint32_t(m_height), m_refresh, m_windowed ? 1u : 0u};
}

int CGameConfigFile::Write()
{
  if (m_path.empty())
    return -1;
  // Written whole beside the old file and renamed over it, so a failed write never leaves a
  // half-written settings file.
  const std::string text = FormatText();
  std::error_code error;
  if (!XK::xk_Os_ReplaceUserFile(m_path, text.data(), text.size(), &error)) {
    m_writeFailure = error.message();
    xk_Log_Printf("CONFIG: [%s] cannot be replaced: %s\n", m_path.c_str(), m_writeFailure.c_str());
    return -1;
  }
  m_writeFailure.clear();
  return 0;
}

// The script object "config". "GetFullScreenMode"/"SetFullScreenMode" carry the windowed flag
// itself (true = windowed); the menu scripts rely on that.

int CGameConfigFile::SavePCConfigFile(IStack&)
{
  const DisplayModeRecord before = FileMode();
  bool changed = false;
  if (m_pendingWindowed != m_windowed) {
    m_windowed = m_pendingWindowed;
    changed = true;
  }
  if (m_pendingIndex != m_currentIndex) {
    m_currentIndex = m_pendingIndex;
    TakeOfferedSize(m_currentIndex);
    changed = true;
  }
  m_applyRequest = changed;
  if (changed && !m_unconfirmed) {
    m_confirmed = before;
    m_unconfirmed = true;
  }
  // The player's own choice of mode is kept from now on, whatever a switch forced.
  m_runOnly = m_runOnly && !changed;
  Write();
  m_reverted = false;
  return 0;
}

int CGameConfigFile::DiscardChanges(IStack&)
{
  m_pendingWindowed = m_windowed;
  m_pendingIndex = m_currentIndex;
  return 0;
}

int CGameConfigFile::GetFullScreenMode(IStack& stream)
{
  stream.PushBool(m_pendingWindowed);
  return 1;
}

int CGameConfigFile::SetFullScreenMode(IStack& stream)
{
  bool windowed = false;
  stream.PopBool(windowed);
  m_pendingWindowed = windowed;
  return 0;
}

int CGameConfigFile::SetResolution(IStack& stream)
{
  int32_t value = 0;
  stream.PopS32(value);
  if (value >= 1 && value <= int(m_offered.size()))
    m_pendingIndex = value - 1;
  return 0;
}

int CGameConfigFile::GetResolution(IStack& stream)
{
  stream.PushS32(m_pendingIndex + 1);
  return 1;
}

int CGameConfigFile::getNumberofPossibleResolutions(IStack& stream)
{
  stream.PushS32(int32_t(m_offered.size()));
  return 1;
}

int CGameConfigFile::AreThereResolutionChangesPending(IStack& stream)
{
  stream.PushBool(m_pendingIndex != m_currentIndex || m_pendingWindowed != m_windowed);
  return 1;
}

int CGameConfigFile::RevertToFallback(IStack&)
{
  m_windowed = m_pendingWindowed = m_fallbackWindowed;
  m_currentIndex = m_pendingIndex = m_fallbackIndex;
  TakeOfferedSize(m_currentIndex);
  m_runOnly = false;
  m_unconfirmed = false;
  Write();
  m_reverted = true;
  // The window goes back to the mode too (the application applies it and asks nothing).
  m_applyRequest = true;
  return 0;
}

int CGameConfigFile::DiscardTheoldFallbacks(IStack& stream)
{
  m_fallbackWindowed = m_windowed;
  m_fallbackIndex = m_currentIndex;
  m_reverted = false;
  // The kept mode reaches the file now; a write that fails is the player's to know (the next
  // start would come back in the old mode): its reason, "" when written.
  bool failed = false;
  if (m_unconfirmed) {
    m_unconfirmed = false;
    failed = Write() != 0;
  }
  stream.PushCString(failed ? m_writeFailure.c_str() : "");
  return 1;
}

int CGameConfigFile::PromptRezChange(IStack&)
{
  m_applyRequest = true;
  return 0;
}

const char* const CGameConfigFile::kLuaTypeName = "Halden_CGameConfigFileCallBack";

const XK::LuaMethodRow<CGameConfigFile> CGameConfigFile::kLuaMethods[] = {
    {"SavePCConfigFile", &CGameConfigFile::SavePCConfigFile},
    {"DiscardChanges", &CGameConfigFile::DiscardChanges},
    {"GetFullScreenMode", &CGameConfigFile::GetFullScreenMode},
    {"SetFullScreenMode", &CGameConfigFile::SetFullScreenMode},
    {"SetResolution", &CGameConfigFile::SetResolution},
    {"GetResolution", &CGameConfigFile::GetResolution},
    {"getNumberofPossibleResolutions", &CGameConfigFile::getNumberofPossibleResolutions},
    {"AreThereResolutionChangesPending", &CGameConfigFile::AreThereResolutionChangesPending},
    {"RevertToFallback", &CGameConfigFile::RevertToFallback},
    {"DiscardTheoldFallbacks", &CGameConfigFile::DiscardTheoldFallbacks},
    {"PromptRezChange", &CGameConfigFile::PromptRezChange},
    {nullptr, nullptr},
};
