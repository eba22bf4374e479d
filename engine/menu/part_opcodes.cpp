/*
 * Maps opcode numbers to the names of the script methods they stand for. One constant table serves
 * both functions: one hands out the whole table for walking, the other searches it for a single
 * number. The row numbered 128 closes the table and is not an opcode.
 */
#include "engine/menu/part_opcodes.h"

namespace XK {

namespace {

// Numbers have gaps (10 and 12 have no row), so a number is not a position in the table and has to
// be searched for. Names are spelled as in the script method tables: 71 is set_image_sequence,
// which the flip-book part binds under that name.
constexpr LubeOpcode kOpcodes[] = {
    {2, "set_size"},
    {3, "set_position"},
    {4, "move"},
    {5, "set_rotation"},
    {6, "rotate"},
    {7, "set_origin"},
    {8, "show"},
    {9, "hide"},
    {11, "set_image"},
    {13, "move_x"},
    {14, "move_y"},
    {15, "set_width"},
    {16, "set_height"},
    {17, "set_position_x"},
    {18, "set_position_y"},
    {19, "set_origin_x"},
    {20, "set_origin_y"},
    {21, "set_skew_x"},
    {22, "set_skew_y"},
    {30, "create_particles"},
    {31, "start_emitting"},
    {32, "set_emission_rate"},
    {33, "set_emission_speed"},
    {34, "set_emission_angle"},
    {35, "set_emission_spread"},
    {36, "set_particle_size_factor"},
    {37, "set_particle_size_variation"},
    {38, "set_particle_rotation_speed_factor"},
    {39, "set_particle_rotation_speed_spread"},
    {40, "set_max_particles"},
    {41, "set_global_space"},
    {42, "set_number_of_frames"},
    {43, "set_number_of_stages"},
    {44, "set_duration"},
    {45, "set_colour"},
    {46, "set_alpha"},
    {47, "set_stage_size"},
    {48, "set_acceleration_x"},
    {49, "set_acceleration_y"},
    {50, "set_rotation_speed"},
    {51, "stop_emitting"},
    {60, "wait"},
    {65, "audio_load"},
    {66, "audio_play"},
    {70, "create_animation"},
    {71, "set_image_sequence"},
    {72, "set_frame_time"},
    {74, "set_fb2_set_looping"},
    {75, "set_fb2_image"},
    {76, "set_fb2_set_num_frames"},
    {77, "set_fb2_set_frame_uv"},
    {78, "set_fb2_set_frame_page"},
    {79, "set_fb2_set_frame_size"},
    {80, "create_graphic"},
    {81, "set_uv"},
    {82, "set_crop"},
    {83, "set_normalised_origin"},
    {84, "set_as_folly"},
    {85, "set_brightness"},
    {86, "set_tint"},
    {87, "set_fb2_set_frame_image"},
    {90, "set_debug"},
    {91, "bring_to_front"},
    {95, "trigger_point"},
    {96, "trigger_point_simple"},
    {100, "content_end"},
    {101, "timeline_end"},
    {110, "stop"},
    {111, "play"},
    {128, "BAD_OPCODE!"},
};

}  // namespace

// No length comes with the pointer; a walk has to stop at the closing row.
const LubeOpcode* xk_Lube_Opcodes()
{
    return kOpcodes;
}

const char* xk_Lube_OpcodeName(int number)
{
    for (const LubeOpcode& op : kOpcodes) {
        // The second test keeps the closing row hidden: 128 matches its number but still ends in
        // null, as does a gap such as 10.
        if (op.number == number && number < kLubeOpcodeCount)
            return op.name;
    }
    return nullptr;
}

}  // namespace XK
