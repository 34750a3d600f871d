// The program as a user runs it: statuses, streams, the diagnostic form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "check/export/html_export.hpp"
#include "strict_json.hpp"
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

// A closed standard output is said to be so before anything is read: the
// document opened is not taken for it, and --quiet, which writes nothing
// there, still checks. A closed standard input is no empty document.
TEST(CommandLine, ClosedStandardStreamsAreSaidToBeSo)
{
    const std::string path = write_temp("closed.scene", generate(2, 3));
    RunResult closed_out = run("{ " + checker + " '" + path + "' >&-; }");
    EXPECT_EQ(closed_out.status, 2);
    EXPECT_NE(closed_out.err.find(": cannot write standard output: Bad file descriptor\n"), std::string::npos)
        << closed_out.err;
    EXPECT_EQ(run("{ " + checker + " --quiet '" + path + "' >&-; }").status, 0);
    RunResult closed_in = run("{ " + checker + " <&-; }");
    EXPECT_EQ(closed_in.status, 2);
    EXPECT_NE(closed_in.err.find(": cannot read <stdin>: Bad file descriptor\n"), std::string::npos) << closed_in.err;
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

// A warning leaves the status alone unless --strict makes it a problem.
TEST(CommandLine, StrictCountsWarningsAsProblems)
{
    const std::string doc = replace_once(generate(2, 3), "radius\t\t{ 0.2 }", "radius\t\t{ 0.6 }");
    const std::string warning = "<stdin>:84: warning: the radius 0.6 of template object \"ball\" is more than half";
    RunResult lenient = run(checker, doc);
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(lenient.err.rfind(warning, 0), 0u) << lenient.err;
    EXPECT_EQ(lenient.out.rfind("<stdin>: sound, 1 warning\n", 0), 0u) << lenient.out;
    RunResult strict = run(checker + " --strict", doc);
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err.rfind(warning, 0), 0u) << strict.err;
    EXPECT_EQ(strict.out.rfind("<stdin>: 1 problem\n", 0), 0u) << strict.out;
    EXPECT_EQ(run(checker + " --strict", generate(2, 3)).status, 0);
}

// --json gives the summary as one JSON object that a JSON parser reads, with
// the verdict, the counts, the figures and every problem with its id; a
// figure not known is null.
TEST(CommandLine, JsonSummaryIsReadByAJsonParser)
{
    const std::string doc =
        replace_once(generate(3, 4), "\tname\t\t{ \"ball 0_0\" }", "\tmass { -5 }\n\tname\t\t{ \"ball 0_0\" }");
    const std::string json = temp_path("summary.json");
    RunResult r = run(checker + " --json", doc);
    std::ofstream(json, std::ios::binary) << r.out;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: the mass of object \"ball 0_0\" is -5"), std::string::npos) << r.err;
    // Read back by Python's JSON parser, which refuses anything that is not JSON.
    const std::string script = temp_path("read_summary.py");
    std::ofstream(script)
        << "import json, sys\n"
           "d = json.load(open(sys.argv[1]))\n"
           "p = d['problems'][0]\n"
           "print(d['verdict']['text'], d['verdict']['status'], d['counts']['masses'],\n"
           "      d['bodies'][0]['name'], d['total_mass'], d['time_step']['dt'],\n"
           "      d['time_step']['longest_stable'], p['line'], p['severity'], p['id'], p['message'],\n"
           "      d['problems_not_listed'])\n";
    const RunResult parsed = run("python3 '" + script + "' '" + json + "'");
    std::remove(script.c_str());
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    const std::uint32_t line = line_of(doc, "\tmass { -5 }");
    EXPECT_EQ(parsed.out, "1 problem 1 15 ball None 0.001 None " + std::to_string(line) +
                              " error breaks_rule the mass of object \"ball 0_0\" is -5; it must be above zero 0\n");
    std::remove(json.c_str());
}

// Names that are not UTF-8, in the document and in its file's name, reach
// Python's parser (which reads the file as strict UTF-8) as U+FFFD; an
// unstable body says so beside its verdict, and the schema is given.
TEST(CommandLine, JsonOfHostileNamesIsReadByPythonsParser)
{
    const ScratchFolder folder("json_hostile");
    const std::string document = folder.write("b\xfe.scene", generate(8, 16, "b\xff\x1b[2J"));
    const RunResult r = run(checker + " --json '" + document + "'");
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string json = folder.write("summary.json", r.out);
    const std::string script =
        folder.write("read.py", "import json, sys\n"
                                "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                "v = d['verdict']\n"
                                "print(d['schema'], v['sound'], v['stable'], v['status'],\n"
                                "      ascii(v['unstable']['body']), ascii(d['document'][-8:]),\n"
                                "      d['bodies'][d['time_step']['limiting_body']]['name'] ==\n"
                                "      v['unstable']['body'])\n");
    const RunResult parsed = run("python3 '" + script + "' '" + json + "'");
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "2 False False 1 'b\\ufffd\\x1b[2J' 'b\\ufffd.scene' True\n");
}

// A run that cannot check its document, or cannot write an export, gives
// status 2 and, under --json, still one JSON object: the verdict and the
// reason, so that a script need not read standard error. Names that are
// not UTF-8 come out as U+FFFD.
TEST(CommandLine, JsonOfAFailedRunIsOneObjectWithTheReason)
{
    const ScratchFolder folder("json_failure");
    const std::string document = folder.write("ball.scene", generate(3, 4));
    struct Row {
        const char* name;
        std::string command;
        std::string failure;
        bool checked;  // the document was checked: its verdict stands
    };
    const std::string missing = folder.at("gone\xff.scene");
    const Row rows[] = {
        {"no such document", checker + " --json '" + missing + "'",
         "cannot open " + folder.at("gone\xef\xbf\xbd.scene") + ": No such file or directory", false},
        {"standard input closed", "(exec 0<&-; " + checker + " --json)", "cannot read <stdin>: Bad file descriptor",
         false},
        {"an export refused", checker + " --json --obj '" + document + "' '" + document + "'",
         "--obj " + document + " is the document being checked", false},
        {"an export that cannot be written",
         checker + " --json --obj '" + folder.at("none/out.obj") + "' '" + document + "'",
         "cannot write " + folder.at("none/out.obj") + ": No such file or directory", true},
    };
    for (const Row& row : rows) {
        const RunResult r = run(row.command);
        EXPECT_EQ(r.status, 2) << row.name << ": " << r.err;
        std::string error;
        const std::optional<Json> j = parse_json(r.out, error);
        ASSERT_TRUE(j.has_value()) << row.name << ": " << error << "\n" << r.out;
        EXPECT_EQ((*j)["status"].number, 2) << row.name;
        EXPECT_EQ((*j)["failure"].text.rfind(row.failure, 0), 0u) << row.name << ": " << (*j)["failure"].text;
        EXPECT_EQ((*j)["verdict"]["sound"].boolean, row.checked) << row.name;
        EXPECT_EQ((*j)["verdict"]["text"].text, row.checked ? "sound" : "not checked") << row.name;
    }
}

// --quiet leaves the problems and the status and prints no summary.
TEST(CommandLine, QuietPrintsNoSummary)
{
    const std::string doc = replace_once(generate(2, 3), "dt\t\t\t{ 0.001 }", "dt\t\t\t{ 0 }");
    const RunResult loud = run(checker, doc);
    const RunResult quiet = run(checker + " --quiet", doc);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.status, loud.status);
    EXPECT_EQ(quiet.err, loud.err);
    EXPECT_NE(loud.out, "");
    EXPECT_EQ(quiet.out, "");
}

// A script that runs the command of its arguments on a pseudo-terminal
// made by Python's pty module, standing for the user's terminal: it types
// `typed` (Python bytes-literal text), prints what the terminal shows and
// exits with the command's status.
std::string terminal_script(const std::string& name, const std::string& typed)
{
    std::string script = temp_path(name);
    std::ofstream(script) << "import os, pty, sys\n"
                             "pid, fd = pty.fork()\n"
                             "if pid == 0:\n"
                             "    os.execv(sys.argv[1], sys.argv[1:])\n"
                             "os.write(fd, b'"
                          << typed
                          << "')\n"
                             "out = b''\n"
                             "while True:\n"
                             "    try:\n"
                             "        chunk = os.read(fd, 4096)\n"
                             "    except OSError:\n"
                             "        break\n"
                             "    if not chunk:\n"
                             "        break\n"
                             "    out += chunk\n"
                             "_, status = os.waitpid(pid, 0)\n"
                             "sys.stdout.write(out.decode())\n"
                             "sys.exit(os.waitstatus_to_exitcode(status))\n";
    return script;
}

// Read from a terminal without a document named, the checker says so
// before it waits, where it would otherwise wait in silence.
TEST(CommandLine, ATerminalWithoutADocumentIsToldWhatIsRead)
{
    // The document typed ends with Ctrl-D.
    const std::string script = terminal_script("terminal.py", "dt { 0.001 }\\n\\x04");
    const RunResult r = run("python3 '" + script + "' " + checker);
    EXPECT_NE(r.out.find("reading the document from the terminal; end it with Ctrl-D"), std::string::npos) << r.out;
    EXPECT_EQ(run(checker, "dt { 0.001 }\n").err.find("from the terminal"), std::string::npos);
    std::remove(script.c_str());
}

// An export refused before the document is read (a scene document named
// where the mesh's name was forgotten) is said at once on a terminal, with
// no call for a document that would not be read.
TEST(CommandLine, ATerminalIsNotAskedForADocumentThatARefusedExportWillNotRead)
{
    const std::string script = terminal_script("terminal_refusal.py", "");
    const std::string doc = temp_path("terminal_refusal.scene");
    std::ofstream(doc) << generate(2, 3);
    const RunResult r = run("python3 '" + script + "' " + checker + " --obj '" + doc + "'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("holds a scene document, not a mesh"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("from the terminal"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(doc), generate(2, 3));
    std::remove(script.c_str());
    std::remove(doc.c_str());
}

// The page gives the verdict the terminal gives, --strict included.
TEST(CommandLine, ThePageTakesTheTerminalsVerdict)
{
    const std::string html = temp_path("strict.html");
    const std::string doc = replace_once(generate(2, 3), "radius\t\t{ 0.2 }", "radius\t\t{ 0.6 }");
    for (const std::string flags : {"", " --strict"}) {
        std::string command = checker;
        command.append(flags).append(" --html '").append(html).append("'");
        RunResult r = run(command, doc);
        const std::string verdict = r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(verdict, flags.empty() ? "<stdin>: sound, 1 warning" : "<stdin>: 1 problem");
        EXPECT_NE(read_file(html).find(check::view::json_string(verdict)), std::string::npos) << flags;
    }
    std::remove(html.c_str());
}

// An export of a body whose positions are unknown is not written.
TEST(CommandLine, ExportOfUnknownPositionsIsNotWritten)
{
    const std::string obj = temp_path("flat.obj");
    std::remove(obj.c_str());
    RunResult r = run(checker + " --obj '" + obj + "'", set_real(generate(2, 3), "depth", "0"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": " + obj + " not written: the positions of 8 masses are unknown\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(obj));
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

// A case of a table is shown by its name in the test output.
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Usage {
    const char* name;
    std::string args;
    int status;
    bool usage_on_stdout;
    const char* refusal;  // what standard error says before the usage, if anything
};

class CommandLineUsage : public ::testing::TestWithParam<Usage> {};

TEST_P(CommandLineUsage, StatusAndUsageText)
{
    const Usage& u = GetParam();
    RunResult r = run(checker + u.args, "");
    EXPECT_EQ(r.status, u.status);
    if (u.usage_on_stdout) {
        EXPECT_NE(r.out.find("usage: "), std::string::npos) << r.out;
        return;
    }
    // A usage error is its one line and a pointer to --help, as GNU tools give them.
    EXPECT_NE(r.err.find(u.refusal), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage: "), std::string::npos) << r.err;
    const std::string hint = "Try '" + std::string(ELLIPSOID_CHECK_PATH) + " --help'.\n";
    ASSERT_GE(r.err.size(), hint.size());
    EXPECT_EQ(r.err.substr(r.err.size() - hint.size()), hint);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(
        Usage{"Help", " --help", 0, true, ""},
        Usage{"UnknownOption", " --frobnicate", 2, false, ": unknown option --frobnicate\n"},
        Usage{"ObjWithoutFile", " --obj", 2, false, ": --obj needs a file name\n"},
        Usage{"HtmlWithoutFile", " --html", 2, false, ": --html needs a file name\n"},
        Usage{"JsonAndQuiet", " --json --quiet", 2, false, ": --json and --quiet exclude each other"},
        Usage{"TwoDocuments", " a b", 2, false, ": only one document at a time\n"},
        Usage{"TwoDocumentsAfterTheEndOfOptions", " -- a b", 2, false, ": only one document at a time\n"},
        Usage{"ExportGivenTwice", " --obj a.obj --obj=b.obj", 2, false,
              ": --obj is given twice (a.obj, then b.obj): give it once\n"},
        Usage{"StrictGivenTwice", " --strict --strict", 2, false, ": --strict is given twice: give it once\n"},
        Usage{"StrictWithAValue", " --strict=yes", 2, false, ": --strict takes no value: give it as --strict alone\n"},
        Usage{"UnknownOptionWithAValue", " --objs=a.obj", 2, false, ": unknown option --objs=a.obj\n"},
        // The simulated time is a number above zero, after an equals sign.
        Usage{"SimulateForNoTime", " --simulate=0", 2, false,
              ": --simulate=0: the time must be a number above 0, as --simulate=2\n"},
        Usage{"SimulateForANegativeTime", " --simulate=-1", 2, false,
              ": --simulate=-1: the time must be a number above 0, as --simulate=2\n"},
        Usage{"SimulateForAnEmptyTime", " --simulate=", 2, false,
              ": --simulate=: the time must be a number above 0, as --simulate=2\n"},
        Usage{"SimulateForAWord", " --simulate=long", 2, false,
              ": --simulate=long: the time must be a number above 0, as --simulate=2\n"},
        Usage{"SimulateForEver", " --simulate=inf", 2, false,
              ": --simulate=inf: the time must be a number above 0, as --simulate=2\n"},
        Usage{
            "SimulateGivenTwice", " --simulate --simulate=2", 2, false, ": --simulate is given twice: give it once\n"},
        // Without an equals sign the time is not taken: 2 is the document.
        Usage{"SimulateTakesNoSeparateTime", " --simulate 2 3", 2, false, ": only one document at a time\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An export's file is the next argument or follows an equals sign, and
// after -- every argument is the document, one that starts with a dash too.
TEST(CommandLine, OptionValuesAfterAnEqualsSignAndTheEndOfOptions)
{
    const std::string obj = temp_path("equals.obj"), svg = temp_path("=equals.svg");
    const std::string dashed = temp_path("dashed");
    std::filesystem::create_directories(dashed);
    const std::string document = "--obj";
    std::ofstream(dashed + "/" + document, std::ios::binary) << generate(2, 3);
    RunResult r = run("cd '" + dashed + "' && " + checker + " --obj='" + obj + "' --svg='" + svg + "' -- " + document);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("--obj: sound\n", 0), 0u) << r.out;
    EXPECT_EQ(read_file(obj).rfind("# surface written by ellipsoid-check\no ball\n", 0), 0u);
    EXPECT_NE(read_file(svg).find("</svg>"), std::string::npos);
    // After --, --help is a document's name, and - is still standard input.
    RunResult help = run(checker + " -- --help");
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.err, std::string(ELLIPSOID_CHECK_PATH) + ": cannot open --help: No such file or directory\n");
    RunResult dash = run(checker + " -- -", generate(2, 3));
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out.rfind("<stdin>: sound\n", 0), 0u) << dash.out;
    std::filesystem::remove_all(dashed);
    std::remove(obj.c_str());
    std::remove(svg.c_str());
}

TEST(CommandLine, UnreadableFileGivesStatusTwo)
{
    RunResult r = run(checker + " '" + temp_path("does-not-exist") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

// A document whose triangles have corners that cannot be placed (the
// object their vertices follow is renamed) is checked in the memory a
// small document needs: nothing is sized by the id that stands for no
// object. The program runs with its address space limited, or under
// AddressSanitizer, which reserves its shadow memory beforehand, with its
// largest allocation limited.
TEST(CommandLine, UnplacedCornersTakeNoMoreMemory)
{
    const std::string path =
        write_temp("unplaced.scene", replace_once(generate(2, 3), "\tname\t\t{ \"ball 0_1\" }\n}\n\nobject",
                                                  "\tname\t\t{ \"ball zero one\" }\n}\n\nobject"));
    bool address_sanitizer = false;
#if defined(__SANITIZE_ADDRESS__)
    address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    address_sanitizer = true;
#endif
#endif
    const std::string limit =
        address_sanitizer ? "ASAN_OPTIONS=\"${ASAN_OPTIONS}:max_allocation_size_mb=1024\" " : "ulimit -v 4194304 && ";
    RunResult r = run(limit + checker + " '" + path + "'");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no object named \"ball 0_1\""), std::string::npos) << r.err;
    std::remove(path.c_str());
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

TEST(CommandLine, WritesThePageForADocumentWithProblems)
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
}

TEST(CommandLine, VersionNamesTheProgramAndItsVersion)
{
    RunResult r = run(checker + " --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("ellipsoid-check ") + ELLIPSOID_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(CommandLine, HelpSaysThatStatusTwoCoversFilesThatCannotBeWritten)
{
    RunResult r = run(checker + " --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("2 usage error, unreadable document, or an\nexport or the summary that cannot be written"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  --version "), std::string::npos) << r.out;
}

// A folder of its own for each case, holding a sound document, a hard link
// to it, and an earlier export with a hard link of its own.
class Folder : public ScratchFolder {
public:
    explicit Folder(const std::string& name) : ScratchFolder(name)
    {
        static const std::string sound = generate(2, 3);
        write("doc.scene", sound);
        std::filesystem::create_hard_link(document(), at("link.scene"));
        write("old.obj", "old\n");
        std::filesystem::create_hard_link(at("old.obj"), at("old-link.obj"));
    }
    std::string document() const { return at("doc.scene"); }
};

std::string quote(const std::string& path)
{
    return "'" + path + "'";
}

struct Refusal {
    const char* name;
    // The command's arguments (and redirections) in the given folder.
    std::function<std::string(const Folder&)> args;
    const char* message;
};

class ExportRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused export costs nothing: no check, no summary, no file touched.
TEST_P(ExportRefusal, StatusTwoBeforeAnythingIsWritten)
{
    const Refusal& c = GetParam();
    const Folder folder(std::string("refusal_") + c.name);
    const std::string args = c.args(folder);  // which may make a link first
    const std::vector<std::string> before = folder.names();
    const std::string document = read_file(folder.document());
    RunResult r = run("{ " + checker + args + "; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(read_file(folder.document()), document);
    EXPECT_EQ(read_file(folder.at("old.obj")), "old\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusal,
    ::testing::Values(
        Refusal{"HardLinkToTheDocument",
                [](const Folder& f) { return " --obj " + quote(f.at("link.scene")) + " " + quote(f.document()); },
                "is the document being checked"},
        Refusal{"DocumentSpelledOtherwise",
                [](const Folder& f) {
                    return " --svg " +
                           quote(f.path() + "/./../" + std::filesystem::path(f.path()).filename().string() +
                                 "/doc.scene") +
                           " " + quote(f.document());
                },
                "is the document being checked"},
        Refusal{"DocumentOnStandardInput",
                [](const Folder& f) { return " --obj " + quote(f.document()) + " < " + quote(f.document()); },
                "is the document being checked"},
        Refusal{"TwoExportsOneNewFile",
                [](const Folder& f) {
                    return " --obj " + quote(f.at("out")) + " --svg " + quote(f.path() + "/./out") + " " +
                           quote(f.document());
                },
                "name the same file"},
        Refusal{"TwoExportsOneFileByHardLinks",
                [](const Folder& f) {
                    return " --obj " + quote(f.at("old.obj")) + " --svg " + quote(f.at("old-link.obj")) + " " +
                           quote(f.document());
                },
                "name the same file"},
        Refusal{"TwoExportsOneFileThroughADanglingLink",
                [](const Folder& f) {
                    std::filesystem::create_symlink("made.obj", f.at("dangling.obj"));
                    return " --obj " + quote(f.at("dangling.obj")) + " --svg " + quote(f.at("made.obj")) + " " +
                           quote(f.document());
                },
                "name the same file"},
        Refusal{"EmptyFileName", [](const Folder& f) { return " --obj '' " + quote(f.document()); },
                "--obj has an empty file name"},
        Refusal{"EmptyFileNameAfterEquals", [](const Folder& f) { return " --svg= " + quote(f.document()); },
                "--svg has an empty file name"},
        Refusal{"DashAsExportFile", [](const Folder& f) { return " --html - " + quote(f.document()); },
                "--html - names no file: standard output holds the summary; name the file to write (./- for a file "
                "named -)"},
        Refusal{"PageIsTheDocument",
                [](const Folder& f) { return " --html " + quote(f.document()) + " " + quote(f.document()); },
                "is the document being checked"},
        // A file name given where the export's was forgotten: the document
        // then comes from standard input, and the file is a scene document.
        Refusal{"MeshOverASceneDocument",
                [](const Folder& f) { return " --obj " + quote(f.document()) + " < /dev/null"; },
                "doc.scene holds a scene document, not a mesh; give the mesh's own file name (--obj FILE.obj)"},
        Refusal{"PictureOverASceneDocument",
                [](const Folder& f) { return " --svg " + quote(f.document()) + " < /dev/null"; },
                "doc.scene holds a scene document, not a picture; give the picture's own file name (--svg FILE.svg)"},
        Refusal{"PageOverASceneDocument",
                [](const Folder& f) { return " --html " + quote(f.document()) + " < /dev/null"; },
                "doc.scene holds a scene document, not a page; give the page's own file name (--html FILE.html)"},
        Refusal{"SceneDocumentByItsFirstBytes",
                [](const Folder& f) {
                    f.write("notes.txt", "\n# my own scene\n  constant real\n{\n");
                    return " --obj " + quote(f.at("notes.txt")) + " " + quote(f.document());
                },
                "notes.txt holds a scene document, not a mesh"},
        Refusal{"SceneDocumentByItsName",
                [](const Folder& f) {
                    f.write("draft.scene", "to be written\n");
                    return " --svg " + quote(f.at("draft.scene")) + " " + quote(f.document());
                },
                "draft.scene holds a scene document, not a picture"},
        Refusal{"SceneDocumentThroughALink",
                [](const Folder& f) {
                    std::filesystem::create_symlink("doc.scene", f.at("doc.obj"));
                    return " --obj " + quote(f.at("doc.obj")) + " < /dev/null";
                },
                "doc.obj holds a scene document, not a mesh"},
        Refusal{"PageAndPictureOneFile",
                [](const Folder& f) {
                    return " --svg " + quote(f.at("out")) + " --html " + quote(f.at("out")) + " " + quote(f.document());
                },
                "name the same file"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedWrite {
    const char* name;
    const char* shell_setup;  // run before the checker, in the same shell
    std::function<std::string(const Folder&)> target;
    const char* reason;
};

class FailedExport : public ::testing::TestWithParam<FailedWrite> {};

// An export that cannot be written leaves no part of itself and the file it
// was to replace as it was; the check and the summary still stand.
TEST_P(FailedExport, LeavesNoHalfFileAndGivesStatusTwo)
{
    const FailedWrite& c = GetParam();
    const Folder folder(std::string("failed_") + c.name);
    const std::vector<std::string> before = folder.names();
    const std::string target = c.target(folder);
    // Large enough that the export outgrows the file size limit.
    RunResult r = run(std::string(c.shell_setup) + checker + " --obj " + quote(target), generate(20, 20));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": cannot write " + target + ": " + c.reason + "\n"), std::string::npos) << r.err;
    // A 20 x 20 body outgrows the default radius (a warning) and dt (unstable).
    EXPECT_EQ(r.out.rfind("<stdin>: unstable, 1 warning: dt 0.001 is 4.78 times the longest stable step", 0), 0u)
        << r.out;
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(read_file(folder.at("old.obj")), "old\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedExport,
    ::testing::Values(FailedWrite{"MissingFolder", "", [](const Folder& f) { return f.at("missing/out.obj"); },
                                  "No such file or directory"},
                      FailedWrite{"FileSizeLimit", "trap '' XFSZ; ulimit -f 2; ",
                                  [](const Folder& f) { return f.at("old.obj"); }, "File too large"},
                      FailedWrite{"TargetIsAFolder", "", [](const Folder& f) { return f.path(); }, "Is a directory"},
                      FailedWrite{"TargetIsTheCurrentFolder", "", [](const Folder&) { return std::string("."); },
                                  "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// The page too is written whole or not at all.
TEST(CommandLine, APageThatCannotBeWrittenLeavesTheEarlierFile)
{
    const Folder folder("failed_page");
    const std::vector<std::string> before = folder.names();
    const std::string target = folder.at("old.obj");
    RunResult r = run("trap '' XFSZ; ulimit -f 2; " + checker + " --html " + quote(target), generate(20, 20));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": cannot write " + target + ": File too large\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("<stdin>: unstable", 0), 0u) << r.out;
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(read_file(target), "old\n");
}

// With no mass there is no body to show: no export is written, each says
// why, an earlier file stays as it was, and the summary still is.
TEST(CommandLine, NoExportWithoutAMass)
{
    const Folder folder("exports_without_masses");
    const std::string target = folder.at("old.obj"), svg = folder.at("out.svg"), obj = folder.at("out.obj");
    RunResult r =
        run(checker + " --html " + quote(target) + " --svg " + quote(svg) + " --obj " + quote(obj), "dt { 0.001 }\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(": " + target + " not written: no mass has a known position\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": " + svg + " not written: the document has no mass\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": " + obj + " not written: the document has no mass\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("<stdin>: "), std::string::npos);
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_FALSE(std::filesystem::exists(svg));
    EXPECT_FALSE(std::filesystem::exists(obj));
}

// Masses without a triangle give a page (it shows them) but no mesh and
// no picture.
TEST(CommandLine, NoMeshOrPictureWithoutATriangle)
{
    const Folder folder("exports_without_triangles");
    const std::string svg = folder.at("out.svg"), obj = folder.at("out.obj"), html = folder.at("out.html");
    std::string masses = generate(2, 3);
    masses.erase(masses.find("\ncamera\n") + 1);
    RunResult r = run(checker + " --html " + quote(html) + " --svg " + quote(svg) + " --obj " + quote(obj), masses);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(": " + svg + " not written: the document has no triangle\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": " + obj + " not written: the document has no triangle\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(svg));
    EXPECT_FALSE(std::filesystem::exists(obj));
    EXPECT_EQ(read_file(html).rfind("<!doctype html>", 0), 0u);
}

TEST(CommandLine, AnExportReplacesAnEarlierFileWhole)
{
    const Folder folder("replaced");
    RunResult r = run(checker + " --obj " + quote(folder.at("old.obj")), generate(2, 3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(folder.at("old.obj")).rfind("# surface written by ellipsoid-check\no ball\n", 0), 0u);
    // The hard link still holds the file that was replaced.
    EXPECT_EQ(read_file(folder.at("old-link.obj")), "old\n");
}

struct Replaced {
    const char* name;
    const char* leaf;
    const char* before;  // what the file held
};

class ExportReplaces : public ::testing::TestWithParam<Replaced> {};

// What an export wrote, an empty file and a file that holds no scene
// document are replaced, whatever their names.
TEST_P(ExportReplaces, AFileThatHoldsNoSceneDocument)
{
    const Replaced& c = GetParam();
    const Folder folder(std::string("replaces_") + c.name);
    folder.write(c.leaf, c.before);
    RunResult r = run(checker + " --obj " + quote(folder.at(c.leaf)), generate(2, 3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(folder.at(c.leaf)).rfind("# surface written by ellipsoid-check\no ball\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportReplaces,
    ::testing::Values(Replaced{"EarlierMeshUnderASceneName", "ball.scene", "# surface written by ellipsoid-check\n"},
                      Replaced{"EarlierPictureUnderASceneName", "ball.scene",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg"},
                      Replaced{"EarlierPageUnderASceneName", "ball.scene", "<!doctype html>\n<html"},
                      Replaced{"EmptySceneName", "ball.scene", ""},
                      Replaced{"AnotherProgramsMesh", "ball.obj", "# written by hand\no cube\nv 0 0 0\n"},
                      Replaced{"TextThatIsNoDocument", "notes.txt", "airy words\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Any name the folder takes works as an export's file: the temporary file
// beside it has a name of its own length, whatever the target's.
TEST(CommandLine, AnExportTakesTheLongestNameTheFolderTakes)
{
    const Folder folder("long_names");
    const std::vector<std::string> before = folder.names();
    for (const std::size_t length : {244u, 255u}) {
        const std::string leaf(length, 'n');
        RunResult r = run(checker + " --obj " + quote(folder.at(leaf)), generate(2, 3));
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
        EXPECT_EQ(read_file(folder.at(leaf)).rfind("# surface written by ellipsoid-check\no ball\n", 0), 0u) << length;
        std::filesystem::remove(folder.at(leaf));
    }
    // One byte more is beyond the folder, and said so; nothing is left.
    const std::string too_long = folder.at(std::string(256, 'n'));
    RunResult r = run(checker + " --obj " + quote(too_long), generate(2, 3));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": cannot write " + too_long + ": File name too long\n"), std::string::npos) << r.err;
    EXPECT_EQ(folder.names(), before);
}

struct LinkCase {
    const char* name;
    // Makes the links in the folder and gives the path to export to.
    std::function<std::string(const Folder&)> make;
    const char* written;  // the file that gets the export, in the folder
};

class ExportThroughLinks : public ::testing::TestWithParam<LinkCase> {};

// An export given a symbolic link writes the file at the end of the link's
// chain, made where it does not exist yet, and leaves every link a link.
TEST_P(ExportThroughLinks, WritesTheFileTheLinkNames)
{
    const LinkCase& c = GetParam();
    const Folder folder(std::string("links_") + c.name);
    std::filesystem::create_directory(folder.at("sub"));
    const std::string target = c.make(folder);
    std::vector<std::string> links;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.is_symlink()) {
            links.push_back(entry.path().string());
        }
    }
    ASSERT_FALSE(links.empty());
    RunResult r = run(checker + " --obj " + quote(target), generate(2, 3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(folder.at(c.written)).rfind("# surface written by ellipsoid-check\no ball\n", 0), 0u)
        << c.written;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.at(c.written))));
    for (const std::string& link : links) {
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    }
    // Nothing else was made beside any of them.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        files += std::filesystem::is_regular_file(entry.symlink_status()) ? 1 : 0;
    }
    EXPECT_EQ(files, 4u + (std::string(c.written).find("old") == 0 ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportThroughLinks,
    ::testing::Values(LinkCase{"ToAFile",
                               [](const Folder& f) {
                                   std::filesystem::create_symlink("old.obj", f.at("link.obj"));
                                   return f.at("link.obj");
                               },
                               "old.obj"},
                      LinkCase{"Dangling",
                               [](const Folder& f) {
                                   std::filesystem::create_symlink("sub/made.obj", f.at("link.obj"));
                                   return f.at("link.obj");
                               },
                               "sub/made.obj"},
                      LinkCase{"ChainWithARelativeStepFromItsOwnFolder",
                               [](const Folder& f) {
                                   // link.obj -> sub/step.obj -> ../old.obj, read from sub/.
                                   std::filesystem::create_symlink("../old.obj", f.at("sub/step.obj"));
                                   std::filesystem::create_symlink("sub/step.obj", f.at("link.obj"));
                                   return f.at("link.obj");
                               },
                               "old.obj"},
                      LinkCase{"AbsoluteAndDangling",
                               [](const Folder& f) {
                                   std::filesystem::create_symlink(f.at("sub/abs.obj"), f.at("link.obj"));
                                   return f.at("link.obj");
                               },
                               "sub/abs.obj"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, AnExportToALoopOfLinksIsNotWritten)
{
    const Folder folder("link_loop");
    std::filesystem::create_symlink("b.obj", folder.at("a.obj"));
    std::filesystem::create_symlink("a.obj", folder.at("b.obj"));
    const std::vector<std::string> before = folder.names();
    RunResult r = run(checker + " --obj " + quote(folder.at("a.obj")), generate(2, 3));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(
        r.err.find(": cannot write " + folder.at("a.obj") + ": Too many levels of symbolic links\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(folder.names(), before);
}

// Replacing a file with other hard links makes a new file under the name
// given: standard error says that the other links keep the earlier content.
TEST(CommandLine, AnExportThatSplitsHardLinksSaysSo)
{
    const Folder folder("split_links");
    std::filesystem::create_hard_link(folder.at("old.obj"), folder.at("third.obj"));
    RunResult r = run(
        checker + " --obj " + quote(folder.at("old.obj")) + " --svg " + quote(folder.at("new.svg")), generate(2, 3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, std::string(ELLIPSOID_CHECK_PATH) + ": warning: " + folder.at("old.obj") +
                         " is a new file: the file it replaced keeps its 2 other hard links with the earlier content; "
                         "copy " +
                         folder.at("old.obj") + " over them to change them too\n");
    EXPECT_EQ(read_file(folder.at("old.obj")).rfind("# surface written by ellipsoid-check\n", 0), 0u);
    EXPECT_EQ(read_file(folder.at("old-link.obj")), "old\n");
    EXPECT_EQ(read_file(folder.at("third.obj")), "old\n");
    // A file of one name gives no warning.
    RunResult again = run(checker + " --obj " + quote(folder.at("old.obj")), generate(2, 3));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
}

struct Unreadable {
    const char* name;
    std::function<std::string(const Folder&)> args;
    std::function<std::string(const Folder&)> message;  // all of standard error
};

class UnreadableDocument : public ::testing::TestWithParam<Unreadable> {};

// A document that cannot be read is reported for that alone.
TEST_P(UnreadableDocument, SaysOnlyWhyItCannotBeRead)
{
    const Unreadable& c = GetParam();
    const Folder folder(std::string("unreadable_") + c.name);
    RunResult r = run("{ " + checker + c.args(folder) + "; }");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(ELLIPSOID_CHECK_PATH) + ": " + c.message(folder) + "\n");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableDocument,
    ::testing::Values(Unreadable{"Folder", [](const Folder& f) { return " " + quote(f.path()); },
                                 [](const Folder& f) { return "cannot read " + f.path() + ": Is a directory"; }},
                      Unreadable{"ClosedStandardInput", [](const Folder&) { return std::string(" <&-"); },
                                 [](const Folder&) { return std::string("cannot read <stdin>: Bad file descriptor"); }},
                      Unreadable{"MissingFile", [](const Folder& f) { return " " + quote(f.at("none.scene")); },
                                 [](const Folder& f) {
                                     return "cannot open " + f.at("none.scene") + ": No such file or directory";
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
