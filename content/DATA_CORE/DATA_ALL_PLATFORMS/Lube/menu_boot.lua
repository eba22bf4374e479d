-- The main menu system's boot script, a stand-in until the front end's menus land: the start
-- screen ("press_start") and a first menu ("main") of three entries, driven by the keys and the
-- pointer. Opening the first menu tells the application the menus are up (state 6); choosing
-- "Play" starts a game of the session as it stands and "Quit" ends the program, both through the
-- "game" object.

local PANEL = { 18, 24, 44 }
local IDLE = { 50, 60, 100 }
local LIT = { 235, 205, 120 }
local TEXT = { 20, 24, 40 }
local LABEL = { 240, 240, 240 }

local function paint(item, colour)
    item:get_part_by_index(1):set_colour(colour[1], colour[2], colour[3])
end

Backdrop = {}

function Backdrop.initialise(item, menu, description)
    local face = item:create_graphic()
    face:set_size(description.w, description.h)
    face:set_colour(PANEL[1], PANEL[2], PANEL[3])
    local title = item:create_text()
    title:set_font("title")
    title:set_text(description.title or "TOLMARAN")
    title:set_size(description.w, 80)
    title:set_position(0, 90)
    title:set_text_alignment(4)
    title:set_colour(LIT[1], LIT[2], LIT[3])
end

-- Who plays and what: the active profile's name and the session's game type, read from the
-- application's published objects.
Caption = {}

function Caption.initialise(item, menu, description)
    local text = item:create_text()
    text:set_font("body")
    text:set_text("Profile: " .. profile:get_active():get_name() .. "    Game type: " .. game_session:get_game_type())
    text:set_size(description.w, description.h)
    text:set_position(0, 0)
    text:set_text_alignment(4)
    text:set_colour(LABEL[1], LABEL[2], LABEL[3])
end

Button = {}

function Button.initialise(item, menu, description)
    local face = item:create_graphic()
    face:set_size(description.w, description.h)
    local label = item:create_text()
    label:set_font("body")
    label:set_text(description.label)
    label:set_size(description.w, description.h)
    label:set_position(0, 0)
    label:set_text_alignment(4)
    label:set_colour(LABEL[1], LABEL[2], LABEL[3])
    paint(item, IDLE)
end

function Button.on_select(item, menu)
    paint(item, LIT)
    item:get_part_by_index(2):set_colour(TEXT[1], TEXT[2], TEXT[3])
end

function Button.on_deselect(item, menu)
    paint(item, IDLE)
    item:get_part_by_index(2):set_colour(LABEL[1], LABEL[2], LABEL[3])
end

function Button.on_activate(item, menu)
    if item:get_item_id() == 1 then
        game:start(0, 0)
    elseif item:get_item_id() == 3 then
        game:quit()
    end
end

local function navigate(menu, input)
    if input:control_triggered(CONTROL_FRONTEND_DOWN) then
        return menu:select_down_item()
    elseif input:control_triggered(CONTROL_FRONTEND_UP) then
        return menu:select_up_item()
    elseif input:control_triggered(CONTROL_FRONTEND_SELECT) then
        return menu:activate_selected_item()
    end
    return false
end

Main = {}

function Main.initialise(menu, description)
    menu:add_items({
        { script = "Backdrop", id = 10, x = 0, y = 0, w = 1280, h = 720 },
        { script = "Button", id = 1, x = 440, y = 240, w = 400, h = 80, label = "Play", is_selectable = true, is_default = true },
        { script = "Button", id = 2, x = 440, y = 360, w = 400, h = 80, label = "Options", is_selectable = true },
        { script = "Button", id = 3, x = 440, y = 480, w = 400, h = 80, label = "Quit", is_selectable = true },
    })
end

Main.on_input = navigate

function Main.on_mouse_over_item(menu, item)
    if item then
        menu:select_item(item)
    end
end

function Main.on_mouse(menu, input, x, y)
    if input:is_mouse_click() then
        menu:activate_selected_item()
    end
end

PressStart = {}

function PressStart.initialise(menu, description)
    menu:add_items({
        { script = "Backdrop", id = 10, x = 0, y = 0, w = 1280, h = 720 },
        { script = "Caption", id = 11, x = 240, y = 300, w = 800, h = 60 },
        { script = "Button", id = 1, x = 390, y = 420, w = 500, h = 80, label = "Press Enter to start", is_selectable = true, is_default = true },
    })
end

function PressStart.on_input(menu, input)
    if input:control_triggered(CONTROL_FRONTEND_SELECT) then
        -- push, not push_menu: the first menu must take the focus, or the keys keep going to
        -- this screen underneath it.
        ui:push(main_menu)
        game:on_show_main_menu()
        return true
    end
    return false
end

Pointer = {}

ui:add_font("title", "SANS_BOLD_TITLE", 1, 1)
ui:add_font("body", "SANS_LARGE", 1, 1)
ui:create_pointer("Pointer")
ui:set_pointer_screen(1)
main_menu = ui:create_menu("Main", { name = "main" })
ui:create_menu("PressStart", { name = "press_start" })
