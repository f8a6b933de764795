// Writes the starting corpus of the wire targets (codec, relay, sqlfilter, backend)
// from messages, frames, filters and requests shaped as the game sends them, and of
// the save target from save files the game's own save store writes, so a run starts
// from real traffic and files instead of from nothing:
//   fuzz_seeds DIR    writes DIR/<target>/<name>
// The level and comic targets start from the shipped files in data/ instead;
// fuzz/seed-corpus.sh gathers those.
#include "engine/core/FileUtil.h"
#include "engine/net/MessageCodec.h"
#include "engine/net/RelayWire.h"
#include "engine/net/Value.h"
#include "game/profile/DataManager.h"
#include "game/profile/PlayerLocalData.h"
#include "game/profile/SaveStore.h"
#include "game/profile/SoundSettingsSection.h"
#include "tests/support/HeadlessWorld.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine::net;
namespace fs = std::filesystem;

namespace
{

// Set once in main before the first Write; the target directories are made below it.
fs::path g_root;

// Makes the target's directory on demand, so callers need no set-up and may come in any order.
// Opening the file truncates it, so a second run replaces a seed of the same name.
void Write(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(g_root / target);
    // Binary mode matters: the seeds hold raw bytes and CRLF pairs, which a text stream may
    // translate on some platforms.
    std::ofstream(g_root / target / name, std::ios::binary) << bytes;
}

// Puts the codec target's selector byte in front. That target takes the first byte modulo 4: 0 for
// a value, 1 for a client message, 2 for a server message, 3 for a frame. The string is built from
// a count and a char because a tag of zero would end a C string.
std::string Tagged(char tag, const std::string& bytes)
{
    return std::string(1, tag) + bytes;
}

// One record of the relay target's script.
std::string Record(uint8_t control, const std::string& bytes)
{
    // Control byte, then the length with its low byte first, as the relay target reads it: 300
    // bytes (0x012C) give 0x2C, 0x01. The length has to fit in 16 bits, or the reader would take
    // the rest of the bytes for further records.
    std::string out;
    out += char(control);
    out += char(bytes.size() & 0xff);
    out += char(bytes.size() >> 8);
    return out + bytes;
}

// Control bits, joined with |. Without kGame1 the record comes from game 0, and without kFrame its
// bytes are one room message that the target wraps in a batch.
constexpr uint8_t kGame1 = 1, kSequenced = 2, kFrame = 4, kDrop = 8, kTick = 16;

// Shared by the create-room messages, the joined event and both relay scripts, so they all
// describe the same room.
RoomOptions MatchRoom()
{
    RoomOptions o;
    o.maxPlayers = 2;
    o.customProperties = {{"C0", Value(1000)},
                          {"Letters", Value("1,2,3,4,5,6,7")},
                          {"ItemsEnabledList", Value(std::vector<bool>{true, false, true})}};
    o.lobbyProperties = {"C0"};
    o.playerTtl = 30;
    return o;
}

// A profile with some progress, saved by the store as the game saves it: the file
// with its header, the bare body of the files from before the header, and the copy
// that goes to the cloud.
void WriteSaves()
{
    // Declared outside the inner block, so the directory outlives the world that works in it.
    testing_support::TempDir dir;
    {
        testing_support::HeadlessWorld world(1234, dir.path());
        auto* store = world.Create("SaveStore")->AddComponent<lexiclaw::SaveStore>();
        world.Create("DataManager")->AddComponent<lexiclaw::DataManager>();
        auto* profile = world.Create("PlayerLocalData")->AddComponent<lexiclaw::PlayerLocalData>();
        world.Create("SoundSettingsSection")->AddComponent<lexiclaw::SoundSettingsSection>();
        world.Step();
        // The reload comes before the setters so that it cannot replace their values, and SaveAll
        // comes after them so that the file carries them.
        store->ReloadAll();
        profile->SetNickName("Ada");
        profile->SetMMR(1042);
        profile->SetLastCompletedLevelNumber(4);
        profile->SetLastReadStoryLevelNumber(3);
        store->SaveAll(false);
        world.Step();
        const std::string file = engine::ReadFile(store->MainPath()).value_or("");
        Write("save", "profile", file);
        const auto read = lexiclaw::savefile::Read(file);
        // The body alone, as compact text with no Compose around it, so the reader meets a file
        // that has no header.
        Write("save", "profile-without-header", lexiclaw::savefile::WriteCompact(read.body));
        // The hash has to be taken from the very text that Compose receives, so the compact form
        // is kept in a variable and used for both.
        const std::string cloud = lexiclaw::savefile::WriteCompact(store->CloudCopy(read.body));
        Write("save", "cloud-copy", lexiclaw::savefile::Compose(cloud, lexiclaw::savefile::Hash(cloud)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    // Must come before the first Write, which builds its paths from it.
    g_root = argv[1];
    const Lobby mmlobby{"mmlobby", LobbyType::SqlFiltered};
    JoinRandomOptions search;
    search.lobby = mmlobby;
    // Chosen to fit MatchRoom: its C0 of 1000 lies between 930 and 1070, and its maxPlayers is the
    // 2 expected here. Change one side and the join in the match script no longer fits the room.
    search.sqlFilter = "C0 BETWEEN 930 AND 1070";
    search.expectedMaxPlayers = 2;

    // Covers the empty value, the scalars, the typed arrays and an array nested in an array. The
    // position becomes the file name, so a new entry belongs at the end to leave the other names
    // alone.
    const std::vector<Value> values = {
        Value(),
        Value(true),
        Value(int32_t(-7)),
        Value(0.5f),
        Value(12.25),
        Value("CAT"),
        Value(std::vector<bool>{true, false}),
        Value(std::vector<int32_t>{3, 1, 4}),
        Value(std::vector<float>{1.5f, -2.f}),
        Value(std::vector<std::string>{"a", "bc"}),
        Value(ValueArray{Value(1), Value("x"), Value(ValueArray{Value(2.0)})}),
    };
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A fresh string for each value, so that no seed carries the bytes of the one before.
        std::string bytes;
        EncodeValue(values[i], bytes);
        Write("codec", "value-" + std::to_string(i), Tagged('\0', bytes));
    }

    // The order is relied on below: the batch frame takes entries 0 and 3, and the relay scripts
    // take 5 (room properties), 8 (Rpc), 9 (Instantiate) and 10 (Serialize). Add new messages at
    // the end.
    const std::vector<ClientMessage> client = {
        msg::Connect{"Ada"},
        msg::JoinLobby{mmlobby},
        msg::CreateRoom{"", MatchRoom(), mmlobby},
        msg::JoinRandomRoom{search},
        msg::JoinRoom{"K7Q2"},
        msg::SetRoomProperties{{{"Letters", Value("9,8,7")}, {"StartOfLetterSet", Value(3.5f)}}},
        msg::SetPlayerProperties{1, {{"loaded", Value(true)}, {"mmr", Value(1012)}}},
        msg::SetRoomFlags{false, std::nullopt},
        msg::Rpc{
            5, "RPC_LogPlayerPlayedWord", RpcTarget::All, {Value(1), Value("CAT"), Value(7), Value(5)}, 12.5},
        msg::Instantiate{1000001, true, "BaseItemObject", {1.5f, -2.f}, 90.f, {Value(2), Value(0.5f)}, 3.0},
        msg::Serialize{1000001, {Value(1.f), Value(2.f), Value(int32_t(4))}, 4.0},
        msg::Destroy{1000001},
        msg::LeaveRoom{true},
        msg::Disconnect{},
    };
    for (size_t i = 0; i < client.size(); ++i)
        Write("codec", "client-" + std::to_string(i), Tagged('\1', EncodeMessage(client[i])));

    // What a player entering MatchRoom is told, with both places taken.
    ev::JoinedRoom joined{
        "K7Q2",
        2,
        1,
        2,
        true,
        true,
        MatchRoom().customProperties,
        {"C0"},
        {PlayerInfo{1, "Ada", {{"mmr", Value(1000)}}, false}, PlayerInfo{2, "Bo", {}, false}}};
    const std::vector<ServerMessage> server = {
        ev::Connected{},
        ev::Error{ErrorCode::RateLimited, "too many messages"},
        joined,
        ev::PlayerLeft{2, true},
        ev::RoomPropertiesChanged{{{"Letters", Value("1,2")}}},
        ev::Rpc{1, 5, "RPC_LogPlayerPlayedWord", {Value(1), Value("CAT")}, 12.5},
        ev::Instantiated{1, 1, 1000001, "TroopMaster", {0.f, 3.f}, 0.f, {Value(3)}, 2.0},
        ev::Serialized{1, 1000001, {Value(1.f)}, 4.0},
    };
    for (size_t i = 0; i < server.size(); ++i)
        Write("codec", "server-" + std::to_string(i), Tagged('\2', EncodeMessage(server[i])));

    // The batch holds two encoded client messages, so the codec target goes on from the frame to
    // the messages inside it.
    const std::vector<wire::Frame> frames = {
        wire::Hello{wire::kProtocolVersion, "0.1.0", ""},
        wire::Welcome{1.5, "0123456789abcdef0123456789abcdef", 30},
        wire::Refused{ErrorCode::VersionMismatch, wire::kUpdateNotice},
        wire::Ping{2.25},
        wire::Pong{2.25, 7.5},
        wire::Batch{{EncodeMessage(client[0]), EncodeMessage(client[3])}},
    };
    for (size_t i = 0; i < frames.size(); ++i)
        Write("codec", "frame-" + std::to_string(i), Tagged('\3', wire::EncodeFrame(frames[i])));

    // A rated match: one game opens a room in the lobby, the other finds it by
    // filter, both play, one drops and comes back, both leave.
    auto m = [](const ClientMessage& message) { return EncodeMessage(message); };
    // The records run in this order, each control byte acting after its own message is sent. The
    // kDrop record therefore sends an empty message, then drops game 1 and connects it again. The
    // target repeats only the frame-level hello, so the script itself sends Bo's Connect again,
    // and the timers run after that.
    std::string match = Record(0, m(msg::Connect{"Ada"})) + Record(kGame1, m(msg::Connect{"Bo"})) +
                        Record(0, m(msg::CreateRoom{"", MatchRoom(), mmlobby})) +
                        Record(kGame1, m(msg::JoinRandomRoom{search})) +
                        Record(0, m(msg::SetRoomProperties{{{"Letters", Value("9,8,7")}}})) +
                        Record(kGame1, m(msg::SetPlayerProperties{2, {{"loaded", Value(true)}}})) +
                        Record(0, m(client[8])) + Record(kGame1, m(client[9])) +
                        Record(kGame1 | kSequenced, m(client[10])) + Record(kGame1 | kDrop, "") +
                        Record(kGame1 | kTick, m(msg::Connect{"Bo"})) + Record(0, m(msg::LeaveRoom{false})) +
                        Record(kGame1, m(msg::LeaveRoom{false}));
    // No tag here: the relay target reads the first byte as the control byte of the first record.
    Write("relay", "match", match);
    // A friend room by code, a wrong code, and frames instead of messages.
    std::string friends =
        Record(0, m(msg::Connect{"Ada"})) + Record(kGame1, m(msg::Connect{"Bo"})) +
        Record(0, m(msg::CreateRoom{"K7Q2", MatchRoom(), {}})) + Record(kGame1, m(msg::JoinRoom{"ZZZZ"})) +
        Record(kGame1, m(msg::JoinRoom{"K7Q2"})) + Record(0, m(msg::SetRoomFlags{false, false})) +
        Record(kGame1 | kFrame, wire::EncodeFrame(wire::Ping{1.0})) +
        Record(0 | kFrame, wire::EncodeFrame(wire::Batch{{m(client[5]), m(client[8])}})) +
        Record(kGame1 | kTick, m(msg::Destroy{2000001}));
    // The two kFrame records (control bytes 5 and 4) already hold whole frames, so the target
    // sends them unwrapped. The last record destroys an object that nothing in this script
    // instantiated.
    Write("relay", "friends", friends);

    // Both spellings of not-equal, a lower-case column, negative bounds and nested brackets each
    // take a different way through the parser. The text is the whole input, so it gets no tag.
    const std::vector<std::string> filters = {"C0 BETWEEN 930 AND 1070",
                                              "C0 >= 900 AND C0 <= 1100",
                                              "NOT (C1 = 2 OR c2 <> -5)",
                                              "C3 NOT BETWEEN -10 AND 10",
                                              "",
                                              "((C0 < 1)) OR C9 != 0"};
    for (size_t i = 0; i < filters.size(); ++i)
        Write("sqlfilter", "filter-" + std::to_string(i), filters[i]);

    auto request =
        [](const std::string& method, const std::string& path, const std::string& body, bool signedIn)
    {
        std::string r = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n";
        if (signedIn) r += "Authorization: Bearer @TICKET@\r\n";
        // A GET without a body gets no content headers, while another method gets them even for an
        // empty one. The length is counted from the body, so "{}" gives 2 and a changed body needs
        // no other edit.
        if (!body.empty() || method != "GET")
            r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        // The blank line ends the headers, so requests can simply be joined.
        return r + "\r\n" + body;
    };
    Write("backend", "signin",
          request("POST", "/v1/auth/device", R"({"deviceId":"0123456789abcdef0123","createAccount":true})",
                  false));
    Write("backend", "objects", request("GET", "/v1/objects", "", true));
    Write(
        "backend", "save",
        request("PUT", "/v1/objects/player_data", R"({"data":{"save":"02abc","save_generation":3}})", true));
    // Two requests in one input: the first one's Content-Length of 2 marks where the second
    // begins.
    Write("backend", "delete",
          request("POST", "/v1/functions/DeleteAccount", "{}", true) +
              request("POST", "/v1/functions/RestoreAccount", "{}", true));
    Write("backend", "pending", request("POST", "/v1/functions/IsAccountPendingDelete", "{}", true));
    Write(
        "backend", "events",
        request("POST", "/v1/analytics/events",
                R"({"events":[{"id":"e1","name":"level_start","body":{"level":3}},{"id":"e2","name":"x"}]})",
                true));
    Write("backend", "settings",
          request("GET", "/remoteconfig", "", false) + request("GET", "/blacklist", "", false));
    Write("backend", "health", request("GET", "/v1/health", "", false));

    WriteSaves();
    return 0;
}
