#pragma once
// A match scene for word tests: the shipped word lists (built once per test program
// and shared), the level catalogue, a GameController and an offline room.
#include "game/word/GameController.h"
#include "game/word/JumbleSolver.h"
#include "game/word/LevelDataController.h"
#include "game/word/MatchRoom.h"
#include "game/word/WordDictionary.h"
#include "tests/support/HeadlessWorld.h"

#include <memory>
#include <optional>
#include <string>

namespace word_tests
{

/// The dictionary built from the shipped files, once per process.
std::shared_ptr<const lexiclaw::WordDictionary> ShippedDictionary();

/// A dictionary from small texts: full, normal and easy lists.
std::shared_ptr<const lexiclaw::WordDictionary>
SmallDictionary(const std::string& full, const std::string& normal, const std::string& easy = "");

struct MatchScene
{
    explicit MatchScene(std::shared_ptr<const lexiclaw::WordDictionary> dict = ShippedDictionary(),
                        std::optional<lexiclaw::LevelDataController::Packs> packs = std::nullopt,
                        uint64_t seed = 1234);

    testing_support::HeadlessWorld world;
    lexiclaw::JumbleSolver* solver = nullptr;
    lexiclaw::LevelDataController* catalogue = nullptr;
    lexiclaw::GameController* gc = nullptr;
    std::shared_ptr<lexiclaw::LocalMatchRoom> room;

    /// Deals of the room's current "Letters", as letters ("b,a,n").
    std::string DealtLetters() const;
    std::string LaneLetters() const;
};

/// A level from JSON text, already read.
std::shared_ptr<lexiclaw::LevelData> LevelFromJson(const std::string& json);

} // namespace word_tests
