#pragma once
// CGameConfigFile: the display and quality settings kept in "config.cfg" in the user's data
// directory. It chooses the display mode the graphics root starts with, keeps the list of
// screen sizes offered to the player, publishes that list to the menu scripts as the global
// "resolution", and lets the options menu change the size and the windowed flag through the
// script object "config" with a confirm-or-revert protocol.
//
// One instance for the process (Instance()), made by the application's initialisation and
// never deleted. Display modes come through an IDisplayModeSource, so the choice can be
// tested against any desktop; the program's source is the engine's display layer.
//
// Threads: main thread only (the menu scripts call the rows on the main menu thread).

#include "engine/script/lua_class.h"
#include "engine/script/stack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

class IStack;
namespace XK {
class IOs;
}

// One display mode: size, refresh rate in Hz and the display layer's format number.
struct DisplayModeRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;
  uint32_t format = 0;
  bool operator==(const DisplayModeRecord&) const = default;
};

// What the settings ask of the display: the desktop's mode, the screen's size and every mode
// adapter `adapter` offers. A virtual display may answer a refresh rate of 0 ("unknown").
class IDisplayModeSource {
public:
  virtual ~IDisplayModeSource() = default;
  virtual DisplayModeRecord GetDesktopMode(int adapter) = 0;
  // The screen's size in pixels (the desktop the window lives on).
  virtual void GetScreenMetrics(uint32_t* width, uint32_t* height) = 0;
  virtual std::vector<DisplayModeRecord> EnumerateModes(int adapter, bool windowed) = 0;
};

// The display layer of the running engine (valid once the engine has started).
IDisplayModeSource* xk_GameConfig_EngineDisplayModes();
// The modes of the OS layer's monitors; the OS layer is not owned and outlives the source.
std::unique_ptr<IDisplayModeSource> xk_GameConfig_OsDisplayModes(XK::IOs* os);

class CGameConfigFile : public XK::CLuaClass<CGameConfigFile> {
public:
  static constexpr const char* kFileName = "config.cfg";
  // A virtual display that reports refresh 0 is taken to run at this rate.
  static constexpr uint32_t kAssumedRefresh = 60;
  // The largest window side: the largest surface the device layer makes.
  static constexpr int kMaxWindowSide = 8192;
  // The highest refresh rate taken from the file; above it the rate is "not chosen" (0).
  static constexpr uint32_t kMaxRefresh = 1000;

  // Becomes the instance; the source is not owned and must outlive the object.
  explicit CGameConfigFile(IDisplayModeSource* modes);
  ~CGameConfigFile() override;
  CGameConfigFile(const CGameConfigFile&) = delete;
  CGameConfigFile& operator=(const CGameConfigFile&) = delete;
  static CGameConfigFile* Instance();

  void SetDefaults();
  // Reads the file (a full path) and chooses the display mode; without the file, sizes the
  // screen from the desktop's aspect and writes nothing. Later writes go to the same path.
  void Read(const std::string& path);
  // Writes the whole file through a temporary file and a rename: 0, or -1 when it cannot be
  // written (the old file is then left as it was).
  int Write();
  // The display mode the file holds.
  DisplayModeRecord FileMode() const;
  // Makes width, height and refresh a usable mode and writes the file. Full screen at a size
  // the display does not list takes the first listed of 1280 x 720, 1024 x 768, 800 x 600 and
  // 640 x 480, else the desktop's own size; when none is listed it falls back to a window at
  // the desktop size and logs "Can't find a graphics mode to use" instead of ending the program.
  // While no change waits for the player's answer, the mode chosen is the one to go back to.
  void ChooseDisplayMode();
  // The picture quality for the renderer the display started with (its driver's name), when
  // the file chose none: the fastest level on a software rasteriser, the full picture
  // otherwise. The choice is applied and written. Called once the display has started.
  void ChooseQualityForRenderer(const char* renderer);
  int GetQuality() const { return m_quality; }
  void BuildModeList(int width, int height);
  // Sets the global "resolution" of the state: "WxH" of each offered mode, from 1.
  void PublishModeList(lua_State* L) const;
  // True once when, while windowed, the desktop size has changed.
  bool CheckDesktopChanged();

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  uint32_t GetRefresh() const { return m_refresh; }
  bool IsWindowed() const { return m_windowed; }
  bool IsReverted() const { return m_reverted; }
  // Reads and clears the apply request.
  bool TakeApplyRequest();
  const std::vector<DisplayModeRecord>& GetOfferedModes() const { return m_offered; }
  int GetCurrentModeIndex() const { return m_currentIndex; }
  int GetPendingModeIndex() const { return m_pendingIndex; }
  const std::string& GetPath() const { return m_path; }
  // The windowed flag the command line forces ("-window" / "-fullscreen"), before a choice.
  // A flag other than the file's holds for this run only: the file keeps its own mode until
  // the player commits or reverts a change in the options. Without a file it is the first
  // choice and is kept.
  void SetWindowed(bool windowed);

  // The script object "config".
  static const char* const kLuaTypeName;
  static const XK::LuaMethodRow<CGameConfigFile> kLuaMethods[];
  int SavePCConfigFile(IStack& stream);
  int DiscardChanges(IStack& stream);
  int GetFullScreenMode(IStack& stream);
  int SetFullScreenMode(IStack& stream);
  int SetResolution(IStack& stream);
  int GetResolution(IStack& stream);
  int getNumberofPossibleResolutions(IStack& stream);
  int AreThereResolutionChangesPending(IStack& stream);
  int RevertToFallback(IStack& stream);
  int DiscardTheoldFallbacks(IStack& stream);
  int PromptRezChange(IStack& stream);

  // The file's text for the current settings (what Write writes).
  std::string FormatText() const;

private:
  int FindOffered(int width, int height) const;
  // A mode's place in the offered list (sorted by width, then height), added there when the list
  // lacks it; the indices past it move up.
  int InsertOffered(const DisplayModeRecord& mode);
  // The running size's place in the offered list, added there when the list lacks it.
  int OfferRunningSize();
  // The window a first start opens on this desktop (1280 x 720 on a wide one, else 1024 x 768).
  DisplayModeRecord FirstStartSize() const;
  // A window may take any size the desktop holds, while a virtual display may list its own size
  // alone: the first start's window stays offered, so a window made larger can go back.
  void OfferFirstStartWindow();
  void TakeOfferedSize(int index);
  void ReadScreenMetrics();
  // Gives the engine what "quality", "NumShadow" and "ShadowQual" draw.
  void ApplyQuality() const;
  std::vector<DisplayModeRecord> ListAdapterModes();

  IDisplayModeSource* m_modes;
  std::string m_path;

  int m_width = 800;
  int m_height = 600;
  uint32_t m_refresh = 0;
  int m_aaMode = 0;
  bool m_windowed = false;
  bool m_reflections = false;
  int m_language = 0;
  int m_quality = 0;
  bool m_qualityChosen = false;  // the file gave "quality", or the renderer chose it
  int m_sfx = 1;
  int m_numShadow = 3;
  int m_shadowQual = 1;

  int m_currentIndex = 0;
  int m_pendingIndex = 0;
  int m_fallbackIndex = 0;
  bool m_pendingWindowed = false;
  bool m_fallbackWindowed = false;
  bool m_reverted = false;
  bool m_desktopChanged = false;
  bool m_applyRequest = false;
  // A switch forced the windowed flag for this run; m_kept holds the file's mode (format: 1
  // for windowed).
  bool m_runOnly = false;
  bool m_fileRead = false;  // Read found the file
  DisplayModeRecord m_kept;
  // A new mode was applied and waits for the player's answer: the file keeps the mode it held
  // (m_confirmed, format as m_kept) until the answer is to keep it, so a run ended meanwhile
  // starts again in a mode the player has seen work.
  bool m_unconfirmed = false;
  DisplayModeRecord m_confirmed;
  std::string m_writeFailure;  // why the last write failed; "" when it did not
  std::vector<DisplayModeRecord> m_adapterModes;
  std::vector<DisplayModeRecord> m_offered;
  uint32_t m_desktopWidth = 0;
  uint32_t m_desktopHeight = 0;
};
