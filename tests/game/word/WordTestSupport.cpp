/*
 * Builds what the word tests run on: dictionaries, a match scene and levels from text. MatchScene
 * creates the solver, the catalogue and the controller as objects of one seeded headless world,
 * then gives the controller an offline room. DealtLetters and LaneLetters turn the controller's
 * lists into strings that a test can compare.
 */
#include "tests/game/word/WordTestSupport.h"

#include "engine/core/FileUtil.h"
#include "engine/core/Resources.h"

#include <fstream>
#include <sstream>

namespace word_tests
{

namespace
{

// Reads in binary mode, so line endings stay as stored. A file that cannot be opened gives an
// empty string and no error here.
std::string ReadContent(const std::string& name)
{
    std::ifstream in(engine::DefaultContentDir() / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

std::shared_ptr<const lexiclaw::WordDictionary> ShippedDictionary()
{
    // The static is initialised on the first call only; later calls return the same const
    // dictionary without reading the files again.
    static auto dict = lexiclaw::WordDictionary::Build(ReadContent("Words/fulldictionary.txt"),
                                                       ReadContent("Words/normalanagrams.txt"),
                                                       ReadContent("Words/easyanagrams.txt"));
    return dict;
}

std::shared_ptr<const lexiclaw::WordDictionary>
SmallDictionary(const std::string& full, const std::string& normal, const std::string& easy)
{
    return lexiclaw::WordDictionary::Build(full, normal, easy);
}

MatchScene::MatchScene(std::shared_ptr<const lexiclaw::WordDictionary> dict,
                       std::optional<lexiclaw::LevelDataController::Packs> packs, uint64_t seed)
    : world(seed)
{
    // The solver is given its structures, so tests do not wait for the build.
    solver = world.Create("JumbleSolver")->AddComponent<lexiclaw::JumbleSolver>(std::move(dict));
    // A given pack list is used even if it is empty; only nullopt selects the default constructor.
    catalogue = packs ? world.Create("LevelDataController")
                            ->AddComponent<lexiclaw::LevelDataController>(std::move(*packs))
                      : world.Create("LevelDataController")->AddComponent<lexiclaw::LevelDataController>();
    gc = world.Create("GameController")->AddComponent<lexiclaw::GameController>();
    room = std::make_shared<lexiclaw::LocalMatchRoom>();
    gc->SetRoom(room);
}

std::string MatchScene::DealtLetters() const
{
    std::string out;
    // The comma goes before each letter but the first, so b, a, n gives "b,a,n" with none at
    // either end.
    for (const auto& t : gc->currentLetterList)
        out += (out.empty() ? "" : ",") + t.letter;
    return out;
}

std::string MatchScene::LaneLetters() const
{
    std::string out;
    for (const auto& t : gc->uniques)
        out += t.letter;
    return out;
}

std::shared_ptr<lexiclaw::LevelData> LevelFromJson(const std::string& json)
{
    auto level = std::make_shared<lexiclaw::LevelData>(json, "test level");
    level->Load();
    return level;
}

} // namespace word_tests
