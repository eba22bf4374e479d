#pragma once
// Engine error codes, their texts and the engine's last-error record.
//
// Engine operations return an int: 0 for success, otherwise one of the codes below. A failing
// operation also writes its code into the last-error record; a successful one leaves the record
// alone, so the record keeps the most recent failure ("sticky"). The record is process-wide and
// unguarded beyond atomicity: after concurrent failures it holds whichever was written last.
// Codes are grouped by the layer that raises them; not every code has a text.

namespace XK {

enum ErrorCode : int {
    ERR_NO_INDIRECT = -1,
    ERR_NONE = 0,
    // General engine, 1-75.
    ERR_NO_DIRECTDRAW = 2,
    ERR_NO_DIRECTDRAW_INTERFACE = 3,
    ERR_NO_EXCLUSIVE_ACCESS = 4,
    ERR_NO_D3D_INTERFACE = 5,
    ERR_SOUND_BUFFER = 6,
    ERR_NO_WINDOWS_INTERFACE = 7,
    ERR_VIDEO_MODE_TOO_HIGH = 8,
    ERR_UNSUPPORTED_VIDEO_MODE = 9,
    ERR_UNKNOWN = 10,
    ERR_CREATE_TEXTURE = 11,
    ERR_IMGMAP_ADDRESS = 12,
    ERR_IMGMAP_LOCKED = 13,
    ERR_OUT_OF_MEMORY = 14,
    ERR_IMGMAP_PIXEL_FORMAT = 16,
    ERR_BLIT = 17,
    ERR_NO_CLIPPER = 18,
    ERR_TIMER_START = 19,
    ERR_FILE_NOT_FOUND = 20,
    ERR_PARAMETER_RANGE = 21,
    ERR_IMGMAPS_SAME = 22,
    ERR_IMGMAP_CLIP = 23,
    ERR_IMGMAP_VOID = 24,
    ERR_NO_DINPUT = 25,
    ERR_NO_DINPUT2 = 26,
    ERR_CONTROL_CHARACTER = 27,
    ERR_NOT_FOR_WINDOWED = 28,
    ERR_3D_MODE = 29,
    ERR_INVALID_PARAMETER = 30,
    ERR_Z_BUFFER = 31,
    ERR_WAVE_FORMAT = 32,
    ERR_SOUND_NOT_INITIALISED = 33,
    ERR_INVALID_HANDLE = 34,
    ERR_INVALID_MATERIAL = 35,
    ERR_SCENE = 36,
    ERR_NO_ROOM = 37,
    ERR_ONCE_ONLY = 38,
    ERR_NOT_SPRITE = 39,
    ERR_NOT_TEXTURE = 40,
    ERR_WRONG_SIZE = 41,
    ERR_NOT_MODEL = 42,
    ERR_NOT_LIGHT = 43,
    ERR_NOT_CAMERA = 44,
    ERR_NOT_MATERIAL = 45,
    ERR_WINDOWED_ONLY = 46,
    ERR_SEARCH_RUNNING = 47,
    ERR_NO_SEARCH = 48,
    ERR_PICTURE_FORMAT = 49,
    ERR_BAD_ALIGNMENT = 50,
    ERR_NO_PARENT = 51,
    ERR_INVALID_VIEWPORT = 52,
    ERR_TOO_MANY_MODELS = 53,
    ERR_NOT_LUMP = 54,
    ERR_MODEL_SPLIT = 55,
    ERR_PHYSICS_INACTIVE = 56,
    ERR_NOT_FOUND = 57,
    ERR_LOCALISATION = 58,
    ERR_OUTDATED_VERSION = 59,
    ERR_BAD_DATA = 60,
    ERR_BAD_POOL_MEMORY = 61,
    ERR_NET_GENERIC = 62,
    ERR_NET_NOT_INITIALISED = 63,
    ERR_NET_NO_PROVIDER = 64,
    ERR_NET_MESSAGE_SIZE = 65,
    ERR_SOUND_EVENT = 66,
    ERR_NO_SHADOW_HULL = 67,
    ERR_DINPUT = 68,
    ERR_UNSUPPORTED = 69,
    ERR_TEXTURE_DECOMPRESS = 70,
    ERR_TEXTURE_COMPRESS = 71,
    ERR_NO_MODEL = 72,
    ERR_ALREADY_TEXTURE = 73,
    ERR_NO_PALETTE = 74,
    ERR_NO_MODEL_HULL = 75,
    // Memory manager, 83-102 (no texts).
    ERR_MEM_HEAP = 83,
    ERR_MEM_STACK_CREATE = 86,
    ERR_MEM_STACK_NO_OVERFLOW = 89,
    ERR_MEM_STACK_OVERFLOW_NODE = 90,
    ERR_MEM_STACK_RELEASED = 92,
    ERR_MEM_STACK_NOT_FOUND = 93,
    ERR_MEM_POOL_FIRST_BUNCH = 96,
    ERR_MEM_POOL_TABLE_FULL = 97,
    ERR_MEM_POOL_BUNCH = 100,
    ERR_MEM_ALIGNMENT = 101,
    ERR_MEM_CHILD_NODE = 102,
    // Engine objects, 105-121.
    ERR_PAD_POINTER = 105,
    ERR_BONE_DATA = 106,
    ERR_CONTACT_LIST = 107,
    ERR_NO_ANIMATION = 108,
    ERR_SKELETON_MISMATCH = 109,
    ERR_TIME_BACKWARDS = 110,
    ERR_ANIMATION_QUEUE = 111,
    ERR_NO_MORE_OBJECTS = 112,
    ERR_CHARACTER_STATE = 113,
    ERR_ANIMATION_BLEND = 114,
    ERR_NO_REFLECTIONS = 116,
    ERR_MODEL_OPTIMISED = 117,
    ERR_QUARK_NO_EMITTER = 118,
    ERR_QUARK_EMISSION = 119,
    ERR_CONTROL_ID = 121,
    // Network abstraction layer, 122-128.
    ERR_NAL_GENERIC = 122,
    ERR_NAL_SERVICE = 125,
    ERR_NAL_STATE = 126,
    ERR_NAL_ADDRESS = 127,
    ERR_NAL_CLUSTERS = 128,
    // Data distribution, 177-186.
    ERR_DD_GENERIC = 177,
    ERR_DD_RUN_LEVEL = 178,
    ERR_DD_MESSAGE_CLASS = 179,
    ERR_DD_SESSION_DESC = 180,
    ERR_DD_SESSION_FULL = 181,
    ERR_DD_SESSION_CLOSED = 182,
    ERR_DD_BUNDLES = 184,
    ERR_DD_PLAYER = 185,
    ERR_DD_MEMBER = 186,
    // Dynamics, 187-197.
    ERR_DYN_FORM_NOT_IN_LIST = 187,
    ERR_DYN_ROLLING_CACHE = 188,
    ERR_DYN_COPY_FACES = 189,
    ERR_DYN_COPY_VERTICES = 190,
    ERR_DYN_NO_MODELS = 191,
    ERR_DYN_FACE_LIST_FULL = 192,
    ERR_DYN_CONVEX_HULL = 194,
    ERR_DYN_NO_CACHE = 195,
    ERR_DYN_SPRING = 196,
    ERR_DYN_READ_WRITE = 197,
    // Fonts.
    ERR_FONT_DATA = 262,
};

} // namespace XK

// The constant text of an error code; "Invalid error code" for a code without one. Any thread.
const char* xk_ErrorText(int code);

// The last failure recorded by any engine operation (0 when none yet). Any thread.
int xk_LastError();
// Records a failure: a non-zero code is written to the last-error record, 0 leaves it alone.
// Returns the code, so a failing operation can end with `return xk_SetLastError(code);`.
int xk_SetLastError(int code);
// Empties the last-error record (tests, and callers that want to see a fresh failure).
void xk_ClearLastError();
