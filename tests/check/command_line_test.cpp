// The program as a user runs it: statuses, streams, the diagnostic form.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "check/export/html_export.hpp"
#include "support.hpp"

using namespace check_test;

namespace {

const std::string checker = std::string("'") + ELLIPSOID_CHECK_PATH + "'";

std::string write_temp(const std::string& name, const std::string& text)
{
    std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(CommandLine, SoundDocumentGivesStatusZeroAndSummary)
{
    const std::string path = write_temp("sound.scene", generate(2, 3));
    RunResult r = run(checker + " '" + path + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(path + ": sound\nmasses 9, springs 27, triangles 12, vertices 8\n", 0), 0u) << r.out;
    std::remove(path.c_str());
}

TEST(CommandLine, ASummaryThatCannotBeWrittenIsAFailure)
{
    const std::string path = write_temp("unwritten.scene", generate(2, 3));
    // In a group, so that the redirection to the full device is the last.
    RunResult r = run("{ " + checker + " '" + path + "' > /dev/full; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": cannot write standard output: No space left on device\n"), std::string::npos) << r.err;
    std::remove(path.c_str());
}

TEST(CommandLine, StandardInputIsReadWhenNoDocumentOrDash)
{
    const std::string doc = generate(2, 3);
    for (const std::string& args : {std::string(""), std::string(" -")}) {
        RunResult r = run(checker + args, doc);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out.rfind("<stdin>: sound\n", 0), 0u) << r.out;
    }
}

TEST(CommandLine, ProblemsGoToStandardErrorInCompilerForm)
{
    std::string doc = generate(2, 3);
    doc = replace_once(doc, "template connection\n", "template spring\n");
    RunResult r = run(checker, doc);
    EXPECT_EQ(r.status, 1);
    const std::string expected = "<stdin>:" + std::to_string(line_of(doc, "template spring")) + ": error: ";
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_NE(r.out.find("<stdin>: "), std::string::npos);
}

TEST(CommandLine, AtMostAHundredDiagnosticsThenTheCountOfTheRest)
{
    std::string doc;
    for (int i = 0; i < 130; ++i) {
        doc += "sphere" + std::to_string(i) + " { 1 }\n";
    }
    RunResult r = run(checker, doc);
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.err);
    std::vector<std::string> all;
    for (std::string l; std::getline(lines, l);) {
        all.push_back(l);
    }
    // 130 unknown settings and the missing surface: 131 problems.
    ASSERT_EQ(all.size(), 101u);
    EXPECT_EQ(all[99].rfind("<stdin>:100: error: unknown block kind or setting 'sphere99'", 0), 0u) << all[99];
    EXPECT_EQ(all[100], "<stdin>: 31 more errors not shown");
}

struct Usage {
    const char* name;
    std::string args;
    int status;
    bool usage_on_stdout;
};

void PrintTo(const Usage& u, std::ostream* os)
{
    *os << u.name;
}

class CommandLineUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(CommandLineUsage, StatusAndUsageText)
{
    const Usage& u = GetParam();
    RunResult r = run(checker + u.args, "");
    EXPECT_EQ(r.status, u.status);
    const std::string& where = u.usage_on_stdout ? r.out : r.err;
    EXPECT_NE(where.find("usage: "), std::string::npos) << where;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineUsage,
                         ::testing::Values(Usage{"Help", " --help", 0, true},
                                           Usage{"UnknownOption", " --frobnicate", 2, false},
                                           Usage{"ObjWithoutFile", " --obj", 2, false},
                                           Usage{"HtmlWithoutFile", " --html", 2, false},
                                           Usage{"TwoDocuments", " a b", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, UnreadableFileGivesStatusTwo)
{
    RunResult r = run(checker + " '" + temp_path("does-not-exist") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

TEST(CommandLine, WritesBothExports)
{
    const std::string obj = temp_path("out.obj"), svg = temp_path("out.svg");
    RunResult r = run(checker + " --obj '" + obj + "' --svg '" + svg + "'", generate(3, 4));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string o = read_file(obj), s = read_file(svg);
    EXPECT_NE(o.find("\no ball\n"), std::string::npos);
    EXPECT_NE(s.find("<svg "), std::string::npos);
    EXPECT_NE(s.find("</svg>"), std::string::npos);
    std::remove(obj.c_str());
    std::remove(svg.c_str());
}

TEST(CommandLine, WritesThePageForADocumentWithProblemsButNotWithoutPositions)
{
    const std::string html = temp_path("out.html");
    const std::string damaged =
        replace_once(generate(3, 4), "\tname\t\t{ \"ball 0_0\" }", "\tname\t\t{ \"ball 0_1\" }");
    RunResult r = run(checker + " --html '" + html + "'", damaged);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string page = read_file(html);
    EXPECT_EQ(page.rfind("<!doctype html>", 0), 0u);
    EXPECT_NE(page.find("is already defined at line"), std::string::npos);
    const std::string verdict = r.out.substr(0, r.out.find('\n'));
    EXPECT_NE(page.find(check::view::json_string(verdict)), std::string::npos) << verdict;
    std::remove(html.c_str());

    // A document of settings only has no mass to show.
    r = run(checker + " --html '" + html + "'", "dt { 0.001 }\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write " + html + ": no mass has a known position"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("<stdin>: "), std::string::npos);
    EXPECT_FALSE(std::ifstream(html).good());
}

}  // namespace
