local pace = dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "pace.lua")
-- One "PlayerSave" write per request, a save body of the game's size, each request
-- for the next of the bench's players in turn.
local body = '{"data":{"playerlocaldata":{"ver":4,"last_score":120,"nickname":"Jolly Milo","localname":"Jolly Milo",' ..
    '"mmr":1030,"avatar":"Tabby","troops":"Classic","house":"Cottage","motdver":2},' ..
    '"player_stats":{"StoryProgression":7,"ArcadeScore":450,"ArcadeMatches":12,"WordScore":31,"s2_WordScore":"PUZZLE"},' ..
    '"sound_manager":{"is_music_on":true,"is_sound_effects_on":true,"music_volume":0.8,"sound_effect_volume":1,"vibrate":true}}}'
local tickets = {}
for t in string.gmatch(os.getenv("BENCH_TICKETS") or "", "%x+") do
    tickets[#tickets + 1] = t
end
local counter = 0
pace.numberThreads()

function request()
    counter = counter + 1
    return wrk.format("PUT", nil, {["Content-Type"] = "application/json",
        ["Authorization"] = "Bearer " .. tickets[counter % #tickets + 1]}, body)
end
