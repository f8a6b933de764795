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

} // namespace relaytest
