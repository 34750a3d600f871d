// The first bytes of a file tell a scene document from what the programs
// write beside one (a mesh, a picture, a page) and from other text.
#include <gtest/gtest.h>

#include <string>

#include "../check/support.hpp"
#include "language/scene_head.hpp"

namespace {

// Runs begins_as_scene_document over a table in which each row holds leading bytes, whether they
// are all there is, and the verdict expected. The flag can settle the verdict: comments alone are
// refused when the file ends there, but accepted when more may follow.
struct Head {
    // Also the suffix of the test's name, so it must be unique among the rows and free of blanks
    // and punctuation.
    const char* name;
    std::string bytes;
    bool whole;  // the bytes are the whole file
    bool document;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Head's namespace; without
// it a failure would print the struct's raw bytes.
void PrintTo(const Head& h, std::ostream* os)
{
    *os << h.name;
}

class SceneHead : public ::testing::TestWithParam<Head> {};

TEST_P(SceneHead, TellsADocument)
{
    const Head& h = GetParam();
    EXPECT_EQ(language::begins_as_scene_document(h.bytes, h.whole), h.document);
}

// The byte order mark before "air" is a literal of its own because a hex escape takes every hex
// digit that follows: joined, \xbf would swallow the 'a'.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneHead,
    ::testing::Values(Head{"Generated", check_test::generate(2, 3).substr(0, 200), false, true},
                      Head{"CommentsAndBlanksFirst", "\r\n  # mine\n\t# more\r\ntemplate object\n{", true, true},
                      Head{"AfterAByteOrderMark",
                           "\xef\xbb\xbf"
                           "air\t\t\t{ 0.1 }\n",
                           true, true},
                      Head{"ByteOrderMarkAlone", "\xef\xbb\xbf", true, false},
                      Head{"SettingWithItsBraceAtTheWord", "dt{ 0.001 }\n", true, true},
                      Head{"CutShortAfterItsFirstWord", "constant", false, true},
                      Head{"WordThatStartsAsASetting", "airy words\n", true, false},
                      Head{"WordOfTheLanguageThatStartsNoEntry", "mass { 10 }\n", true, false},
                      Head{"AMeshOfAnotherProgram", "# exported\no cube\nv 0 0 0\n", true, false},
                      Head{"APicture", "<?xml version=\"1.0\"?>\n<svg>", true, false},
                      Head{"Json", "{\"document\": \"ball\"}\n", true, false}, Head{"Empty", "", true, false},
                      Head{"OnlyCommentsToItsEnd", "# a note\n\n", true, false},
                      Head{"OnlyCommentsAsFarAsRead", "# a long note\n", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
