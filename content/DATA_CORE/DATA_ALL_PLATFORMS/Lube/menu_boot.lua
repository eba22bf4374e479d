-- The main menu system's boot script: the fonts, the pointer, every front-end screen and the
-- in-game HUD.
-- The application opens "press_start", "main", "career_new", "classic_new", "multiplayer" or
-- "reload_campaign" by name when it returns to the front end, and calls the functions below
-- and those of the screens ("make_dialog", "destroy_all_dialogs", ...) by name.

ui:add_font("title", "SANS_BOLD_TITLE", 1, 1)
ui:add_font("body", "SANS_LARGE", 1, 1)
ui:add_font("small", "SANS_SMALL", 1, 1)

-- The pointer: the window's own cursor is hidden over the menus, so the menus draw theirs, an
-- arrow with a dark rim ("X") around a light fill ("."), its tip the hot spot. Each row's runs
-- become flat parts.
Pointer = {}

local POINTER_SHAPE = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.XX..X",
    "XX  X..X",
    "X   X..X",
    "     X..X",
    "     X..X",
    "      XX",
}

function Pointer.initialise(item, menu, description)
    for y, row in ipairs(POINTER_SHAPE) do
        local x = 1
        while x <= #row do
            local mark = row:sub(x, x)
            local last = x
            while row:sub(last + 1, last + 1) == mark do
                last = last + 1
            end
            if mark ~= " " then
                fe_panel(item, nil, x - 1, y - 1, last - x + 1, 1, mark == "X" and FE.DARK or FE.LABEL)
            end
            x = last + 1
        end
    end
end

dofile("fe_look.lua")
ui:create_pointer("Pointer")
ui:set_pointer_screen(1)
dofile("fe_screens.lua")
dofile("fe_leaderboards.lua")
dofile("fe_setup.lua")
dofile("fe_network.lua")
dofile("campaign.lua")
dofile("fe_campaign.lua")
-- The tutorial before the HUD, whose dialogs ask it whether a step is held.
dofile("tutorial.lua")
dofile("hud.lua")

-- Called each time the application comes back to the front end, before it opens a screen:
-- nothing of a previous visit stays on the stack.
function on_start()
    ui:pop_all()
end
