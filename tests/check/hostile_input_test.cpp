// Input a careless or hostile user may give: chains too long to recurse on,
// definitions in any order, names as long as a command line allows, other
// line ends. The checker neither crashes nor errs on the sound ones, and
// names the cause of the unsound ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "check/export/viewer_adapter.hpp"
#include "check/front_end.hpp"
#include "language/source.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

const std::string template_radius = "\tradius\t\t{ 0.2 }\n";
const std::string template_mass = "\tmass\t\t{ 10 }\n";

std::string repeated(const std::string& first, const std::string& step, int count)
{
    std::string text = first;
    for (int k = 1; k < count; ++k) {
        text += step;
    }
    return text;
}

// Constants placed before everything, each defined by the next one.
std::string forward_chain(const std::string& t, int length)
{
    std::string chain;
    for (int k = 0; k < length; ++k) {
        chain += "constant real\n{\n\tname\t\t{ \"c" + std::to_string(k) + "\" }\n\texpression\t{ " +
                 (k + 1 < length ? "constant real{\"c" + std::to_string(k + 1) + "\"} + 1" : std::string("1")) +
                 " }\n}\n";
    }
    return chain + t;
}

struct Case {
    const char* name;
    std::function<std::string(const std::string&)> edit;
    // Empty: the document stays sound. Otherwise the one problem it has.
    const char* message;
    std::function<std::uint32_t(const std::string&)> line;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> cases()
{
    auto no_line = [](const std::string&) { return 0u; };
    return {
        {"SumOfFiftyThousandTerms",
         [](const std::string& t) {
             return replace_once(t, "air\t\t\t{ 0.1 }", "air\t\t\t{ " + repeated("0.1", " + 0", 50000) + " }");
         },
         "", no_line},
        {"CrossProductChain",
         [](const std::string& t) {
             return replace_once(t, "\"ball velocity\" }\n\texpression\t{ vector { 0, 0, 0 } }",
                                 "\"ball velocity\" }\n\texpression\t{ " +
                                     repeated("vector { 0, 0, 0 }", " x vector { 1, 2, 3 }", 20000) + " }");
         },
         "", no_line},
        {"ForwardChainOfThousandConstants", [](const std::string& t) { return forward_chain(t, 1000); }, "", no_line},
        {"TemplateFieldUsesALaterOne",
         [](const std::string& t) {
             return replace_once(t, template_mass, "\tmass\t\t{ template object{\"ball\"}.radius * 50 }\n");
         },
         "", no_line},
        {"CarriageReturnLineEnds",
         [](const std::string& t) {
             std::string out = t;
             for (char& c : out) {
                 c = c == '\n' ? '\r' : c;
             }
             return out;
         },
         "", no_line},
        {"TemplateFieldDefinedByItself",
         [](const std::string& t) {
             return replace_once(t, template_radius, "\tradius\t\t{ template object{\"ball\"}.radius }\n");
         },
         "the radius field of template object \"ball\" is used in its own definition",
         [](const std::string& t) { return line_of(t, "\tradius\t\t{ template"); }},
        {"CommentLineOfManyReads",
         [](const std::string& t) {
             const std::string comment = "# " + std::string(std::size_t{3} << 20, 'x') + "\n";
             return replace_once(replace_once(t, "air\t\t\t{ 0.1 }\n", "air\t\t\t{ 0.1 }\n" + comment),
                                 "dt\t\t\t{ 0.001 }", "dt\t\t\t{ true }");
         },
         "the dt setting must be a real", [](const std::string&) { return 3u; }},
        {"RunOfAMillionNulBytesIsOneProblem",
         [](const std::string& t) {
             return replace_once(t, "air\t\t\t{ 0.1 }\n", "air\t\t\t{ 0.1 }\n" + std::string(1000000, '\0') + "\n");
         },
         "1000000 unexpected bytes in a row, the first 0x00", [](const std::string&) { return 2u; }},
        {"ErrorAfterCarriageReturnsOnItsLine",
         [](const std::string& t) {
             std::string out = replace_once(t, "air\t\t\t{ 0.1 }\n", "air\t\t\t{ 0.1 }\r\n\r\r");
             return replace_once(out, "dt\t\t\t{ 0.001 }", "dt\t\t\t{ true }");
         },
         "the dt setting must be a real", [](const std::string&) { return 4u; }},
    };
}

class HostileInput : public testing::TestWithParam<Case> {};

TEST_P(HostileInput, NoCrashAndTheRightVerdict)
{
    const Case& c = GetParam();
    const std::string text = c.edit(generate(2, 3, "ball"));
    const Checked checked = check_text(text);
    if (std::string(c.message).empty()) {
        EXPECT_EQ(checked.problems, 0u) << (checked.diagnostics.empty() ? "" : checked.diagnostics[0]);
        return;
    }
    ASSERT_EQ(checked.problems, 1u) << (checked.diagnostics.empty() ? "" : checked.diagnostics[0]);
    EXPECT_TRUE(reports(checked, c.line(text), c.message)) << checked.diagnostics[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The generator takes any prefix the kernel passes as an argument; the
// document it writes then checks sound, names and all.
TEST(HostileInput, PrefixOfAHundredThousandBytesChecksSound)
{
    const std::string prefix(100000, 'p');
    const Checked checked = check_text(generate(2, 3, prefix));
    EXPECT_EQ(checked.problems, 0u) << (checked.diagnostics.empty() ? "" : checked.diagnostics[0]);
    EXPECT_NE(checked.summary.find("masses 9, springs 27"), std::string::npos) << checked.summary;
}

// Lexing on worker threads gives the very diagnostics and summary of lexing
// on one, in their order, whatever the pieces.
TEST(HostileInput, WorkersChangeNothing)
{
    std::string text = generate(40, 60, "ball");
    // Damage spread over the document: bad bytes, a lost brace, a name cut.
    text = replace_once(text, "\"ball 3_7\" }\n}", "\"ball 3_7\" }\n");
    text = replace_once(text, "object{\"ball 20_5\"}", "object{\"ball 20_5\"}$");
    text = replace_once(text, "\"ball vx 30_1\"", "\"ball vx 30_1");
    auto run_with = [&](unsigned workers) {
        check::MemorySource source(text);
        std::FILE* sink = std::tmpfile();
        check::Diagnostics diagnostics("doc", sink, 1000000);
        auto result = check::check_document(source, diagnostics, {.workers = workers});
        diagnostics.finish();
        std::rewind(sink);
        std::string out;
        for (int ch; (ch = std::fgetc(sink)) != EOF;) {
            out += static_cast<char>(ch);
        }
        std::fclose(sink);
        return out + std::to_string(result->model.object_count) + " " + std::to_string(result->model.triangle_count);
    };
    const std::string one = run_with(1);
    EXPECT_NE(one.find("unexpected character '$'"), std::string::npos) << one;
    EXPECT_EQ(run_with(4), one);
}

// A document given in three parts, the middle one a run of line feeds as
// long as asked, made as it is read: no memory holds it.
class LineFeedRun final : public check::Source {
public:
    LineFeedRun(std::string_view head, std::uint64_t line_feeds, std::string_view tail)
        : head_(head), feeds_(line_feeds), tail_(tail)
    {
    }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        if (!head_.empty()) {
            return take(head_, buffer, capacity);
        }
        if (feeds_ > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(feeds_, capacity));
            std::memset(buffer, '\n', n);
            feeds_ -= n;
            return n;
        }
        return take(tail_, buffer, capacity);
    }

private:
    static std::size_t take(std::string_view& part, char* buffer, std::size_t capacity)
    {
        const std::size_t n = std::min(part.size(), capacity);
        std::memcpy(buffer, part.data(), n);
        part.remove_prefix(n);
        return n;
    }
    std::string_view head_;
    std::uint64_t feeds_;
    std::string_view tail_;
};

// An expression may run over more lines than 32 bits count: a problem in
// it is still reported at its own line.
TEST(HostileInput, LineNumbersInsideAnExpressionBeyondThirtyTwoBits)
{
    const std::uint64_t feeds = (std::uint64_t{1} << 32) + 5;
    // The expression starts on line 4; its division stands feeds lines below.
    LineFeedRun source("constant real\n{\n\tname\t\t{ \"far\" }\n\texpression\t{ 1 +", feeds, " 1 / 0 }\n}\n");
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    std::string written;
    {
        check::Diagnostics diagnostics("doc", sink, 1000000);
        check::check_document(source, diagnostics);
        diagnostics.finish();
    }
    std::rewind(sink);
    for (int ch; (ch = std::fgetc(sink)) != EOF;) {
        written += static_cast<char>(ch);
    }
    std::fclose(sink);
    EXPECT_NE(written.find("doc:" + std::to_string(4 + feeds) + ": error: division by zero\n"), std::string::npos)
        << written;
}

// A constant defined past 2^32 lines is still the subject of its own
// problem: the page names the body the constant belongs to.
TEST(HostileInput, AConstantBeyondThirtyTwoBitsOfLinesKeepsItsBody)
{
    const std::uint64_t feeds = std::uint64_t{1} << 32;
    const std::string text = replace_once(generate(2, 3), "expression\t{ 1 }", "expression\t{ -1 }");
    const std::size_t first_real = text.find("constant real\n");
    ASSERT_NE(first_real, std::string::npos);
    const std::string head = text.substr(0, first_real), tail = text.substr(first_real);
    LineFeedRun source(head, feeds, tail);
    check::Diagnostics diagnostics("doc", nullptr);
    diagnostics.keep_records();
    const auto result = check::check_document(source, diagnostics);
    diagnostics.finish();
    const check::view::ViewerData data =
        check::viewer_data(*result, diagnostics,
                           check::make_report(*result, diagnostics, diagnostics.document_name(),
                                              check::judge(*result, diagnostics, false)));
    const auto negative = std::find_if(data.problems.begin(), data.problems.end(), [](const check::view::Problem& p) {
        return p.subject == check::SubjectKind::constant;
    });
    ASSERT_NE(negative, data.problems.end());
    EXPECT_NE(negative->text.find("ball width"), std::string::npos) << negative->text;
    EXPECT_EQ(negative->body, 0u) << negative->text;
}

}  // namespace
