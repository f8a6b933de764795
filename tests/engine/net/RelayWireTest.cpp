// Batch frames written straight into a buffer must be byte for byte the frames the
// general encoder makes, cut where the batch writer cuts, or a game would read
// the relay's packets differently from its own.
#include "engine/net/RelayWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace engine::net;

std::vector<std::string> Messages(std::vector<size_t> sizes)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < sizes.size(); ++i)
        out.push_back(std::string(sizes[i], char('a' + i % 26)));
    return out;
}

TEST(RelayWire, BatchFramesWrittenInPlaceMatchTheEncoderAndKeepEveryMessageInOrder)
{
    const struct
    {
        const char* name;
        std::vector<size_t> sizes;
    } cases[] = {
        {"one empty message", {0}},
        {"small ones in one frame", {5, 40, 17, 90}},
        {"a run that needs several frames", std::vector<size_t>(60, 70)},
        {"one message over the target alone", {3, 5000, 4}},
        {"lengths that need two-byte counts", {127, 128, 300, 16383, 16384}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> messages = Messages(c.sizes);
        wire::BatchWriter writer;
        for (const std::string& m : messages)
            writer.Add(m);
        const std::vector<std::string> frames = writer.Take();

        std::vector<std::string> decoded;
        size_t from = 0;
        for (const std::string& frame : frames)
        {
            const size_t end = wire::BatchFrameEnd(messages, from);
            ASSERT_GT(end, from);
            const std::vector<std::string> slice(messages.begin() + long(from), messages.begin() + long(end));
            EXPECT_EQ(frame, wire::EncodeFrame(wire::Batch{slice}));
            EXPECT_EQ(frame.size(), wire::BatchFrameSize(slice));
            // A frame holds more than one message only while it stays near the datagram target.
            if (slice.size() > 1)
            {
                EXPECT_LE(frame.size(), wire::kBatchTargetBytes + 8 * slice.size());
            }
            from = end;
            auto back = wire::DecodeFrame(frame);
            ASSERT_TRUE(back.has_value());
            for (std::string& m : std::get<wire::Batch>(*back).messages)
                decoded.push_back(std::move(m));
        }
        EXPECT_EQ(from, messages.size());
        EXPECT_EQ(decoded, messages);
    }
}

} // namespace
