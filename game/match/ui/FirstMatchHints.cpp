/*
 * Runs three one-time prompts during a single-player match that is not arcade. LateUpdate drives
 * them: while a prompt is up it only moves the ring and checks whether to hide, otherwise it looks
 * for an unseen prompt whose moment has come and passes it to Show. Show marks the prompt seen,
 * places the card and ring, and saves. Start merges the saved flags first, so prompts from earlier
 * sessions are skipped.
 */
#include "game/match/ui/FirstMatchHints.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/Input.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBoard.h"
#include "game/battle/PlayerData.h"
#include "game/battle/Troop.h"
#include "game/battle/TroopMaster.h"
#include "game/match/GameManager.h"
#include "game/match/UsedWordManager.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/profile/SaveStore.h"
#include "game/word/GameController.h"

namespace lexiclaw
{

namespace
{

// Indexed by the Hint value, so the order must match the enum. These are also the keys in the
// save: after a rename, LoadSave would not find the old flag and the prompt would show again.
constexpr const char* kKeys[FirstMatchHints::kHintCount] = {"spell", "lane", "house"};

// Counts the local player's accepted words, or 0 when there is no word manager, which holds the
// lane prompt back.
size_t LocalWords()
{
    const UsedWordManager* used = UsedWordManager::Instance();
    if (!used) return 0;
    return UsedWordManager::LocalPlayerNumber() == 0 ? used->player1PlayedWords.size()
                                                     : used->player2PlayedWords.size();
}

engine::Vec2 BoardToCanvas(engine::Vec2 world)
{
    // The board is drawn through the match screen's camera.
    using G = MatchScreenGeometry;
    // Inverts the camera offset set by MatchScreenView. If the zoom were 0.5 and the centre 200,
    // world (100, 40) would land at (50, 220).
    return {world.x * G::kBoardZoom, world.y * G::kBoardZoom + G::kBoardCentreY};
}

} // namespace

std::string FirstMatchHints::TextOf(Hint hint)
{
    switch (hint)
    {
    case Hint::Spell:
        return "Drag across the tiles to spell a word, then let go!";
    case Hint::Lane:
        return "Your word's <b>first letter</b> picks the lane its cats march down.";
    case Hint::HouseHit:
        return "Troops that reach a house hurt it. Knock theirs down first!";
    }
    return {};
}

SaveJson FirstMatchHints::Save()
{
    SaveJson j = SaveJson::object();
    for (int i = 0; i < kHintCount; ++i)
        j[kKeys[i]] = m_seen[size_t(i)];
    return j;
}

bool FirstMatchHints::LoadSave()
{
    SaveStore* store = SaveStore::Instance();
    if (!store) return false;
    std::optional<SaveJson> node = store->LoadSection(*this);
    // A missing or malformed section leaves the flags as they were.
    if (!node || !node->is_object()) return false;
    for (int i = 0; i < kHintCount; ++i)
    {
        auto it = node->find(kKeys[i]);
        // Once seen stays seen: a damaged value never brings a prompt back, nor hides one.
        if (it != node->end() && it->is_boolean()) m_seen[size_t(i)] = m_seen[size_t(i)] || it->get<bool>();
    }
    return true;
}

void FirstMatchHints::Start()
{
    if (SaveStore* store = SaveStore::Instance())
    {
        if (!store->IsRegistered(*this))
        {
            store->Register(*this);
            // Set only when this instance did the registering, so OnDestroy never removes an entry
            // it did not add.
            m_registered = true;
        }
        LoadSave();
    }
    Hide();
}

void FirstMatchHints::OnDestroy()
{
    if (m_registered)
        if (SaveStore* store = SaveStore::Instance()) store->Unregister(*this);
}

bool FirstMatchHints::Applies() const
{
    const GameController* gc = GameController::Instance();
    return gc && gc->isPlayingSinglePlayer && !gc->isPlayingArcadeMode;
}

void FirstMatchHints::Show(Hint hint, engine::Vec2 cardAt, engine::Vec2 pointAt)
{
    m_seen[size_t(hint)] = true;
    m_showing = true;
    m_current = hint;
    // Unscaled time keeps the countdown independent of the game's time scale. Shown at 12 s with
    // the default 7 s, the prompt goes at 19 s.
    m_hideAt = engine::Time::unscaledTime() + showSeconds;
    m_wordsAtShow = LocalWords();
    if (engine::ui::Text* t = text.Get()) t->SetText(TextOf(hint));
    if (engine::GameObject* c = card.Get())
    {
        engine::ui::RectOf(*c).anchoredPosition = cardAt;
        c->SetActive(true);
    }
    if (engine::GameObject* p = pointer.Get())
    {
        engine::ui::RectOf(*p).anchoredPosition = pointAt;
        p->SetActive(true);
    }
    engine::Log::Info("[FirstMatchHints.Show] '{}'", kKeys[int(hint)]);
    // Remembered the moment it is shown: a quit or a crash does not bring it back.
    if (SaveStore* store = SaveStore::Instance()) store->SaveAll(false);
}

void FirstMatchHints::Hide()
{
    m_showing = false;
    // Dropping the crowd here keeps a later prompt from starting with a stale target.
    m_followed = {};
    if (engine::GameObject* c = card.Get()) c->SetActive(false);
    if (engine::GameObject* p = pointer.Get()) p->SetActive(false);
}

void FirstMatchHints::LateUpdate()
{
    const GameManager* gm = GameManager::Instance();
    const bool playing = gm && gm->isGameActive && Applies();
    if (m_showing)
    {
        // The ring walks with the crowd it points at.
        if (const Troop* crowd = m_followed.Get(); crowd && m_current == Hint::Lane)
            if (engine::GameObject* p = pointer.Get())
                engine::ui::RectOf(*p).anchoredPosition = BoardToCanvas(crowd->transform().position());
        engine::Engine* e = engine::Engine::Current();
        // A press anywhere counts, including one that starts a drag on the wheel.
        const bool tapped = e && engine::Input::Of(*e).pointerDown();
        // The spelling prompt ends early once the count passes its value at show time, such as 0
        // to 1.
        const bool done = m_current == Hint::Spell && LocalWords() > m_wordsAtShow;
        if (!playing || tapped || done || engine::Time::unscaledTime() >= m_hideAt) Hide();
        // Returning even after Hide means the next prompt waits for a later frame.
        return;
    }
    if (!playing) return;
    using G = MatchScreenGeometry;
    BattleBoard* board = BattleBoard::Instance();
    if (!board) return;
    const int me = board->GetMyPlayerNumber();

    if (!Seen(Hint::Spell))
    {
        // Over the player's strip, clear of the wheel's top tile; the ring sits on the wheel.
        Show(Hint::Spell, {-160.f, G::kPlayerStripY - 35.f}, {0.f, G::kWheelY});
        return;
    }
    // With no word played yet this is skipped, so the house prompt can come before the lane one.
    if (!Seen(Hint::Lane) && LocalWords() > 0)
    {
        // Point at the newest of the player's crowds, in the lane its word picked.
        // The group's own object stays where it was made; its crowd is what walks.
        Troop* newest = nullptr;
        // The last match in list order wins; groups without a crowd are passed over.
        for (TroopMaster* t : board->AllTroops())
            if (t && t->ownerID == me && t->myTroop.Get()) newest = t->myTroop.Get();
        // The prompt stays unseen, so the search repeats next frame.
        if (!newest) return;
        m_followed = engine::Ref<Troop>(newest);
        Show(Hint::Lane, {0.f, G::kBoardCentreY + 120.f}, BoardToCanvas(newest->transform().position()));
        return;
    }
    if (!Seen(Hint::HouseHit))
    {
        const PlayerData* mine = board->GetPlayer(me);
        const PlayerData* theirs = board->GetPlayer(board->GetEnemyNumber());
        // A missing player counts as unhurt; 80 of 100 health counts as hurt.
        auto hurt = [](const PlayerData* p) { return p && p->GetPlayerHealth() < p->GetPlayerMaxHealth(); };
        if (!hurt(mine) && !hurt(theirs)) return;
        // When both houses are damaged, the enemy's is the one pointed at.
        const bool theirsHurt = hurt(theirs);
        const engine::Vec2 house =
            BoardToCanvas(theirsHurt ? board->enemyPlayer_SpawnTransform : board->localPlayer_SpawnTransform);
        Show(Hint::HouseHit, {0.f, G::kBoardCentreY + (theirsHurt ? 150.f : -250.f)}, house);
    }
}

} // namespace lexiclaw
