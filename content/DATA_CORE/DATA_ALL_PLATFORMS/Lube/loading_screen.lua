-- The loading screen, drawn by the loading-screen menu system while the game's data loads and
-- while a game is being built. The application pushes it once at start-up; after that it
-- comes and goes through "show_loading_screen" and "hide_loading_screen".

local BACKDROP = { 14, 20, 38 }
local TITLE = { 236, 208, 128 }
local LINE = { 236, 236, 240 }
local DIM = { 150, 156, 176 }

-- Times the application asks before the screen gives way, so even a fast load shows it for a
-- few frames (each ask is a frame: under load a larger count holds start-up back for long).
local MIN_ASKS = 4
local asks = 0
local shown = true

dofile("campaign.lua")

-- The picture above the title: the map's own (LOADING_<picture number>, drawn from the map by
-- the content build), the first map's for a game on it or a Classic game. The line under the
-- title: the campaign mission being loaded, with its introduction under it, the Classic rules
-- or one of the general hints (they speak of the star games: a Classic game has its own line).
local HINTS = { "FE_HINT_1", "FE_HINT_2", "FE_HINT_3", "FE_HINT_4", "FE_HINT_5", "FE_HINT_6", "FE_HINT_7", "FE_HINT_8", "FE_HINT_9" }
local PICTURE = { x = 448, y = 30, w = 384, h = 216 }
local PART_PICTURE, PART_LINE, PART_INTRO = 2, 5, 6

local function text(item, font, x, y, w, h, c)
    local part = item:create_text()
    part:set_font(font)
    part:set_size(w, h)
    -- Raised by half its height: the text layer draws a middle-aligned line half a box low.
    part:set_position(x, y - h / 2)
    part:set_text_alignment(4)
    part:set_colour(c[1], c[2], c[3])
    return part
end

LoadingPanel = {}

function LoadingPanel.initialise(item, menu, description)
    local face = item:create_graphic()
    face:set_image("MENU_BACKDROP")
    -- The backdrop reaches half the canvas past each of its edges: a window of another shape
    -- than the canvas (which stands whole and centred in it) shows the backdrop to its edges.
    face:set_position(-description.w / 2, -description.h / 2)
    face:set_size(description.w * 2, description.h * 2)
    face:set_colour(BACKDROP[1], BACKDROP[2], BACKDROP[3])
    local picture = item:create_graphic()
    picture:set_position(PICTURE.x, PICTURE.y)
    picture:set_size(0, 0)
    text(item, "loading_title", 0, 280, description.w, 80, TITLE):set_text(ui:get_localised_string("FE_TITLE_GAME"))
    text(item, "loading_body", 0, 380, description.w, 40, LINE):set_text(ui:get_localised_string("FE_LOADING"))
    text(item, "loading_small", 0, 440, description.w, 40, DIM)
    text(item, "loading_small", 190, 540, 900, 120, DIM)
end

LoadingScreen = {}

function LoadingScreen.initialise(menu, description)
    menu:add_items({
        { script = "LoadingPanel", id = 1, x = 0, y = 0, w = 1280, h = 720 },
    })
end

local function set_text(panel, index, key)
    local part = panel and panel:get_part_by_index(index)
    if part then
        part:set_text(key and ui:get_localised_string(key) or "")
    end
end

-- Shows the loading screen for a game: `picture` is the mission number of a campaign game
-- (`career` true), the map's picture number (0 for a Classic game), or minus a hint number
-- for a game on the first map.
function show_loading_screen(picture, career)
    asks = 0
    if not shown then
        ui:push(loading_menu)
        shown = true
    end
    local mission = career and CAMPAIGN.missions[picture]
    local image, line, intro
    if mission then
        image, line, intro = mission.picture, mission.key, mission.intro
    elseif picture < 0 then
        image, line = 0, HINTS[-picture] or HINTS[1]
    else
        image, line = picture, picture == 0 and "FE_HINT_CLASSIC" or HINTS[picture % #HINTS + 1]
    end
    -- The panel's items exist once the screen is on the stack.
    local panel = loading_menu:get_item_by_id(1)
    local part = panel and panel:get_part_by_index(PART_PICTURE)
    if part then
        part:set_image("LOADING_" .. image)
        part:set_size(PICTURE.w, PICTURE.h)
        part:set_colour(255, 255, 255)
    end
    set_text(panel, PART_LINE, line)
    set_text(panel, PART_INTRO, intro)
end

function hide_loading_screen()
    if shown then
        ui:pop_all()
        shown = false
    end
end

-- Asked by the application once the game's data has loaded.
function get_is_loading_finished()
    asks = asks + 1
    return asks >= MIN_ASKS
end

-- The game has been built; the screen gives way at once.
function finished_actual_loading()
    asks = MIN_ASKS
end

function get_is_loading_screen_ready()
    return true
end

-- The loading screen's fonts under names of its own: the font registry serves the menus too,
-- and a name registered twice keeps answering with its first font.
ui:add_font("loading_title", "SANS_BOLD_TITLE", 1, 1)
ui:add_font("loading_body", "SANS_LARGE", 1, 1)
ui:add_font("loading_small", "SANS_MEDIUM", 1, 1)
loading_menu = ui:create_menu("LoadingScreen", { name = "loading_screen" })
