// Story comics for screenshots and for reading them without playing:
//   "story-page"       the first comic's opening page, its bubbles popped in
//   "story-sipapi"     the first comic's second page, Sipapi's long speech bubble
//   "story-skip"       a comic read before, with its skip button
//   "story-replay"     the cover of a level played before, its skip button over it
//   "story-page-turn"  a comic page turning over to the next
//   "story-signature"  signing the Pact of Paws, half a signature drawn
//   "story-mood"       choosing Sipapi's mood, one mood picked
//   "story-fish"       the trout being slapped
//   "story-two-letter" the two-letter buttons
//   "story-choices"    the path of choices
//   "story-review"     the Count's review, every blank filled
//   "story-ending"     the ending comic's last page
//   "story-level"      a story level's comic in the match scene, with its pause and quit buttons
//   "story-pause"      the match's pause panel opened over a comic
#include "app/AppScenes.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/net/Network.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/NetworkMatchRoom.h"
#include "game/match/PlayerNetwork.h"
#include "game/match/ui/MatchScreenLayout.h"
#include "game/profile/PlayerLocalData.h"
#include "game/story/ComicBuilder.h"
#include "game/story/ComicFrame.h"
#include "game/story/MadLibs.h"
#include "game/story/MiniScenes.h"
#include "game/story/PageTurn.h"
#include "game/story/Signature.h"
#include "game/story/StoryHooks.h"
#include "game/story/TurnPage.h"
#include "game/story/storycanvasui.h"

#include <cmath>
#include <functional>

namespace
{

using namespace engine;
using namespace lexiclaw::story;

/// Runs `fn` once, in the first frame (after every Start), then goes.
class AtStart : public Component
{
  public:
    std::function<void()> fn;
    int frames = 1;
    void Update() override
    {
        if (--frames > 0 || !fn) return;
        auto f = std::move(fn);
        fn = nullptr;
        f();
    }
};

void After(Scene& scene, int frames, std::function<void()> fn)
{
    auto* a = scene.CreateObject("After")->AddComponent<AtStart>();
    a->frames = frames;
    a->fn = std::move(fn);
}

/// A reader who has read `lastRead` levels, on pack level `level`, with no match behind.
void Reader(int lastRead, int level)
{
    StoryHooks& h = Hooks();
    h.lastReadStoryLevelNumber = [lastRead] { return lastRead; };
    h.currentPackLevelNumber = [level] { return level; };
    h.currentLevelId = [] { return std::string(); };
    h.setLastReadStoryLevelNumber = [](int) {};
    h.saveAllWithCloud = [] {};
    h.startSinglePlayerMatch = [] { storycanvasui::RemoveComic(); };
}

GameObject* Comic(Scene& scene, const std::string& name, int lastRead = 0, int level = 1)
{
    Reader(lastRead, level);
    GameObject* canvas = ui::CreateCanvas(scene, "StoryCanvas");
    canvas->AddComponent<storycanvasui>();
    storycanvasui::ShowComic("Story/" + name);
    storycanvasui* s = storycanvasui::Instance();
    return s && s->storyPanels ? s->storyPanels.Get() : nullptr;
}

/// Turns the comic's pages until page `index` (0-based) is on show.
void TurnTo(GameObject* comic, int index)
{
    if (!comic) return;
    Transform* pages = comic->transform().Find("Pages");
    if (!pages) return;
    for (int i = 0; i < index; ++i)
    {
        Transform* current = pages->GetChild(0);
        for (auto* t : current->gameObject().GetComponentsInChildren<TurnPage>(true))
            if (!t->isSkipButton) t->TurnToPage();
    }
}

GameObject* Page(GameObject* comic)
{
    Transform* pages = comic ? comic->transform().Find("Pages") : nullptr;
    return pages && pages->childCount() ? &pages->GetChild(0)->gameObject() : nullptr;
}

void HideCover(GameObject* comic)
{
    if (!comic) return;
    if (Transform* cover = comic->transform().Find("Cover")) cover->gameObject().SetActive(false);
}

void BuildStoryPage(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter1_Arrival");
    HideCover(comic);
}

void BuildStorySipapi(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter1_Arrival");
    HideCover(comic);
    After(scene, 2, [comic] { TurnTo(comic, 1); });
}

void BuildStorySkip(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter2_Crossroads", 6, 4);
    After(scene, 2, [comic] { TurnTo(comic, 1); });
}

void BuildStoryReplay(Scene& scene)
{
    Comic(scene, "Chapter1_Arrival", 1, 1);
}

void BuildStoryPageTurn(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter3_Zombies");
    HideCover(comic);
    After(scene, 2,
          [comic]
          {
              TurnTo(comic, 1);
              Transform* pages = comic ? comic->transform().Find("Pages") : nullptr;
              // Held a little past half-way: the page stands up, its shadow across the next.
              if (auto* turn = pages ? pages->gameObject().GetComponent<PageTurnAnimation>() : nullptr)
                  turn->SetProgress(0.4f);
          });
}

void BuildStorySignature(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter1_Arrival");
    HideCover(comic);
    TurnTo(comic, 2);
    After(scene, 2,
          [comic]
          {
              GameObject* page = Page(comic);
              Signature* sig = page ? page->GetComponentInChildren<Signature>() : nullptr;
              if (!sig) return;
              ui::PointerEventData e;
              e.hit = &sig->gameObject();
              sig->OnBeginDrag(e);
              // A loopy paw-written "Pip".
              for (int i = 0; i <= 60; ++i)
              {
                  const float t = float(i) / 60.f;
                  e.position =
                      sig->gameObject().transform().position() +
                      Vec2{-300.f + 600.f * t, -200.f + 60.f * std::sin(t * 18.f) + 30.f * std::cos(t * 7.f)};
                  sig->OnDrag(e);
              }
              sig->OnEndDrag(e);
          });
}

void BuildStoryMood(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter3_Mirror");
    TurnTo(comic, 1);
    After(scene, 2,
          [comic]
          {
              GameObject* page = Page(comic);
              if (auto* mood = page ? page->GetComponent<SipapisEmotionalState>() : nullptr)
              {
                  mood->turnPage = {}; // keep the page in view for the picture
                  mood->PressButton(1);
              }
          });
}

void BuildStoryFish(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter3_FishFlu");
    TurnTo(comic, 1);
    After(scene, 2,
          [comic]
          {
              GameObject* page = Page(comic);
              if (auto* fish = page ? page->GetComponent<FishSlappingLogic>() : nullptr)
                  for (int i = 0; i < 14; ++i)
                      fish->SlapTrout();
          });
}

void BuildStoryTwoLetter(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter3_Tiny");
    TurnTo(comic, 1);
}

void BuildStoryChoices(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter4_Bridge");
    TurnTo(comic, 1);
    After(scene, 2,
          []
          {
              if (ChoiceDiamondManager* m = ChoiceDiamondManager::Instance()) m->ButtonMoveRight();
          });
}

void BuildStoryReview(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter_Ending");
    TurnTo(comic, 1);
    After(scene, 2,
          [comic]
          {
              GameObject* page = Page(comic);
              if (!page) return;
              const int picks[10] = {0, 0, 1, 0, 2, 1, 2, 0, 2, 1};
              auto buttons = page->GetComponentsInChildren<ComputerButtonOnClick>();
              for (auto* b : buttons)
                  if (b->myIndex >= 0 && b->myIndex < 10 && b->myIndex != 9 && b->button &&
                      b->gameObject().transform().GetSiblingIndex() >= 0)
                  {
                      int k = 0;
                      for (auto* other : buttons)
                      {
                          if (other == b) break;
                          if (other->myIndex == b->myIndex) ++k;
                      }
                      if (k == picks[b->myIndex]) b->OnClick();
                  }
              for (auto* b : buttons)
                  if (b->myIndex == 9)
                  {
                      b->OnClick();
                      break;
                  }
          });
}

void BuildStoryEnding(Scene& scene)
{
    GameObject* comic = Comic(scene, "Chapter_Ending");
    TurnTo(comic, 2);
}

/// Starts the level's comic once the match scene runs, then opens the pause panel
/// when asked.
class StoryLevelDriver : public Component
{
  public:
    bool pause = false;
    void Start() override
    {
        if (lexiclaw::GameManager* gm = lexiclaw::GameManager::Instance()) gm->LoadSinglePlayerStory();
    }
    void Update() override
    {
        if (++m_frame != 20 || !pause) return;
        if (storycanvasui* s = storycanvasui::Instance()) s->PauseToggle();
    }

  private:
    int m_frame = 0;
};

/// Story level 1 in the real match scene, with the window's match screen and the
/// story canvas over it.
void BuildStoryLevel(Scene& scene, bool pause)
{
    Engine* e = Engine::Current();
    if (!e) return;
    ResetStoryHooks();
    net::Network* net = net::Network::Current();
    if (!net) net = &net::Network::Install(*e);
    lexiclaw::NetworkMatchRoom::Install(*e, *net);
    net->SetOfflineMode(true);
    if (!net->inRoom())
    {
        net::RoomOptions options;
        options.maxPlayers = 2;
        net->CreateRoom("local", options);
    }
    lexiclaw::PlayerNetwork* pn = lexiclaw::PlayerNetwork::Instance();
    if (!pn) pn = lexiclaw::PlayerNetwork::Create(e->scenes().ActiveScene());
    pn->bPlayingAgainstBot = false;
    pn->bPlayingMMBot = false;
    if (!lexiclaw::PlayerLocalData::Instance())
        e->scenes().ActiveScene().CreateObject("PlayerLocalData")->AddComponent<lexiclaw::PlayerLocalData>();
    lexiclaw::MatchLaunch& launch = lexiclaw::MatchLaunch::Of(*e);
    launch.selectedLevelIndex = 0;
    lexiclaw::story::UseStoryComics(launch);
    launch.dictionary = lexiclaw::SharedShippedDictionary(*e);
    launch.decorate = [pause](Scene& s)
    {
        lexiclaw::BuildMatchScreen(s);
        s.CreateObject("StoryLevelDriver")->AddComponent<StoryLevelDriver>()->pause = pause;
    };
    lexiclaw::BuildMatchScene(scene);
    launch.decorate = nullptr;
}

} // namespace

LEXICLAW_APP_SCENE("story-level", "a story level's comic in the match scene, with its pause and quit buttons",
                   [](Scene& s) { BuildStoryLevel(s, false); });
LEXICLAW_APP_SCENE("story-pause", "the pause panel opened over a story comic",
                   [](Scene& s) { BuildStoryLevel(s, true); });
LEXICLAW_APP_SCENE("story-page", "the first comic's opening page", BuildStoryPage);
LEXICLAW_APP_SCENE("story-sipapi", "the first comic's second page, where Sipapi explains words",
                   BuildStorySipapi);
LEXICLAW_APP_SCENE("story-skip", "a comic read before, with its skip button", BuildStorySkip);
LEXICLAW_APP_SCENE("story-replay", "the cover of a level played before, its skip button over it",
                   BuildStoryReplay);
LEXICLAW_APP_SCENE("story-page-turn", "a comic page turning over", BuildStoryPageTurn);
LEXICLAW_APP_SCENE("story-signature", "signing the Pact of Paws", BuildStorySignature);
LEXICLAW_APP_SCENE("story-mood", "choosing Sipapi's mood", BuildStoryMood);
LEXICLAW_APP_SCENE("story-fish", "slapping the trout", BuildStoryFish);
LEXICLAW_APP_SCENE("story-two-letter", "the two-letter buttons", BuildStoryTwoLetter);
LEXICLAW_APP_SCENE("story-choices", "the path of choices", BuildStoryChoices);
LEXICLAW_APP_SCENE("story-review", "the Count's one-star review", BuildStoryReview);
LEXICLAW_APP_SCENE("story-ending", "the ending comic's last page", BuildStoryEnding);
