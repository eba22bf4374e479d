// CLubeMIPDataPlayer: the data player part, a cursor over the records of one layer of a loaded
// animation data set.
//
// The menu animation player plays layers through one; a script may also make one as a part of an
// item ("create_data") and step through the records itself, reading each record's opcode, index
// and arguments. It draws nothing, takes no input and survives the removal of an item's parts. The player
// holds one use of its data set, taken from and given back to the shared data manager. Its
// parameter stream (GetStream) reads the current record's arguments for a part method. Advancing
// past a layer's end record moves into the next layer; past the last record there is no current
// record. Main thread only.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/data_stack.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <memory>

namespace XK {

class CLubeAnimationData;

class CLubeMIPDataPlayer final : public CLuaClass<CLubeMIPDataPlayer>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPDataPlayer>* const kLuaMethods;

    CLubeMIPDataPlayer();
    ~CLubeMIPDataPlayer() override;
    CLubeMIPDataPlayer(const CLubeMIPDataPlayer&) = delete;
    CLubeMIPDataPlayer& operator=(const CLubeMIPDataPlayer&) = delete;

    void Update() override {}
    void Render(const xkM23&, std::uint32_t) override {}
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "data player vm"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    // Releases the held set, then acquires the named one; true when a set was obtained. No layer
    // is selected.
    bool Load(const char* name);
    // Makes the layer's first record current (a seek of the layer found last rewinds it); false,
    // with no current record, for a missing layer or without a set.
    bool SeekLayer(int number);
    // Makes the layer start current again; false when there is none.
    bool Rewind();
    // Moves to the next record.
    void Advance();

    bool HasRecord() const { return m_data && m_current; }
    // The current record's fields; -1 (count 0) without one.
    int GetOpcode() const;
    int GetIndex() const;
    int GetArgumentCount() const;
    CLubeMIPDataStack& GetStream() { return *m_stream; }
    CLubeAnimationData* GetData() const { return m_data; }

    int LuaLoad(IStack& stream);
    int LuaSetLayer(IStack& stream);
    int LuaGetOpcode(IStack& stream);
    int LuaGetIndex(IStack& stream);
    int LuaGetParms(IStack& stream);
    int LuaStep(IStack& stream);
    int LuaSeekStart(IStack& stream);
    int LuaGetFileName(IStack& stream);

private:
    friend class CLubeMIPDataStack;

    void Unload();
    void SetCurrent(const std::uint32_t* record);

    CLubeAnimationData* m_data = nullptr;
    std::unique_ptr<CLubeMIPDataStack> m_stream;
    int m_layerNumber = -1;
    const std::uint32_t* m_current = nullptr;
    const std::uint32_t* m_layerStart = nullptr;
    const std::uint32_t* m_argument = nullptr;
    int m_argumentsLeft = 0;
};

// The part factory of the data player kind.
CLubeMenuItemPart* xk_Lube_CreateDataPlayer(CLubeMenuItem& item);

}  // namespace XK
