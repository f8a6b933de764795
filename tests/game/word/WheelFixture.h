/*
 * Lets a test play a letter wheel by calling it directly. SetUp builds the wheel and subscribes to
 * its events, which append to the words and updates lists. Deal lays out the tiles and must come
 * before Tile or At, which look up the current ones. DragThrough leaves the pointer down, so a
 * test ends the word itself with PointerUp.
 */
#pragma once
// A headless match screen with one letter wheel on a canvas, tiles dealt from
// plain (letter, score) pairs, and the wheel's outgoing events recorded.
#include "engine/audio/SoundManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/word/LetterUI.h"
#include "game/word/LetterWheel.h"
#include "game/word/TileBuffs.h"
#include "tests/support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wheel_test
{

// One finished word. baseScore is the sum of its tiles, while score can also hold a bonus, such as
// the one for using all the letters.
struct WordEvent
{
    std::string word;
    int score = 0;
    int baseScore = 0;
};

class WheelFixture : public ::testing::Test
{
  protected:
    testing_support::HeadlessWorld world;
    engine::GameObject* canvasGo = nullptr;
    lexiclaw::LetterWheel* wheel = nullptr;
    std::vector<WordEvent> words;
    std::vector<std::pair<std::string, int>> updates;

    void SetUp() override
    {
        canvasGo = world.Create("canvas");
        canvasGo->AddComponent<engine::ui::Canvas>();
        engine::GameObject* go = world.scene().CreateObject("LetterWheel", &canvasGo->transform());
        wheel = lexiclaw::LetterWheel::Create(*go);
        wheel->OnWordSelected.Add([this](const std::string& w, int s, int b) { words.push_back({w, s, b}); });
        wheel->OnSelectedLettersUpdated.Add([this](const std::string& l, int s)
                                            { updates.emplace_back(l, s); });
    }

    /// Deals `letters` (one tile per character) with scores, placed at once.
    void Deal(const std::string& letters, std::vector<int> scores = {})
    {
        std::vector<lexiclaw::AlphabetScore> tiles;
        // A tile beyond the end of scores gets 1, so Deal("abc", {5}) scores 5, 1 and 1.
        for (size_t i = 0; i < letters.size(); ++i)
            tiles.push_back({std::string(1, letters[i]), i < scores.size() ? scores[i] : 1, int(i), 1});
        wheel->Setup(tiles, engine::Color::FromHex("#3D7DD8"));
        wheel->ResetAndShuffleTiles(false);
    }

    // at() throws for an index that was not dealt.
    lexiclaw::LetterUI& Tile(size_t i) { return *wheel->letterUIs.at(i).Get(); }
    engine::Vec2 At(size_t i) { return Tile(i).localPosition(); }

    /// Presses on tile `path[0]` and drags through the others, without lifting.
    void DragThrough(const std::vector<size_t>& path)
    {
        // Positions are read as the path is walked, and an empty path sends no input.
        for (size_t k = 0; k < path.size(); ++k)
            k == 0 ? wheel->PointerDownAtLocal(At(path[0])) : wheel->DragAtLocal(At(path[k]));
    }

    std::string Selected() { return wheel->GetSelectedWord(); }

    engine::SoundManager& Sound() { return engine::SoundManager::Of(world.engine()); }
    // Counts plays over the recorded sound history, so compare with an earlier count to test a
    // single action.
    size_t CountSound(const std::string& cue)
    {
        size_t n = 0;
        for (const auto& p : Sound().history())
            n += p.cue == cue;
        return n;
    }
};

} // namespace wheel_test
