/*
 * Checks emit, which takes its format as a template argument and writes the fixed pieces and the
 * converted arguments to a sink in order. Each test collects the sink's bytes and compares them
 * with a string built by other means. Numbers for %lf are formatted beforehand and passed as fixed
 * text.
 */
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_text.hpp"
#include "support/memory_sink.hpp"

namespace {

using scene::emit;
using scene::Name;
using testing_support::CapturedSink;
using namespace std::string_literals;

TEST(SceneText, FillsConversionsInOrderBetweenTheFixedPieces)
{
    CapturedSink captured;
    const scene::FixedText half = scene::format_fixed6(0.5);
    emit<"a %s b %d c %lf d\n">(captured.sink(), Name("name"), 42, half);
    EXPECT_EQ(captured.text(), "a name b 42 c 0.500000 d\n");
}

TEST(SceneText, HandlesConversionsAtTheEdgesAndSideBySide)
{
    CapturedSink captured;
    emit<"%s">(captured.sink(), Name("only"));
    emit<"%d_%d">(captured.sink(), 2, 10);
    emit<"%s%s|">(captured.sink(), Name("x"), Name("y"));
    emit<"plain\t\"text\"\n">(captured.sink());
    // An empty format adds nothing, and the empty name below leaves its brackets side by side.
    emit<"">(captured.sink());
    emit<"[%s]">(captured.sink(), Name(""));
    EXPECT_EQ(captured.text(), "only2_10xy|plain\t\"text\"\n[]");
}

TEST(SceneText, WritesNamesVerbatimNeverAsFormats)
{
    CapturedSink captured;
    // A NUL byte inside the name too: it is as much part of it as any other.
    const std::string hostile = "%s%d%lf%n%%\"{}\n\0x"s;
    emit<"{ \"%s x axis\" }">(captured.sink(), Name(hostile));
    EXPECT_EQ(captured.text(), "{ \"" + hostile + " x axis\" }");
}

// Lines are copied in whole blocks into a reserved stretch of the buffer: a
// buffer barely larger than a line makes every line meet its end somewhere.
TEST(SceneText, KeepsEveryByteAcrossBufferBoundaries)
{
    // The longest line below has 54 bytes, so it fits even the smallest capacity; the differing
    // sizes shift where the lines meet the buffer's end.
    for (const std::size_t capacity : {64u, 65u, 77u, 100u, 129u}) {
        CapturedSink captured(capacity);
        std::string expected;
        for (int round = 0; round < 200; ++round) {
            const std::string name(static_cast<std::size_t>(round % 23), static_cast<char>('a' + round % 26));
            // Runs from -10 to about 18.4, so the number changes its sign and its length along the
            // way.
            const scene::FixedText number = scene::format_fixed6(round / 7.0 - 10);
            emit<"\tname %s -> %d_%d * %lf;\n">(captured.sink(), Name(name), round, -round, number);
            // The number's text is shared with the call above, so this checks where the bytes
            // land, not how the number is formatted.
            expected += "\tname " + name + " -> " + std::to_string(round) + "_" + std::to_string(-round) + " * " +
                        std::string(number.view()) + ";\n";
        }
        EXPECT_EQ(captured.text(), expected) << "capacity " << capacity;
    }
}

TEST(SceneText, WritesALineLongerThanTheWholeBuffer)
{
    CapturedSink captured(64);
    const std::string long_name(1000, 'n');
    emit<"head\n">(captured.sink());
    // The name alone is 1000 bytes against a capacity of 64. The short lines before and after it
    // show that text already buffered goes out first and that the sink still works afterwards.
    emit<"\tname\t\t{ \"%s %d_%d\" }\n">(captured.sink(), Name(long_name), 12, 345);
    emit<"tail\n">(captured.sink());
    EXPECT_EQ(captured.text(), "head\n\tname\t\t{ \"" + long_name + " 12_345\" }\ntail\n");
}

}  // namespace
