/*
 * Runs a word match: sets up a level, deals letter tiles through a room and keeps the clocks that
 * decide when the next deal is due. The master client, or an offline room's controller, publishes
 * a deal as a comma-separated list of alphabet positions. Controllers listening to the room react
 * to the changed key in UpdateLetters, where the tiles are read back. The alphabet has to be
 * loaded before a deal, and SetupLevel has to run before StartLevel. Update then drives clocks,
 * new deals and the refresh indicator.
 */
#include "game/word/GameController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchSettingKeys.h"
#include "game/word/MatchSettings.h"
#include "game/word/StringTools.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lexiclaw
{

namespace
{

// Accepts just a whole decimal number, so an empty piece or "7a" fails and the caller can skip it.
bool ParseTileIndex(std::string_view piece, int& out)
{
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
    return !piece.empty() && ec == std::errc() && ptr == piece.data() + piece.size();
}

} // namespace

void GameController::Awake()
{
    LoadAlphabet();
}

void GameController::OnEnable()
{
    // While no room has been chosen yet, enabling doesn't force the choice.
    if (m_room) room(); // listen to the room again after being disabled
}

void GameController::OnDisable()
{
    if (m_subscribedRoom) m_subscribedRoom->propertiesChanged.Remove(m_roomListener);
    m_subscribedRoom = nullptr;
}

// ---------------------------------------------------------------- room

MatchRoom& GameController::room()
{
    engine::Engine* e = engine::Engine::Current();
    MatchRoom* service = e ? e->GetService<MatchRoom>() : nullptr;
    if (m_room && m_ownRoom && service)
    {
        // The match's room service arrived after we had to make do with our own room.
        engine::Log::Warn("[GameController.room] the match room service was installed late; switching to it");
        m_room.reset();
    }
    if (!m_room)
    {
        m_ownRoom = !service;
        if (service)
            m_room = std::shared_ptr<MatchRoom>(service, [](MatchRoom*) {}); // the engine owns it
        else
            m_room = std::make_shared<LocalMatchRoom>(); // no room service installed: a room of our own
    }
    if (m_subscribedRoom != m_room.get())
    {
        if (m_subscribedRoom) m_subscribedRoom->propertiesChanged.Remove(m_roomListener);
        m_subscribedRoom = m_room.get();
        // The listener holds a Ref and looks it up on each event, so an event that outlives the
        // controller does nothing.
        engine::Ref<GameController> self(this);
        m_roomListener = m_room->propertiesChanged.Add(
            [self](const std::vector<std::string>& keys)
            {
                if (GameController* gc = self.Get()) gc->OnRoomPropertiesChanged(keys);
            });
    }
    return *m_room;
}

void GameController::SetRoom(std::shared_ptr<MatchRoom> newRoom)
{
    // Unsubscribe while m_room still holds the old room: the assignment below may release it, and
    // m_subscribedRoom is a plain pointer.
    if (m_subscribedRoom) m_subscribedRoom->propertiesChanged.Remove(m_roomListener);
    m_subscribedRoom = nullptr;
    m_room = std::move(newRoom);
    // This marks the room as given from outside, so room() won't swap it for the engine's service.
    // A null room is allowed; the next room() call then picks one.
    m_ownRoom = false;
    if (m_room) room();
}

void GameController::OnRoomPropertiesChanged(const std::vector<std::string>& keys)
{
    if (std::find(keys.begin(), keys.end(), RoomKeys::Letters) == keys.end()) return;
    // A deal that arrives before the match is in progress just stays in the room, and StartLevel
    // reads it from there.
    if (GameInProgress()) UpdateLetters();
}

bool GameController::GameInProgress() const
{
    return hooks.isGameInProgress ? hooks.isGameInProgress() : bGameInProgress;
}

std::shared_ptr<ActiveLevel> GameController::CurrentLevel() const
{
    // When a LevelDataController exists its level wins, even if it is null; our own copy serves
    // only without one.
    if (const LevelDataController* ldc = LevelDataController::Instance()) return ldc->CurrentActiveLevel;
    return m_ownActiveLevel;
}

// ---------------------------------------------------------------- setup

void GameController::SetupLevel(std::shared_ptr<PackInfo> packInfo,
                                std::shared_ptr<CategoryInfo> categoryInfo,
                                std::shared_ptr<LevelData> levelData, bool isSinglePlayer)
{
    if (!levelData)
    {
        engine::Log::Error("[GameController.SetupLevel] no level to set up");
        return;
    }
    auto active = std::make_shared<ActiveLevel>();
    active->packInfo = std::move(packInfo);
    active->categoryInfo = std::move(categoryInfo);
    active->levelData = std::move(levelData);
    // Loaded first, because the save lookup and the deal below read the level's id and words.
    active->levelData->Load();
    if (const LevelDataController* ldc = LevelDataController::Instance())
        active->levelSaveData = ldc->GetLevelSaveData(active->levelData->id(), active.get());

    isPlayingSinglePlayer = isSinglePlayer;
    // A new match starts its clocks afresh (a rematch or the next level reuses us).
    currentMatchTime = -1.f;
    // A wait left over from the last match would make SetNewLettersOnServer return without
    // dealing.
    waitForNewLetters = 0.f;
    // -1 means no tiles have been read in this match, which keeps the missed-word message quiet.
    numRoundsOfTiles = -1;
    bUsedAllTilesForWord = false;

    MatchRoom& r = room();
    // Settings travel through the room: they are written here and just below, then
    // ReadIntoController copies them into this object. It has to stay after both writes to see
    // them.
    if (r.IsOffline() && isSinglePlayer) r.Set(MatchSettings::StoryLevelProperties(*active->levelData));
    isPlayerMatchMakingMode = r.Has(RoomKeys::MatchMakingMode);
    if (hooks.isMatchmakingFallback && hooks.isMatchmakingFallback())
    {
        const int rating = hooks.playerRating ? hooks.playerRating() : 1000;
        r.Set({{RoomKeys::AIDifficulty, int32_t(MatchSettings::AIDifficultyForRating(rating))}});
    }
    MatchSettings::ReadIntoController(r, *this);
    if (hooks.createPlayers) hooks.createPlayers();
    if (m_modeKillXTroops > 0) nTroopsLeftToKill = m_modeKillXTroops;
    // The level is passed in because CurrentLevel doesn't return it until the next line has stored
    // it.
    SetNewLettersOnServer(active.get());
    SetupLevel(active);
}

bool GameController::SetupLevel(int gameLevelNumber)
{
    LevelDataController* ldc = LevelDataController::Instance();
    if (!ldc) return false;
    auto found = ldc->FindStoryLevel(gameLevelNumber);
    if (!found) return false;
    // An earlier arcade match may have left this set, and the deal made during set-up already
    // consults it.
    isPlayingArcadeMode = false;
    return SetupLevel(found->pack, found->category, found->levelIndex, true);
}

bool GameController::SetupLevel(std::shared_ptr<PackInfo> packInfo,
                                std::shared_ptr<CategoryInfo> categoryInfo, int levelIndex,
                                bool isSinglePlayer)
{
    if (!categoryInfo || levelIndex < 0 || levelIndex >= int(categoryInfo->LevelDatas.size())) return false;
    auto level = categoryInfo->LevelDatas[size_t(levelIndex)];
    SetupLevel(std::move(packInfo), std::move(categoryInfo), std::move(level), isSinglePlayer);
    return true;
}

void GameController::SetupLevel(std::shared_ptr<ActiveLevel> level)
{
    // Stored in both places so that CurrentLevel works with or without a LevelDataController. This
    // copy has to come before the move below empties `level`.
    if (LevelDataController* ldc = LevelDataController::Instance()) ldc->CurrentActiveLevel = level;
    m_ownActiveLevel = std::move(level);
}

bool GameController::SetupArcadeModeLevel()
{
    LevelDataController* ldc = LevelDataController::Instance();
    if (!ldc || !ldc->arcadePackInfo || ldc->arcadePackInfo->categoryInfos.empty()) return false;
    auto category = ldc->arcadePackInfo->categoryInfos.front();
    if (category->LevelDatas.empty()) return false;
    isPlayingArcadeMode = true;
    // A wrong id is only logged; the level is still set up and played.
    if (category->LevelDatas.front()->id() != LevelIds::ArcadeBase)
        engine::Log::Error("[GameController.SetupArcadeModeLevel] Incorrect Json Format");
    return SetupLevel(ldc->arcadePackInfo, category, 0, true);
}

bool GameController::SetupMultiplayerLevel()
{
    LevelDataController* ldc = LevelDataController::Instance();
    if (!ldc || !ldc->multiplayerPackInfo || ldc->multiplayerPackInfo->categoryInfos.empty()) return false;
    auto category = ldc->multiplayerPackInfo->categoryInfos.front();
    if (category->LevelDatas.empty()) return false;
    isPlayingArcadeMode = false;
    if (hooks.incrementStatistic) hooks.incrementStatistic("MP_MatchStarted");
    return SetupLevel(ldc->multiplayerPackInfo, category, 0, false);
}

void GameController::StartLevel()
{
    // Kept at -1 while the first tiles are read, so GetLettersFromServer doesn't announce letters
    // left from the previous match. It is set to 0 afterwards, whatever a wheel hook did to the
    // count.
    numRoundsOfTiles = -1;
    if (!isPlayingSinglePlayer)
    {
        // From here smoothTick counts seconds since the start of the match instead of raw server
        // time.
        smoothTimeStartOffset = room().ServerTime();
        smoothTick = 0.f;
    }
    UpdateLetters();
    numRoundsOfTiles = 0;
    if (hooks.reportMatchStart)
    {
        std::string label = "Multiplayer";
        if (isPlayingArcadeMode)
            label = "Arcade";
        else if (isPlayingSinglePlayer)
        {
            auto level = CurrentLevel();
            label =
                "Story_" + std::to_string(level && level->levelData ? level->levelData->GameLevelNumber : 0);
        }
        hooks.reportMatchStart(label);
    }
}

// ---------------------------------------------------------------- alphabet and dealing

void GameController::LoadAlphabet()
{
    // Cleared first, so a failed load leaves an empty alphabet. Random and level deals then find
    // no tiles, and SetNewLettersOnServer keeps retrying.
    alphabetFull.clear();
    engine::Engine* e = engine::Engine::Current();
    const auto text = e ? e->resources().LoadText(csvFile) : std::nullopt;
    if (!text)
    {
        engine::Log::Error("[GameController.LoadAlphabet] no alphabet file '{}'", csvFile);
        return;
    }
    alphabetFull = ParseAlphabet(*text);
}

std::vector<AlphabetScore> GameController::TilesFor(std::string_view letter) const
{
    std::vector<AlphabetScore> out;
    const std::string want = StringTools::ToLower(letter);
    // Case is ignored and each match is added, so a letter listed twice in the alphabet yields two
    // tiles.
    for (const auto& a : alphabetFull)
        if (StringTools::ToLower(a.letter) == want) out.push_back(a);
    return out;
}

std::vector<AlphabetScore> GameController::GetRandomLetters()
{
    // The tile count has three sources. Arcade reads its curve, at time -1 for a deal made before
    // the first accepted word. Random lengths are held within 3 to 9. Otherwise the room's
    // NumTiles is used with a floor of 3 but no ceiling: 2 becomes 3, 12 stays 12, and a missing
    // key gives 6.
    int count;
    const LevelDataController* ldc = LevelDataController::Instance();
    if (isPlayingArcadeMode && ldc)
        count = int(ldc->matchProgressSettings.NumberofTiles.EvalCurve(currentMatchTime));
    else if (m_randomTileLengths)
        count =
            std::clamp(engine::Random::Default().Range(m_randomTileLengthsMin, m_randomTileLengthsMax), 3, 9);
    else
        count = room().Has(RoomKeys::NumTiles) ? std::max(room().GetInt(RoomKeys::NumTiles), 3) : 6;
    // Provisional: GetLettersFromServer replaces it with the number of tiles actually accepted.
    m_totalNumTiles = count;
    return GetRandomNLetterWord(count, m_easyWordListRules);
}

std::vector<AlphabetScore> GameController::GetRandomNLetterWord(int numLetters, bool easyList)
{
    std::vector<AlphabetScore> tiles;
    JumbleSolver* solver = JumbleSolver::Instance();
    if (!solver) return tiles;
    const std::string word = solver->GetRandomWord(numLetters, easyList);
    // The word is taken byte by byte, and a letter without a tile in the alphabet drops out, so
    // the deal can be shorter than the word.
    for (char c : word)
        for (auto& t : TilesFor(std::string_view(&c, 1)))
            tiles.push_back(std::move(t));
    return tiles;
}

void GameController::SetNewLettersOnServer(const ActiveLevel* activeLevel)
{
    // Update calls this on each frame while new tiles are due, and the wait runs down only in
    // those calls. It stops a second deal from going out before the first has arrived;
    // UpdateLetters ends it early.
    if (waitForNewLetters > 0.f)
    {
        waitForNewLetters -= engine::Time::deltaTime();
        return;
    }
    MatchRoom& r = room();
    // One side deals for the whole room; otherwise peers would overwrite each other's tiles.
    if (!r.IsMasterClient() && !r.IsOffline()) return;

    // Holds a share of the level, so the raw pointer taken from it stays valid to the end of the
    // call.
    std::shared_ptr<ActiveLevel> current;
    if (!activeLevel)
    {
        current = CurrentLevel();
        activeLevel = current.get();
    }

    std::vector<AlphabetScore> tiles;
    LevelData* level = activeLevel ? activeLevel->levelData.get() : nullptr;
    if (level && !level->words().empty())
    {
        // Level tile sets come in turn; their order was shuffled when the file was read.
        auto& words = level->words();
        // The front set moves to the back and is dealt from there: A, B, C becomes B, C, A and
        // deals A, and the next call deals B.
        std::rotate(words.begin(), words.begin() + 1, words.end());
        for (std::string_view piece : StringTools::Split(words.back().Word, ','))
            for (auto& t : TilesFor(piece))
                tiles.push_back(std::move(t));
    }
    else
    {
        tiles = GetRandomLetters();
    }

    if (tiles.empty())
    {
        // Publishing an empty deal would leave a board with no lanes; keep the
        // current tiles and try again in a second.
        engine::Log::Error(
            "[GameController.SetNewLettersOnServer] no tiles to deal; keeping the current ones");
        waitForNewLetters = 1.f;
        return;
    }

    // The string carries each tile's index field, for example "0,4,19". Receivers use these as
    // positions in their own alphabetFull, so all players need the same alphabet with its indexes
    // in list order.
    std::string letters;
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        if (i) letters += ',';
        letters += std::to_string(tiles[i].index);
    }
    // Set before publishing: if the room reports the change during Set, UpdateLetters clears the
    // wait, and a later assignment would bring it back.
    waitForNewLetters = 1.f;
    // One update: a peer must never see the new tiles with the old deal's time.
    r.Set({{RoomKeys::Letters, letters}, {RoomKeys::StartOfLetterSet, float(GameTime())}});
}

std::vector<AlphabetScore> GameController::GetLettersFromServer()
{
    auto level = CurrentLevel();
    const std::string id = (level && level->levelData) ? level->levelData->id() : std::string();
    // This has to run before the lists are cleared, since it spells out the outgoing tiles. It
    // stays silent for the first tiles of a match, after a word that used all tiles, and on the
    // two named levels.
    if (numRoundsOfTiles >= 0 && !bUsedAllTilesForWord && id != LevelIds::Palindromes &&
        id != LevelIds::TwoLetterWords && !currentLetterList.empty() && hooks.showMessage)
    {
        std::string text = "You could have played\n";
        for (const auto& t : currentLetterList)
            text += StringTools::ToUpper(t.letter);
        text += "!";
        hooks.showMessage(text);
    }

    uniques.clear();
    currentLetterList.clear();
    const std::string received = room().GetString(RoomKeys::Letters);
    for (std::string_view piece : StringTools::Split(received, ','))
    {
        int index = 0;
        if (!ParseTileIndex(piece, index)) continue;
        // Unknown tiles are dropped, so the tile count below can be lower than the number sent.
        if (index < 0 || index >= int(alphabetFull.size()))
        {
            engine::Log::Warn("[GameController.GetLettersFromServer] tile {} is not in the alphabet", index);
            continue;
        }
        const AlphabetScore& tile = alphabetFull[size_t(index)];
        currentLetterList.push_back(tile);
        // Lanes follow the order of first appearance, one for each different index: a deal of
        // 4,0,4 gives three tiles but two lanes.
        if (!m_useSingleLane && std::none_of(uniques.begin(), uniques.end(),
                                             [&](const AlphabetScore& u) { return u.index == tile.index; }))
            uniques.push_back(tile);
    }
    m_totalNumTiles = int(currentLetterList.size());
    if (m_useSingleLane)
    {
        uniques.clear();
        // The single lane is labelled with the first alphabet entry, whatever was dealt.
        if (!alphabetFull.empty()) uniques.push_back(alphabetFull.front());
    }
    if (hooks.laneMarkersChanged)
    {
        std::vector<std::string> lanes;
        for (const auto& u : uniques)
            lanes.push_back(StringTools::ToUpper(u.letter));
        hooks.laneMarkersChanged(lanes);
    }
    bUsedAllTilesForWord = false;
    // The first read of a match takes this from -1 to 0; from then on the missed-word message may
    // appear.
    ++numRoundsOfTiles;
    return currentLetterList;
}

void GameController::UpdateLetters()
{
    waitForNewLetters = 0.f;
    // A setupWheel hook replaces the read below, so the tile lists change only if the hook itself
    // calls GetLettersFromServer.
    if (hooks.setupWheel)
        hooks.setupWheel();
    else
        GetLettersFromServer();
    if (hooks.resetAndShuffleWheel) hooks.resetAndShuffleWheel();
}

void GameController::OnFirstWordAccepted()
{
    // Only a clock that hasn't started is set to 0, so later words don't restart it.
    if (currentMatchTime < 0.f) currentMatchTime = 0.f;
}

// ---------------------------------------------------------------- clocks and the frame step

double GameController::GameTime() const
{
    if (isPlayingSinglePlayer) return engine::Time::timeAsDouble();
    // Uses m_room directly, because this const method can't call room(), which may create a room
    // and subscribe to it.
    return m_room ? m_room->ServerTime() : engine::Time::timeAsDouble();
}

double GameController::SmoothGameTime() const
{
    // The two branches have different zero points: online this counts from StartLevel, while
    // GameTime returns server time.
    return isPlayingSinglePlayer ? GameTime() : double(smoothTick);
}

double GameController::RefreshBaseTime() const
{
    // Each player's last word counts only if it is newer than the deal. With words at 40 and 25
    // and a deal at 30, the players stand at 40 and 30: online the result is 30, so the idle
    // player sets the pace, while single player gives 40.
    if (!m_room) return 0;
    const double a = m_room->GetFloat(RoomKeys::LastWordPlayAt0);
    const double b = m_room->GetFloat(RoomKeys::LastWordPlayAt1);
    const double c = m_room->GetFloat(RoomKeys::StartOfLetterSet);
    const bool fallback = hooks.isMatchmakingFallback && hooks.isMatchmakingFallback();
    // Story and arcade count only the human player's words; online either player
    // going idle brings new tiles.
    if (isPlayingSinglePlayer && !fallback) return std::max(a, c);
    return std::min(std::max(a, c), std::max(b, c));
}

void GameController::AdvanceSmoothTick(float dt)
{
    // The tick runs on frame time and is pulled towards the server's clock. With a target of 10, a
    // tick of 9.9 is left alone, 9.7 moves 80% of the way to 9.94, and 9.4 jumps straight to 10.
    smoothTick += dt;
    const double target = room().ServerTime() - smoothTimeStartOffset;
    const double diff = std::abs(double(smoothTick) - target);
    if (diff > 0.5)
        smoothTick = float(target);
    else if (diff > 0.2)
        smoothTick = float(smoothTick + (target - smoothTick) * 0.8);
}

void GameController::UpdateRefreshIndicator(float dt)
{
    // Online, with a reshuffle time of 30, a base of 100, a start offset of 80 and a tick of 47, 3
    // seconds remain. That gives a fill of 0.4 and a rotation of 240.
    const double remaining =
        double(m_timeBeforeTileReshuffle) + RefreshBaseTime() - smoothTimeStartOffset - SmoothGameTime();
    RefreshIndicator& ind = refreshIndicator;
    if (remaining <= 5.0)
    {
        if (!ind.shown)
        {
            ind.shown = true;
            ind.scale = 0.f;
        }
        else
        {
            // The indicator grows from nothing to full size over one second.
            ind.scale = std::min(1.f, ind.scale + dt);
        }
        ind.fill = float(1.0 - remaining / 5.0);
        ind.vortexRotation = ind.fill * 600.f;
    }
    else
    {
        ind.shown = false;
        ind.vortexRotation = 0.f;
    }
}

void GameController::Update()
{
    if (!GameInProgress()) return;
    const JumbleSolver* solver = JumbleSolver::Instance();
    // Until the dictionary is ready nothing below runs, so the match clock stands still and no
    // tiles are dealt from here.
    if (!solver || !solver->IsDictionaryReady()) return;

    const float dt = engine::Time::deltaTime();
    MatchRoom& r = room();
    if (!isPlayingSinglePlayer) AdvanceSmoothTick(dt);

    if (r.IsMasterClient() || r.IsOffline())
    {
        if (hooks.powerupSpawnStep) hooks.powerupSpawnStep();
        // This stays true on each frame until the room holds a newer deal or word time; the wait
        // in SetNewLettersOnServer spaces out the attempts.
        if (GameTime() > RefreshBaseTime() + m_timeBeforeTileReshuffle) SetNewLettersOnServer(nullptr);
    }

    UpdateRefreshIndicator(dt);

    // Before the first accepted word the values from set-up stay in force. A new refresh time
    // counts from the next frame, because the check above has already run.
    if (isPlayingArcadeMode && currentMatchTime >= 0.f)
        if (const LevelDataController* ldc = LevelDataController::Instance())
        {
            m_timeBeforeTileReshuffle =
                ldc->matchProgressSettings.TileRefreshTimer.EvalCurve(currentMatchTime);
            m_aiDifficulty = int(ldc->matchProgressSettings.AIDifficulty.EvalCurve(currentMatchTime));
        }
    // A negative time means the clock hasn't started, so it must not be advanced;
    // OnFirstWordAccepted starts it.
    if (currentMatchTime >= 0.f) currentMatchTime += dt;
}

} // namespace lexiclaw
