#include <string>

#include <gtest/gtest.h>

#include "scene/scene_text.hpp"
#include "support/memory_sink.hpp"

namespace {

using scene::emit;
using testing_support::CapturedSink;

TEST(SceneText, FillsConversionsInOrderBetweenTheFixedPieces)
{
    CapturedSink captured;
    const scene::FixedText half = scene::format_fixed6(0.5);
    emit<"a %s b %d c %lf d\n">(captured.sink(), std::string_view("name"), 42, half);
    EXPECT_EQ(captured.text(), "a name b 42 c 0.500000 d\n");
}

TEST(SceneText, HandlesConversionsAtTheEdgesAndSideBySide)
{
    CapturedSink captured;
    emit<"%s">(captured.sink(), std::string_view("only"));
    emit<"%d_%d">(captured.sink(), 2, 10);
    emit<"%s%s|">(captured.sink(), std::string_view("x"), std::string_view("y"));
    emit<"plain\t\"text\"\n">(captured.sink());
    EXPECT_EQ(captured.text(), "only2_10xy|plain\t\"text\"\n");
}

TEST(SceneText, WritesNamesVerbatimNeverAsFormats)
{
    CapturedSink captured;
    const std::string_view hostile("%s%d%lf%n%%\"{}\n");
    emit<"{ \"%s x axis\" }">(captured.sink(), hostile);
    emit<"">(captured.sink());
    emit<"[%s]">(captured.sink(), std::string_view());
    EXPECT_EQ(captured.text(), std::string("{ \"") + std::string(hostile) + " x axis\" }[]");
}

}  // namespace
