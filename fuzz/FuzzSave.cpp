// The save file as the game reads it: the header and body reader on its own, then
// the same text taken as a downloaded cloud copy by the real save store with the
// profile sections a menu creates, which all reload from it and save again. A body
// that reads must write back to a file that reads to the same body.
#include "engine/core/FileUtil.h"
#include "fuzz/FuzzCheck.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveFile.h"
#include "game/profile/SaveStore.h"
#include "game/profile/SoundSettingsSection.h"
#include "tests/support/HeadlessWorld.h"

#include <memory>
#include <string>

using namespace lexiclaw;

namespace
{

void CheckRoundTrip(std::string_view text)
{
    const savefile::ReadResult read = savefile::Read(text);
    if (read.status != savefile::ReadStatus::Loaded) return;
    const std::string body = savefile::WriteCompact(read.body);
    const savefile::ReadResult again = savefile::Read(savefile::Compose(body, savefile::Hash(body)));
    FUZZ_CHECK(again.status == savefile::ReadStatus::Loaded);
    FUZZ_CHECK(savefile::WriteCompact(again.body) == body);
}

struct Profile
{
    Profile()
    {
        engine::Log::SetLevel(spdlog::level::off);
        store = world.Create("SaveStore")->AddComponent<SaveStore>();
        world.Create("DataManager")->AddComponent<DataManager>();
        world.Create("PlayerLocalData")->AddComponent<PlayerLocalData>();
        world.Create("SoundSettingsSection")->AddComponent<SoundSettingsSection>();
        world.Step();
        store->ReloadAll();
    }
    testing_support::HeadlessWorld world;
    SaveStore* store = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Profile profile;
    const std::string text(fuzz::Bytes(data, size));
    CheckRoundTrip(text);
    if (profile.store->ApplyCloudSave(text))
    {
        profile.store->SaveAll(false);
        profile.world.Step();
        auto file = savefile::Read(engine::ReadFile(profile.store->MainPath()).value_or(""));
        FUZZ_CHECK(file.status == savefile::ReadStatus::Loaded);
    }
    return 0;
}
