#pragma once
// The drawn part kinds' tests: a menu with one item whose script makes a graphic (global "g"),
// a tile ("t") and a frame ("f"), image records of known sizes, and the 2D commands a part
// queues when drawn with the identity transform.

#include "engine/menu/parts/frame_part.h"
#include "engine/menu/parts/graphic_part.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/menu/parts/tile_part.h"
#include "engine/menu/tests/menu_fixture.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"

#include <vector>

namespace XK::Test {

class DrawnPartTest : public MenuTest {
protected:
    DrawnPartTest()
    {
        xk_MenuParts_Install();
        xk_Draw2D_ResetState();
        for (const Sized& sized : {Sized{"TILE32", 32, 32}, Sized{"END64", 64, 16}, Sized{"BORDER64", 64, 64},
                                   Sized{"FILL40", 40, 20}, Sized{"UNSIZED", 0, 0}}) {
            xkImage* image = xk_Image_NewRecord(sized.name);
            image->width = std::int16_t(sized.width);
            image->height = std::int16_t(sized.height);
            images.push_back(image);
        }
        EXPECT_EQ(Run(R"(
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "B" } }) end
            B = {}
            function B.initialise(item, menu, d)
                g = item:create_graphic()
                t = item:create_tile()
                f = item:create_frame()
            end
            ui:create_menu("M", { name = "main" })
        )"),
                  "nil");
        const auto& parts = lube.Menus()[0]->Items()[0]->Root().Children();
        graphic = dynamic_cast<CLubeMIPGraphic*>(parts.at(0));
        tile = dynamic_cast<CLubeMIPTile*>(parts.at(1));
        frame = dynamic_cast<CLubeMIPFrame*>(parts.at(2));
    }
    ~DrawnPartTest() override
    {
        xk_DrawList_Discard();
        xk_DrawList_FreePool();
        lube.Shutdown();
        for (xkImage* image : images)
            EXPECT_EQ(xk_Image_Release(image), 0) << "the parts released their images";
    }

    // Draws the part alone with the identity transform; the commands it queued.
    std::vector<const DrawCommand*> Draw(CLubeMenuItemPart* part, std::uint32_t alpha = 255)
    {
        xk_DrawList_Discard();
        part->Render(*xk_M23_GetIdentity(), alpha);
        std::vector<const DrawCommand*> out;
        for (const DrawCommand* c = xk_DrawList_Head(); c; c = c->next)
            out.push_back(c);
        return out;
    }

    // The vertices of a vertex-run command.
    static std::vector<DrawVertex> Vertices(const DrawCommand* command)
    {
        const DrawVertex* first = xk_DrawList_Vertices() + command->data.run.first;
        return {first, first + command->data.run.vertexCount};
    }

    std::vector<xkImage*> images;
    CLubeMIPGraphic* graphic = nullptr;
    CLubeMIPTile* tile = nullptr;
    CLubeMIPFrame* frame = nullptr;

private:
    struct Sized {
        const char* name;
        int width, height;
    };
};

}  // namespace XK::Test
