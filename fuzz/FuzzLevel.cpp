// A level file as the catalogue reads it, then every value the match asks of it,
// and its tile sets split as the deal splits them.
#include "engine/core/Log.h"
#include "fuzz/FuzzCheck.h"
#include "game/word/LevelData.h"
#include "game/word/StringTools.h"

#include <string>

using namespace lexiclaw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::Log::SetLevel(spdlog::level::off), true);
    (void)quiet;
    LevelData level(std::string(fuzz::Bytes(data, size)), "fuzz.json");
    level.Load();
    FUZZ_CHECK(level.isLoaded());
    size_t pieces = 0;
    for (const WordData& w : level.words())
    {
        (void)w.EndRow();
        (void)w.EndCol();
        pieces += StringTools::Split(w.Word, ',').size();
    }
    (void)pieces;
    return 0;
}
