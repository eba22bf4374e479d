// Drawing the tile part at its cap (64 x 64 tiles, 16,384 vertices built, transformed and queued)
// and a graphic part (one quad), each frame's commands discarded after it.
#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/parts/graphic_part.h"
#include "engine/menu/parts/tile_part.h"
#include "engine/render/draw2d/draw_list.h"

#include <benchmark/benchmark.h>

namespace {

template <class Part>
void DrawEachFrame(benchmark::State& state, Part& part)
{
    XK::xkM23 world = *XK::xk_M23_GetIdentity();
    world.tx = 10.0f;
    world.ty = 20.0f;
    for (auto _ : state) {
        part.Render(world, 255);
        XK::xk_DrawList_Discard();
    }
}

void BM_TileDrawAtTheCap(benchmark::State& state)
{
    xkImage* image = xk_Image_NewRecord("BENCH_TILE");
    image->width = image->height = 8;
    {
        XK::CLubeMIPTile tile;
        tile.SetImage("BENCH_TILE");
        tile.SetSize(4096.0f, 4096.0f);
        DrawEachFrame(state, tile);
    }
    xk_Image_Release(image);
    XK::xk_DrawList_FreePool();
}
BENCHMARK(BM_TileDrawAtTheCap)->Unit(benchmark::kMicrosecond);

void BM_GraphicDraw(benchmark::State& state)
{
    XK::CLubeMIPGraphic graphic;
    graphic.SetSize(200.0f, 100.0f);
    graphic.m_crop[0] = 0.25f;
    DrawEachFrame(state, graphic);
    XK::xk_DrawList_FreePool();
}
BENCHMARK(BM_GraphicDraw);

}  // namespace
