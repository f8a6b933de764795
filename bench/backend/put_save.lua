-- One "PlayerSave" write per request, a save body of the game's size.
local body = '{"data":{"playerlocaldata":{"ver":4,"last_score":120,"nickname":"Jolly Milo","localname":"Jolly Milo",' ..
    '"mmr":1030,"avatar":"Tabby","troops":"Classic","house":"Cottage","motdver":2},' ..
    '"player_stats":{"StoryProgression":7,"ArcadeScore":450,"ArcadeMatches":12,"WordScore":31,"s2_WordScore":"PUZZLE"},' ..
    '"sound_manager":{"is_music_on":true,"is_sound_effects_on":true,"music_volume":0.8,"sound_effect_volume":1,"vibrate":true}}}'
wrk.method = "PUT"
wrk.body = body
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TICKET")
