-- The loading screen, drawn by the loading-screen menu system while the game's data loads.
-- A stand-in until the front end's own screens land: a dark panel, the title and a line
-- that tells the player what is happening.

local PANEL = { 18, 24, 44 }
local TITLE = { 235, 205, 120 }
local LINE = { 200, 200, 210 }

-- Times the application asks before the screen gives way, so even a fast load shows it for a
-- few frames (each ask is a frame: under load a larger count holds start-up back for long).
local MIN_ASKS = 4
local asks = 0

LoadingPanel = {}

function LoadingPanel.initialise(item, menu, description)
    local face = item:create_graphic()
    face:set_size(description.w, description.h)
    face:set_colour(PANEL[1], PANEL[2], PANEL[3])
    local title = item:create_text()
    title:set_font("title")
    title:set_text("TOLMARAN")
    title:set_size(description.w, 80)
    title:set_position(0, 280)
    title:set_text_alignment(4)
    title:set_colour(TITLE[1], TITLE[2], TITLE[3])
    local line = item:create_text()
    line:set_font("body")
    line:set_text("Loading...")
    line:set_size(description.w, 40)
    line:set_position(0, 380)
    line:set_text_alignment(4)
    line:set_colour(LINE[1], LINE[2], LINE[3])
end

LoadingScreen = {}

function LoadingScreen.initialise(menu, description)
    menu:add_items({
        { script = "LoadingPanel", id = 1, x = 0, y = 0, w = 1280, h = 720 },
    })
end

-- Asked by the application once the game's data has loaded.
function get_is_loading_finished()
    asks = asks + 1
    return asks >= MIN_ASKS
end

-- Asked while a game is being built: the loading screen is ready to give way to the game.
function get_is_loading_screen_ready()
    return true
end

-- The front end shows the screen for a game being built: the picture number (a career
-- mission, 0 for Classic, a map's picture, or -9..-1 for a random one) and whether it is a
-- career game.
function show_loading_screen(picture, career)
    ui:pop_all()
    ui:push(loading_menu)
end

function hide_loading_screen()
    ui:pop_all()
end

-- The game has been built; the screen may give way once it is ready.
function finished_actual_loading()
end

ui:add_font("title", "SANS_BOLD_TITLE", 1, 1)
ui:add_font("body", "SANS_MEDIUM", 1, 1)
loading_menu = ui:create_menu("LoadingScreen", { name = "loading_screen" })
