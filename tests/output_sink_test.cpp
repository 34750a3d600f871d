/*
 * Drives the output sink over real descriptors and a captured one, to pin down when buffered text
 * is written and how a failed write is remembered.
 */
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scene/output_sink.hpp"
#include "support/memory_sink.hpp"

namespace {

using testing_support::CapturedSink;

TEST(OutputSink, KeepsTheOrderAcrossBlockBoundariesAndOversizedPieces)
{
    // A tiny buffer makes every kind of boundary happen: pieces that fit,
    // pieces that fill it exactly, and pieces larger than the buffer.
    CapturedSink captured(7);
    std::string expected;
    for (int round = 0; round < 50; ++round) {
        // Lengths run from 0 to 16 against a capacity of 7, so empty pieces are put as well.
        const std::string piece(static_cast<std::size_t>(round % 17), static_cast<char>('a' + round % 26));
        captured.sink().put(piece);
        expected += piece;
    }
    EXPECT_EQ(captured.text(), expected);
    EXPECT_FALSE(captured.sink().failed());
}

TEST(OutputSink, ReportsAFullDeviceOnFlushAndDropsWhatFollows)
{
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    {
        // The sink lives in an inner block, so it is gone before its descriptor is closed.
        scene::OutputSink sink(fd, 16);
        sink.put("fits");
        EXPECT_FALSE(sink.failed()) << "nothing was written yet";
        // At 42 bytes this cannot wait in a buffer of 16, so put itself has to write and meets the
        // error.
        sink.put("this piece is longer than the whole buffer");
        EXPECT_TRUE(sink.failed());
        sink.put("dropped");
        EXPECT_FALSE(sink.flush());
        EXPECT_EQ(sink.error(), ENOSPC);
    }
    close(fd);
}

TEST(OutputSink, ReportsABrokenPipeWhenSigpipeIsIgnored)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    struct sigaction ignore {};
    struct sigaction previous {};
    // By default SIGPIPE would end the test process before write could return EPIPE.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    {
        scene::OutputSink sink(ends[1], 64);
        sink.put("text");
        EXPECT_FALSE(sink.flush());
        EXPECT_EQ(sink.error(), EPIPE);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    close(ends[1]);
}

}  // namespace
