// The relay's host threads hand ENet's datagrams to the kernel a turn at a time.
// What ENet sees must not change: every datagram goes out, in order, to its own
// address, and a read gives back each datagram whole with its sender, skipping
// none but those too big for ENet's buffer. Outside a turn the calls go straight
// to the socket, as the game's own client code in the same process needs.
#include "server/relay/SocketBatch.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace relaytest
{

namespace
{

// A nonblocking UDP socket on a free loopback port, as ENet makes them.
struct Udp
{
    int fd = -1;
    ENetAddress address{};

    Udp()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        fcntl(fd, F_SETFL, O_NONBLOCK);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        address.host = a.sin_addr.s_addr;
        address.port = ntohs(a.sin_port);
    }
    ~Udp() { close(fd); }

    // The next datagram waiting, or "" when none comes within a second.
    std::string Next()
    {
        char buffer[8192];
        for (int i = 0; i < 1000; ++i)
        {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n >= 0) return std::string(buffer, size_t(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
};

// As ENet sends: a header and a body in separate buffers.
int Send(const Udp& from, const Udp& to, const std::string& head, const std::string& body)
{
    ENetBuffer parts[2] = {{const_cast<char*>(head.data()), head.size()},
                           {const_cast<char*>(body.data()), body.size()}};
    return enet_socket_send(from.fd, &to.address, parts, 2);
}

int Receive(const Udp& on, std::string& bytes, ENetAddress& from)
{
    char buffer[ENET_PROTOCOL_MAXIMUM_MTU];
    ENetBuffer into{buffer, sizeof buffer};
    const int n = enet_socket_receive(on.fd, &from, &into, 1);
    bytes.assign(buffer, size_t(n > 0 ? n : 0));
    return n;
}

} // namespace

TEST(SocketBatch, ATurnsDatagramsLeaveTogetherInOrderAtItsEnd)
{
    Udp relay, a, b;
    relay::SocketBatch batch(relay.fd);
    batch.Begin();
    // More than one system call takes, so the batch must send in parts.
    constexpr int kCount = 1100;
    for (int i = 0; i < kCount; ++i)
    {
        const std::string body = std::to_string(i);
        ASSERT_EQ(Send(relay, i % 2 ? b : a, "h", body), int(1 + body.size()));
        if (i == 10)
        {
            char byte;
            EXPECT_LT(recv(a.fd, &byte, 1, MSG_DONTWAIT), 0) << "sent before the turn ended";
        }
    }
    batch.End();
    EXPECT_EQ(batch.counts().sent, uint64_t(kCount));
    EXPECT_GE(batch.counts().sendCalls, 2u);
    EXPECT_EQ(batch.counts().unsent, 0u);

    // A small receive buffer may drop some on a busy machine; what comes is whole,
    // addressed right and in order.
    int last = -2;
    for (std::string got = a.Next(); !got.empty(); got = a.Next())
    {
        ASSERT_EQ(got[0], 'h');
        const int i = std::stoi(got.substr(1));
        EXPECT_EQ(i % 2, 0) << "b's datagram reached a";
        EXPECT_GT(i, last);
        last = i;
        if (i >= kCount - 2) break;
    }
    EXPECT_GE(last, 0) << "nothing reached a";

    // Outside a turn a send goes at once.
    ASSERT_EQ(Send(relay, a, "n", "ow"), 3);
    EXPECT_EQ(a.Next(), "now");
}

TEST(SocketBatch, ReadsGiveEachDatagramWholeWithItsSenderAndSkipOversized)
{
    Udp relay, a, b;
    constexpr int kCount = 200; // more than one read's slots
    std::vector<std::string> sent;
    for (int i = 0; i < kCount; ++i)
    {
        sent.push_back("m" + std::to_string(i) + std::string(size_t(i % 7) * 30, 'x'));
        ASSERT_GT(Send(i % 3 ? a : b, relay, sent.back(), ""), 0);
        if (i == 150)
        {
            // Bigger than ENet's buffer: it could only be read cut short.
            const std::string huge(ENET_PROTOCOL_MAXIMUM_MTU + 500, 'z');
            ASSERT_GT(Send(a, relay, huge, ""), 0);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    relay::SocketBatch batch(relay.fd);
    batch.Begin();
    std::string bytes;
    ENetAddress from{};
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_GT(Receive(relay, bytes, from), 0) << i;
        EXPECT_EQ(bytes, sent[size_t(i)]);
        EXPECT_EQ(from.port, (i % 3 ? a : b).address.port) << i;
        if (i == 0)
        {
            EXPECT_TRUE(batch.MoreToRead());
        }
    }
    EXPECT_EQ(Receive(relay, bytes, from), 0) << "the oversized datagram was handed on: " << bytes.size();
    EXPECT_FALSE(batch.MoreToRead());
    batch.End();

    // Outside a turn a read goes straight to the socket.
    ASSERT_GT(Send(b, relay, "late", ""), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Receive(relay, bytes, from), 4);
    EXPECT_EQ(bytes, "late");
    EXPECT_EQ(from.port, b.address.port);
}

namespace
{

// ENet's header as it writes it: the peer's id and session with the flags, in
// network order, then the send time when the datagram carries reliable commands.
std::string Header(uint16_t peer, bool sentTime, uint16_t time = 0)
{
    const uint16_t field = uint16_t(peer | (sentTime ? ENET_PROTOCOL_HEADER_FLAG_SENT_TIME : 0));
    std::string h{char(field >> 8), char(field & 0xFF)};
    if (sentTime) h += std::string{char(time >> 8), char(time & 0xFF)};
    return h;
}

// One acknowledgement command (8 bytes), told apart by `n`.
std::string Ack(uint8_t n)
{
    return std::string{char(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE), 0, 0, char(n), 0, 0, 0, 0};
}

// Any other command's bytes; only the first byte's command number matters here.
std::string Command(const std::string& text)
{
    return char(int(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)) +
           text;
}

std::vector<std::string> Drain(Udp& on)
{
    std::vector<std::string> got;
    char buffer[8192];
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (ssize_t n; (n = recv(on.fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
        got.emplace_back(buffer, size_t(n));
    return got;
}

} // namespace

// What one turn sends one ENet connection leaves as one datagram, with one header,
// and an acknowledgement alone waits a while for company; nothing is lost or moved
// to another connection, and what ENet reads is a datagram it could have written.
TEST(SocketBatch, OneConnectionsDatagramsOfATurnLeaveAsOne)
{
    constexpr uint16_t kPeer = 0x1005; // session 1, peer 5
    const std::chrono::milliseconds hold(30);
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sends; // header, body, all to one address
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"an acknowledgement, then a command: one datagram, with the send time",
         {{Header(kPeer, false), Ack(1)}, {Header(kPeer, true, 0x1234), Command("abc")}},
         {Header(kPeer, true, 0x1234) + Command("abc") + Ack(1)}},
        {"two commands: the first header's send time stays",
         {{Header(kPeer, true, 7), Command("a")}, {Header(kPeer, true, 8), Command("b")}},
         {Header(kPeer, true, 7) + Command("a") + Command("b")}},
        {"other peers and other sessions at the same address stay apart",
         {{Header(kPeer, true, 1), Command("a")},
          {Header(0x1006, true, 1), Command("b")},
          {Header(0x2005, true, 1), Command("c")}},
         {Header(kPeer, true, 1) + Command("a"), Header(0x1006, true, 1) + Command("b"),
          Header(0x2005, true, 1) + Command("c")}},
        {"a connection request (no peer id yet) goes as it is",
         {{Header(ENET_PROTOCOL_MAXIMUM_PEER_ID, true, 1), Command("hi")},
          {Header(ENET_PROTOCOL_MAXIMUM_PEER_ID, true, 1), Command("again")}},
         {Header(ENET_PROTOCOL_MAXIMUM_PEER_ID, true, 1) + Command("hi"),
          Header(ENET_PROTOCOL_MAXIMUM_PEER_ID, true, 1) + Command("again")}},
        {"more than ENet's MTU is cut between datagrams, not inside one",
         {{Header(kPeer, true, 1), Command(std::string(900, 'x'))},
          {Header(kPeer, true, 2), Command(std::string(900, 'y'))}},
         {Header(kPeer, true, 1) + Command(std::string(900, 'x')),
          Header(kPeer, true, 2) + Command(std::string(900, 'y'))}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Udp relay, client;
        relay::SocketBatch batch(relay.fd, hold);
        batch.Begin();
        for (const auto& [head, body] : c.sends)
            ASSERT_EQ(Send(relay, client, head, body), int(head.size() + body.size()));
        batch.End();
        EXPECT_EQ(Drain(client), c.expected);
    }

    // An acknowledgement alone waits for the next thing the connection is sent...
    Udp relay, client;
    relay::SocketBatch batch(relay.fd, hold);
    batch.Begin();
    Send(relay, client, Header(kPeer, false), Ack(1));
    batch.End();
    EXPECT_TRUE(Drain(client).empty()) << "an acknowledgement alone left at once";
    batch.Begin();
    Send(relay, client, Header(kPeer, false), Ack(2));
    Send(relay, client, Header(kPeer, true, 9), Command("answer"));
    batch.End();
    EXPECT_EQ(Drain(client),
              std::vector<std::string>{Header(kPeer, true, 9) + Command("answer") + Ack(1) + Ack(2)});
    // ...or, when nothing comes, leaves by itself once its wait is over.
    batch.Begin();
    Send(relay, client, Header(kPeer, false), Ack(3));
    batch.End();
    std::this_thread::sleep_for(hold + std::chrono::milliseconds(5));
    batch.Begin();
    batch.End();
    EXPECT_EQ(Drain(client), std::vector<std::string>{Header(kPeer, false) + Ack(3)});
}

} // namespace relaytest
