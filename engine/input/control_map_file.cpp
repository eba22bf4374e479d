// Reading key-map files into the control table: the main file for every controller number,
// and further files that replace one controller's bindings control by control.

#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/data/script_file.h"
#include "engine/foundation/log/log.h"
#include "engine/input/control_wrapper_local.h"
#include "engine/input/input.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace XK {
namespace {

constexpr int kErrFileNotFound = 20;
constexpr int kExtraValueMax = 16;      // bindings per control in a further file
constexpr int kExtraKeyMax = 16;        // keys per binding in a further file
// Longer values are cut to this length before they are split into keys.
constexpr size_t kExtraValueChars = 127;
constexpr int kNameMax = 128;

constexpr const char* kOtherPlatforms[] = {"GC_", "XBOX_", "X360_", "PS2_", "PSP_", "WII_"};

// Only the start of the value is tested, ignoring case. "GC_X,PC_A" is passed over here, while
// "PC_A,GC_X" goes on to ParseKeys, which refuses it because GC_X is not in the key-name table.
bool OtherPlatform(const char* value) {
  for (const char* prefix : kOtherPlatforms) {
    if (strncasecmp(value, prefix, std::strlen(prefix)) == 0) {
      return true;
    }
  }
  return false;
}

// The keyboard element of key code k: the first use appends k to the assigned keys and
// gives it the next element of the keyboard map.
int AssignKeyElement(int k) {
  ControlWrapperState& s = xk_ControlWrapper_State();
  for (int i = 0; i < s.assignedCount; ++i) {
    if (s.assignedKeys[i] == k) {
      return xk_Keyboard_GetKeyElement(k);
    }
  }
  // Checked only for a new key, so keys already assigned still resolve when the list is full.
  if (s.assignedCount == kAssignedKeyMax) {
    XK_FATAL("Too many different keys mapped", "%s", "");
    return -1;
  }
  // Elements follow the order of first use: with three keys assigned, a new one gets element 3.
  // The number is given out even when there is no keyboard map to write it to.
  int n = s.assignedCount++;
  s.assignedKeys[n] = k;
  if (InputDevice* keyboard = xk_Input_GetKeyboard(); keyboard && keyboard->keyMap) {
    keyboard->keyMap[n] = static_cast<uint16_t>(k);
  }
  return n;
}

// A binding being read; keys beyond its limit are counted but not kept.
struct BindingReader {
  ControlKey keys[kExtraKeyMax];
  int count = 0;
  // With 18 valid names and a limit of 16, count stops at 16 and seen reaches 18, which is how
  // callers know to log the surplus.
  int seen = 0;
  bool bad = false;
};

// Parses "NAME,NAME,..." into key-name rows. The main file refuses empty names; further
// files skip them.
void ParseKeys(const char* text, int limit, bool skipEmpty, BindingReader* out) {
  // "PC_A,,PC_Z" yields two keys when empty names are skipped and a bad binding otherwise. A
  // trailing comma also counts as an empty name.
  const char* p = text;
  for (;;) {
    const char* comma = std::strchr(p, ',');
    size_t length = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    char name[kNameMax];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::min(length, sizeof name - 1)), p);
    if (length == 0) {
      out->bad = out->bad || !skipEmpty;
    } else if (int row = xk_ControlWrapper_FindKeyName(name); row < 0 || length >= sizeof name) {
      out->bad = true;
    } else {
      // The limit must not exceed kExtraKeyMax, the size of the keys array.
      if (out->count < limit) {
        const KeyName& k = xk_ControlWrapper_KeyNames()[row];
        out->keys[out->count++] = ControlKey{row, k.kind, k.code};
      }
      ++out->seen;
    }
    if (!comma) {
      return;
    }
    p = comma + 1;
  }
}

// Gives keyboard keys and mouse buttons their elements, once the binding is accepted; false
// when a key gets none (it must not turn into "any key").
bool AssignElements(BindingReader* b) {
  for (int i = 0; i < b->count; ++i) {
    ControlKey& k = b->keys[i];
    if ((k.kind == kKeyKindKeyboard || k.kind == kKeyKindMouseButton) && k.code >= 0) {
      // Replaces the key code with its element, so this must run only once per binding.
      k.code = AssignKeyElement(k.code);
      if (k.code < 0) {
        return false;
      }
    } else if (k.kind == kKeyKindKeyboard || k.kind == kKeyKindMouseButton) {
      // PC_MOUSE_ANY arrives as -2 and leaves as -1, the same as PC_ANY.
      k.code = -1;
    }
  }
  return true;
}

// Expects at least one key; the caller owns the allocated key array and frees it.
ControlBinding MakeBinding(const BindingReader& b) {
  ControlBinding binding{b.count, static_cast<ControlKey*>(xk_Mem_Alloc(sizeof(ControlKey) * b.count, 0))};
  std::memcpy(binding.keys, b.keys, sizeof(ControlKey) * b.count);
  return binding;
}

void Tell(int control, int binding, const char* text) {
  if (ControlBindingCallback callback = xk_ControlWrapper_State().callback) {
    callback(control, binding, text);
  }
}

// The main file's bindings of one control (the reader is at the section's first value).
int ReadMainSection(ScriptFile* reader, int control, ControlBinding* out) {
  const char* name = xk_ControlWrapper_State().names[control];
  int count = 0;
  bool warned = false;
  while (const char* value = xk_Script_ReadLine(reader)) {
    if (value[0] == '[') {
      break;
    }
    if (OtherPlatform(value)) {
      continue;
    }
    if (count == kControlBindingMax) {
      if (!warned) {
        xk_Log_Printf("INPUT: [%s] more than %d bindings; the rest are ignored", name, kControlBindingMax);
        warned = true;
      }
      continue;
    }
    BindingReader b;
    ParseKeys(value, kControlKeyMax, false, &b);
    // A refused binding takes no number, so the accepted ones stay numbered from 0 without gaps.
    if (b.bad || b.count == 0) {
      continue;
    }
    if (b.seen > kControlKeyMax) {
      xk_Log_Printf("INPUT: [%s] binding \"%s\" has more than %d keys; the rest are ignored", name, value,
                    kControlKeyMax);
    }
    if (!AssignElements(&b)) {
      continue;
    }
    std::string text = value;  // the callback may read further values
    out[count] = MakeBinding(b);
    Tell(control, count, text.c_str());
    ++count;
  }
  return count;
}

// Tries the name as given, then with the extension added: "keys" and then "keys.TXT".
ScriptFile* OpenMain(const char* fileName) {
  if (ScriptFile* reader = xk_Script_OpenExact(fileName)) {
    return reader;
  }
  char withExtension[1024];
  std::snprintf(withExtension, sizeof withExtension, "%s.TXT", fileName);
  return xk_Script_OpenExact(withExtension);
}

int FindControl(const char* name) {
  ControlWrapperState& s = xk_ControlWrapper_State();
  for (int c = 0; c < s.count; ++c) {
    if (s.names[c] && strcasecmp(s.names[c], name) == 0) {
      return c;
    }
  }
  return -1;
}

} // namespace

// Returns kControllerMax, or -1 when the file cannot be opened; the table then exists with no
// bindings. The names array is kept by pointer and must stay valid while the table is in use.
int xk_ControlWrapper_Initialise(const char* fileName, const char* const* names, int count) {
  xk_ControlWrapper_FreeMaps();
  ControlWrapperState& s = xk_ControlWrapper_State();
  s.names = names;
  s.count = count > 0 ? count : 0;
  s.controllers = kControllerMax;
  s.mainController = -1;
  s.activeController = -1;
  size_t bytes = sizeof(ControlSlot) * static_cast<size_t>(s.count) * kControllerMax;
  if (bytes > 0) {
    s.table = static_cast<ControlSlot*>(xk_Mem_Alloc(bytes, 0));
    std::memset(s.table, 0, bytes);
  }
  xk_ControlWrapper_RefreshControllers();

  ScriptFile* reader = fileName ? OpenMain(fileName) : nullptr;
  if (!reader) {
    return -1;
  }
  for (int c = 0; c < s.count; ++c) {
    if (!names[c] || !xk_Script_FindSection(reader, names[c], false)) {
      continue;
    }
    ControlBinding read[kControlBindingMax];
    int n = ReadMainSection(reader, c, read);
    // Every controller gets its own copy, so xk_ControlWrapper_LoadKeyMap can free and replace one
    // controller's bindings without touching the others.
    for (int controller = 0; controller < kControllerMax; ++controller) {
      ControlSlot* slot = xk_ControlWrapper_Slot(c, controller);
      slot->bindings = xk_ControlWrapper_CopyBindings(read, n);
      slot->bindingCount = n;
    }
    for (int b = 0; b < n; ++b) {
      xk_Mem_Free(read[b].keys);
    }
  }
  xk_Script_Close(reader);
  return kControllerMax;
}

// Returns 0, or kErrFileNotFound. Controls without a section keep their bindings, but a section
// with no usable value leaves its control with none on this controller.
int xk_ControlWrapper_LoadKeyMap(const char* fileName, int controller) {
  ScriptFile* reader = fileName ? xk_Script_OpenExact(fileName) : nullptr;
  if (!reader) {
    return kErrFileNotFound;
  }
  char header[kNameMax + 2];
  while (xk_Script_ReadSectionName(header, sizeof header, reader)) {
    std::string name(header);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
    }
    int control = FindControl(name.c_str());
    ControlBinding read[kExtraValueMax];
    int n = 0;
    // Counts refused values too, so at most 16 are looked at, and read cannot overflow.
    for (int values = 0; values < kExtraValueMax; ++values) {
      const char* value = xk_Script_PeekEnd(reader);
      if (!value) {
        break;
      }
      char text[kExtraValueChars + 1];
      std::snprintf(text, sizeof text, "%s", value);
      if (control < 0 || OtherPlatform(text)) {
        continue;
      }
      BindingReader b;
      ParseKeys(text, kExtraKeyMax, true, &b);
      if (b.bad || b.count == 0) {
        continue;
      }
      if (b.seen > kExtraKeyMax) {
        xk_Log_Printf("INPUT: [%s] binding \"%s\" has more than %d keys; the rest are ignored", name.c_str(), text,
                      kExtraKeyMax);
      }
      if (!AssignElements(&b)) {
        continue;
      }
      read[n] = MakeBinding(b);
      // The callback gets the first key's table name here, not the whole line as for the main
      // file.
      Tell(control, n, xk_ControlWrapper_KeyNames()[b.keys[0].row].name);
      ++n;
    }
    ControlSlot* slot = control >= 0 ? xk_ControlWrapper_Slot(control, controller) : nullptr;
    if (slot) {
      xk_ControlWrapper_FreeSlot(slot);
      slot->bindings = xk_ControlWrapper_CopyBindings(read, n);
      slot->bindingCount = n;
      // The old value referred to the list just freed.
      slot->lastBinding = 0;
    }
    // Runs even when there was no slot to fill, since the arrays read still have to be freed.
    for (int b = 0; b < n; ++b) {
      xk_Mem_Free(read[b].keys);
    }
  }
  xk_Script_Close(reader);
  return 0;
}

} // namespace XK
