-- The campaign: twelve missions in four chapters, one mission on each map. Mission n (from 1)
-- is set up by "Missions\mission_<n-1>.txt" (its map and its players); here are its texts, its
-- chapter and the loading-screen picture of its map (the map's picture number in
-- Board\maps.txt). Winning the last mission of a chapter opens the maps its closing text names
-- for quick games: `opens` lists them (1-based map indices), as the unlocking missions of
-- Board\maps.txt give them.
-- Read by the front end's menus and by the loading screen.

CAMPAIGN = {
    chapters = {
        { key = "FE_CHAPTER_1", done = "FE_CHAPTER_1_DONE", first = 1, last = 3 },
        { key = "FE_CHAPTER_2", done = "FE_CHAPTER_2_DONE", first = 4, last = 6 },
        { key = "FE_CHAPTER_3", done = "FE_CHAPTER_3_DONE", first = 7, last = 9 },
        { key = "FE_CHAPTER_4", done = "FE_CHAPTER_4_DONE", first = 10, last = 12 },
    },
    missions = {
        { key = "FE_MISSION_1", intro = "FE_MISSION_1_INTRO", chapter = 1, picture = 2 },
        { key = "FE_MISSION_2", intro = "FE_MISSION_2_INTRO", chapter = 1, picture = 3 },
        { key = "FE_MISSION_3", intro = "FE_MISSION_3_INTRO", chapter = 1, picture = 4, opens = { 6, 7, 8 } },
        { key = "FE_MISSION_4", intro = "FE_MISSION_4_INTRO", chapter = 2, picture = 5 },
        { key = "FE_MISSION_5", intro = "FE_MISSION_5_INTRO", chapter = 2, picture = 6 },
        { key = "FE_MISSION_6", intro = "FE_MISSION_6_INTRO", chapter = 2, picture = 7, opens = { 9, 10, 11 } },
        { key = "FE_MISSION_7", intro = "FE_MISSION_7_INTRO", chapter = 3, picture = 8 },
        { key = "FE_MISSION_8", intro = "FE_MISSION_8_INTRO", chapter = 3, picture = 9 },
        { key = "FE_MISSION_9", intro = "FE_MISSION_9_INTRO", chapter = 3, picture = 10, opens = { 12 } },
        { key = "FE_MISSION_10", intro = "FE_MISSION_10_INTRO", chapter = 4, picture = 1 },
        { key = "FE_MISSION_11", intro = "FE_MISSION_11_INTRO", chapter = 4, picture = 11 },
        { key = "FE_MISSION_12", intro = "FE_MISSION_12_INTRO", chapter = 4, picture = 0 },
    },
}

-- The mission (from 1) whose win opens a map (1-based index), or nil.
function campaign_mission_opening(map)
    for n, mission in ipairs(CAMPAIGN.missions) do
        for _, opened in ipairs(mission.opens or {}) do
            if opened == map then
                return n
            end
        end
    end
    return nil
end

-- The chapter a mission belongs to.
function campaign_chapter(mission)
    local entry = CAMPAIGN.missions[mission]
    return entry and CAMPAIGN.chapters[entry.chapter]
end
