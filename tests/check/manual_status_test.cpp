// The manual pages' EXIT STATUS sections against the programs: each case
// a page lists under a status is run, and must end with that status; each
// status a page lists has a case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.hpp"

using namespace check_test;

namespace {

// A line of a page's source as the reader sees its words: font macros
// joined as they render, escapes spelt out, other requests dropped.
std::string plain_line(const std::string& line)
{
    // The line is read in two passes: this first one gathers its words into text with escapes
    // still in them, the second below resolves the escapes. Escapes thus work alike in macro
    // arguments and in running text.
    std::string text;
    if (!line.empty() && line[0] == '.') {
        const std::size_t space = line.find(' ');
        // For ".BR a b" the first space is at 3, so the macro is the two characters after the dot,
        // "BR". Without a space it is the whole rest of the line, as in ".TP".
        const std::string macro = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        static const std::set<std::string> fonts = {"B", "I", "BR", "RB", "IR", "RI", "BI", "IB"};
        // A font macro alone on its line has no words to give, so it is dropped like any other
        // request. The caller still adds a separating space for the empty result and squeezes it
        // out at the end.
        if (fonts.count(macro) == 0 || space == std::string::npos) {
            return {};
        }
        // The arguments, quoted ones whole; two-font macros join them.
        std::vector<std::string> args;
        // Splitting goes by blanks outside quotes, and the quote marks themselves are not kept.
        // The line .BR \-\-json " with " \-\-quiet gives three arguments, the middle one with its
        // two spaces, which join to "\-\-json with \-\-quiet".
        std::string arg;
        bool quoted = false;
        for (std::size_t i = space + 1; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ' ' && !quoted) {
                // A run of blanks between arguments would otherwise add empty ones, and each would
                // bring an extra joint with B or I.
                if (!arg.empty()) {
                    args.push_back(arg);
                }
                arg.clear();
            } else {
                arg += c;
            }
        }
        // The last argument has no blank after it, so the loop leaves it in arg.
        if (!arg.empty()) {
            args.push_back(arg);
        }
        // One-letter macros, B and I, set their arguments apart by a space. Two-letter ones
        // alternate fonts and join them directly, so a space there must come from inside quotes.
        const std::string joint = macro.size() == 1 ? " " : "";
        for (std::size_t k = 0; k < args.size(); ++k) {
            text += (k == 0 ? "" : joint) + args[k];
        }
    } else {
        text = line;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        // Moving on to the escape's letter here means that a letter no branch below handles
        // disappears together with its backslash.
        const char e = text[++i];
        if (e == '-' || e == ' ') {
            out += e;
        } else if (e == '(' && i + 2 < text.size()) {
            // A special character is "\(" and a two-letter name: "\(lqx\(rq" comes out as x in
            // plain double quotes. Names not listed here give nothing. The bound makes sure both
            // letters exist, and i ends on the second one, so the loop goes on right after it.
            const std::string name = text.substr(i + 1, 2);
            out += name == "lq" || name == "rq" ? "\"" : name == "aq" ? "'" : name == "mu" ? "x" : "";
            i += 2;
        } else if (e == 'f' && i + 1 < text.size()) {
            // Skips the one letter that names the font, so "\fBdocument\fR" reads "document".
            ++i;  // a font change
        }
        // \& and \% say nothing.
    }
    return out;
}

// The entries of a page's EXIT STATUS section: each status with its text
// on one line, runs of spaces made one.
std::map<int, std::string> exit_statuses(const std::string& page)
{
    // The template of the page is read from the source tree. If it cannot be opened, the test is
    // marked failed but goes on with an empty map, which both tests below report in their turn.
    std::ifstream in(std::string(MAN_SOURCE_DIR) + "/" + page + ".1.in");
    EXPECT_TRUE(in.good()) << page;
    std::map<int, std::string> entries;
    bool inside = false;
    // While the status is -1, lines belong to no entry and are passed over: before the first tag,
    // and after a .PP.
    int status = -1;
    bool tag_next = false;
    for (std::string line; std::getline(in, line);) {
        // Each section heading decides anew whether the lines after it count, so the next heading
        // closes EXIT STATUS.
        if (line.rfind(".SH", 0) == 0) {
            inside = line.find("EXIT STATUS") != std::string::npos;
            status = -1;
            continue;
        }
        if (!inside) {
            continue;
        }
        // .TP only announces a tag: the number stands on the line after it, and the entry's text
        // on the lines after that.
        if (line == ".TP") {
            tag_next = true;
            continue;
        }
        if (line.rfind(".PP", 0) == 0) {
            status = -1;  // a paragraph of its own, no entry's
            continue;
        }
        if (tag_next) {
            // The tag may be in a font, so it goes through plain_line first: ".B 2" gives "2",
            // then 2. A tag that does not start with a number makes std::stoi throw, which fails
            // the test.
            status = std::stoi(plain_line(line));
            tag_next = false;
            continue;
        }
        if (status >= 0) {
            // The entry is made by the first line after its tag, so a tag followed by no line
            // leaves no entry. A status tagged twice gathers both texts in one entry.
            std::string& text = entries[status];
            text += (text.empty() ? "" : " ") + plain_line(line);
        }
    }
    // Source lines break anywhere and dropped requests leave double spaces. With each run made one
    // space, a case's words are found even where the source wraps in the middle of them. Leading
    // spaces go too; one at the end may stay.
    for (auto& [s, text] : entries) {
        std::string single;
        for (const char c : text) {
            if (c != ' ' || (!single.empty() && single.back() != ' ')) {
                single += c;
            }
        }
        text = single;
    }
    return entries;
}

// The name serves as the test's name and as part of its folder's name, so it must be unique and
// made of letters, digits or underscores, as GoogleTest asks of parameter names.
struct StatusCase {
    const char* name;
    const char* page;
    const char* said;  // words of one entry of the page's EXIT STATUS
    // The shell command, run in a folder holding ball.scene and moon.scene
    // (generated), with $GEN, $CHECK, $MERGE and $SET naming the programs,
    // and $SET_WITH_A_WRITER ellipsoid-set beside a writer that appends to
    // its document just before its last look at it.
    const char* command;
};

// GoogleTest finds this function by the parameter's namespace and uses it to show a case; without
// it the case would be printed as raw bytes. The constraint limits it to types with a member
// called name.
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The expected status is not written in the table: it is looked up on the page through the words
// in said, which must match the text after plain_line, on one line and under one status only.
// Cases may share words. In a pipeline the shell returns the last command's status, so the program
// under test stands last there. Writes to /dev/full fail for want of space, which brings about the
// "cannot be written" cases.
const StatusCase cases[] = {
    {"GenWritten", "ellipsoid-gen", "The whole document was written", "$GEN 2 3 p > /dev/null"},
    {"GenWrittenWithAWarning", "ellipsoid-gen", "The whole document was written", "$GEN 2 3 'a\"b' > /dev/null"},
    {"GenHelp", "ellipsoid-gen", "or the usage or the version asked for", "$GEN --help"},
    {"GenVersion", "ellipsoid-gen", "or the usage or the version asked for", "$GEN --version"},
    {"CheckJsonAndQuiet", "ellipsoid-check", "--json with --quiet", "$CHECK --json --quiet ball.scene"},
    {"GenCannotWrite", "ellipsoid-gen", "The output could not be written", "$GEN 2 3 p > /dev/full"},
    {"GenArgumentCount", "ellipsoid-gen", "not exactly three arguments", "$GEN 2 3"},
    {"GenBelowBound", "ellipsoid-gen", "a count below its bound", "$GEN 1 3 p"},
    {"GenBeyond32Bits", "ellipsoid-gen", "a count above 2147483647", "$GEN 2147483648 3 p"},

    {"CheckSound", "ellipsoid-check", "The document is sound", "$CHECK ball.scene"},
    {"CheckSoundWithExports", "ellipsoid-check", "any export asked for was written",
     "$CHECK --obj=b.obj --html b.html ball.scene"},
    {"CheckHelp", "ellipsoid-check", "--help or --version was given", "$CHECK --help"},
    {"CheckVersion", "ellipsoid-check", "--help or --version was given", "$CHECK --version"},
    {"CheckProblems", "ellipsoid-check", "has problems", "$CHECK bad.scene"},
    {"CheckStrictWarnings", "ellipsoid-check", "with --strict, warnings", "$GEN 8 16 fine | $CHECK --strict"},
    {"CheckPageWithoutAPosition", "ellipsoid-check", "a page with no mass of known position to show",
     "echo 'dt { 0.001 }' | $CHECK --html none.html"},
    {"CheckMeshOfUnknownPositions", "ellipsoid-check", "or whose positions are unknown",
     "$CHECK --obj flat.obj flat.scene"},
    {"CheckPictureWithoutATriangle", "ellipsoid-check", "a mesh or a picture without a mass or a triangle",
     "sed '/^camera/,$d' ball.scene | $CHECK --svg ball.svg"},
    {"CheckUnknownOption", "ellipsoid-check", "an unknown option", "$CHECK --frobnicate ball.scene"},
    {"CheckMissingFileName", "ellipsoid-check", "a missing file name after --obj, --svg or --html",
     "$CHECK ball.scene --svg"},
    {"CheckOptionTwice", "ellipsoid-check", "an option given twice", "$CHECK --strict --strict ball.scene"},
    {"CheckTwoDocuments", "ellipsoid-check", "more than one document", "$CHECK ball.scene moon.scene"},
    {"CheckDashExportFile", "ellipsoid-check", "an export file that is refused", "$CHECK --obj - ball.scene"},
    {"CheckExportIsTheDocument", "ellipsoid-check", "the document, the file of another export",
     "$CHECK --svg ball.scene ball.scene"},
    {"CheckExportOverASceneDocument", "ellipsoid-check", "a scene document, or a folder",
     "$CHECK --obj moon.scene < ball.scene"},
    {"CheckExportToAFolder", "ellipsoid-check", "a scene document, or a folder", "$CHECK --obj . ball.scene"},
    {"CheckUnreadable", "ellipsoid-check", "a document that cannot be read", "$CHECK none.scene"},
    {"CheckExportCannotBeWritten", "ellipsoid-check", "that cannot be written, or a summary",
     "$CHECK --obj no/such/folder.obj ball.scene"},
    {"CheckSummaryCannotBeWritten", "ellipsoid-check", "a summary that cannot be written to standard output",
     "$CHECK ball.scene > /dev/full"},
    {"CheckHelpCannotBeWritten", "ellipsoid-check", "nor the usage of --help or the version of --version",
     "$CHECK --help > /dev/full"},

    {"MergeWritten", "ellipsoid-merge", "The scene was written.", "$MERGE ball.scene moon.scene > /dev/null"},
    {"MergeWrittenToAFile", "ellipsoid-merge", "The scene was written.", "$MERGE -o scene.scene ball.scene moon.scene"},
    {"MergeNamesTwice", "ellipsoid-merge", "names defined twice", "$MERGE ball.scene ball.scene"},
    {"MergeSettingsDisagree", "ellipsoid-merge", "settings that disagree",
     "sed 's/^dt.*/dt { 0.002 }/' moon.scene | $MERGE ball.scene -"},
    {"MergeWithoutABody", "ellipsoid-merge", "a document without a body", "$MERGE ball.scene /dev/null"},
    {"MergeUnknownOption", "ellipsoid-merge", "an unknown option", "$MERGE --frobnicate ball.scene"},
    {"MergeOptionTwice", "ellipsoid-merge", "an option given twice", "$MERGE -o a -o b ball.scene"},
    {"MergeStandardInputTwice", "ellipsoid-merge", "standard input named twice", "$MERGE - -"},
    {"MergeNoDocument", "ellipsoid-merge", "no document", "$MERGE"},
    {"MergeOutputIsADocument", "ellipsoid-merge", "an output that is one of the documents",
     "$MERGE -o ball.scene ball.scene moon.scene"},
    {"MergeOutputIsAnotherDocument", "ellipsoid-merge", "a scene document of other bodies",
     "cp moon.scene other.scene && $MERGE -o other.scene ball.scene"},
    {"MergeDashOutput", "ellipsoid-merge", "an empty or \"-\" file for -o", "$MERGE -o - ball.scene"},
    {"MergePipeTwice", "ellipsoid-merge", "one pipe named twice", "cat moon.scene | $MERGE ball.scene - /dev/stdin"},
    {"MergeUnreadable", "ellipsoid-merge", "a document that cannot be read", "$MERGE ball.scene none.scene"},
    // The FIFO's writer is let in once the merge has opened ball.scene and
    // waits for it: the edit it makes first is made while the merge runs.
    {"MergeChangedWhileMerged", "ellipsoid-merge", "that changed while it was merged",
     "touch -d @1000000000 ball.scene && mkfifo fifo && "
     "{ { exec 3> fifo; printf '#' | dd of=ball.scene conv=notrunc 2> /dev/null; cat moon.scene >&3; } & "
     "$MERGE ball.scene fifo > /dev/null; }"},
    {"MergeCannotWrite", "ellipsoid-merge", "an output (standard output or the file of -o) that cannot be written",
     "$MERGE ball.scene > /dev/full"},
    {"MergeVersionCannotBeWritten", "ellipsoid-merge", "the usage of --help or the version of --version that cannot",
     "$MERGE --version >&-"},

    {"SetWritten", "ellipsoid-set", "The document was written", "$SET ball.scene width=2 > /dev/null"},
    {"SetWrittenInPlace", "ellipsoid-set", "The document was written", "$SET -i ball.scene width=2"},
    {"SetUnknownName", "ellipsoid-set", "an unknown or ambiguous name", "$SET ball.scene widht=2"},
    {"SetAmbiguousName", "ellipsoid-set", "an unknown or ambiguous name",
     "$MERGE ball.scene moon.scene | $SET width=2"},
    {"SetValueThatDoesNotParse", "ellipsoid-set", "a value that does not parse", "$SET ball.scene 'width=vector { 1'"},
    {"SetValueOfTheWrongType", "ellipsoid-set", "or is of the wrong type",
     "$SET ball.scene 'width=vector { 1, 2, 3 }'"},
    {"SetOneValueTwice", "ellipsoid-set", "two values set in one place", "$SET ball.scene width=2 '\"ball width\"=3'"},
    {"SetRenameThatWouldNotReadBack", "ellipsoid-set", "a name for a rename that would not read back",
     "$SET --rename 'mo\"on' ball.scene"},
    {"SetRenameToAnotherBody", "ellipsoid-set", "or that another body has",
     "$MERGE ball.scene moon.scene | $SET --rename ball:moon"},
    {"SetUnfittable", "ellipsoid-set", "a body that cannot be fitted", "sed '/^\\tmass/d' ball.scene | $SET --fit"},
    {"SetNewErrors", "ellipsoid-set", "a result with errors that the document does not have",
     "$SET ball.scene width=-1"},
    {"SetUsageError", "ellipsoid-set", "Usage error", "$SET --frobnicate ball.scene"},
    {"SetUnreadable", "ellipsoid-set", "a document that cannot be read", "$SET none.scene width=2"},
    {"SetInPlaceOnStandardInput", "ellipsoid-set", "on standard input or on what is no regular file",
     "$SET -i /dev/stdin width=2 < ball.scene"},
    {"SetInPlaceOnAFifo", "ellipsoid-set", "on standard input or on what is no regular file",
     "mkfifo fifo && $SET -i fifo width=2"},
    {"SetChangedWhileEdited", "ellipsoid-set", "another writer changed while it was edited",
     "$SET_WITH_A_WRITER -i ball.scene width=2"},
    {"SetCannotWrite", "ellipsoid-set", "a file or standard output that cannot be written",
     "$SET ball.scene width=2 > /dev/full"},
    {"SetHelpCannotBeWritten", "ellipsoid-set", "the usage of --help and the version of --version too",
     "$SET --help > /dev/full"},
};

// The parameterised test runs as Cases/ManualStatus, while the plain test at the end belongs to
// the suite ManualStatus: a filter must name both to run the whole check.
class ManualStatus : public ::testing::TestWithParam<StatusCase> {};

// The case's words stand in one entry of EXIT STATUS, and the program ends
// with that entry's status.
TEST_P(ManualStatus, IsThePagesStatus)
{
    const StatusCase& c = GetParam();
    const std::map<int, std::string> entries = exit_statuses(c.page);
    // No exit status is negative, so -1 can stand for words not found yet.
    int documented = -1;
    for (const auto& [status, text] : entries) {
        if (text.find(c.said) != std::string::npos) {
            // Words that occur twice within one entry count once, since the search goes entry by
            // entry. Under two entries they would leave the expected status open.
            EXPECT_EQ(documented, -1) << "\"" << c.said << "\" stands under two statuses";
            documented = status;
        }
    }
    // Stops here, before the folder is made, as there is no status to compare with.
    ASSERT_NE(documented, -1) << "\"" << c.said << "\" is under no status of " << c.page;

    const std::string folder = temp_path(std::string("manual_status_") + c.name);
    // Clears what a run that was cut short may have left, so that files such as fifo or
    // other.scene are not there already.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Generated once in a process and written afresh for each case, because some commands edit
    // ball.scene in place.
    static const std::string ball = generate(2, 3, "ball"), moon = generate(2, 3, "moon");
    std::ofstream(folder + "/ball.scene", std::ios::binary) << ball;
    std::ofstream(folder + "/moon.scene", std::ios::binary) << moon;
    // Two variants of the ball are there for single cases: bad.scene, with one template line
    // changed, for CheckProblems, and flat.scene, with depth 0, for CheckMeshOfUnknownPositions.
    std::ofstream(folder + "/bad.scene", std::ios::binary)
        << replace_once(ball, "template connection\n", "template spring\n");
    std::ofstream(folder + "/flat.scene", std::ios::binary) << set_real(ball, "depth", "0");
    // The assignments end with a semicolon and so are made before the command is read for its
    // variables. Put directly in front of a command, they would come too late for $GEN in that
    // same command.
    const std::string programs = std::string("GEN='") + ELLIPSOID_GEN_PATH + "' CHECK='" + ELLIPSOID_CHECK_PATH +
                                 "' MERGE='" + ELLIPSOID_MERGE_PATH + "' SET='" + ELLIPSOID_SET_PATH +
                                 "' SET_WITH_A_WRITER='" + ELLIPSOID_SET_WITH_A_WRITER_PATH + "'; ";
    // The braces keep the command's own redirections, such as "> /dev/full", inside the group,
    // where they hold against those that run() adds after it. The shell needs the semicolon before
    // the closing brace.
    const RunResult r = run("cd '" + folder + "' && " + programs + "{ " + c.command + "; }");
    // A mismatch does not end the test, so the folder is still removed below.
    EXPECT_EQ(r.status, documented) << c.page << " says " << documented << " for \"" << c.said << "\"\n" << r.err;
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ManualStatus, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every status a page lists is run by some case above.
TEST(ManualStatus, EveryListedStatusHasACase)
{
    // A page missing from this list is not searched for statuses without a case, even if the table
    // has cases for it.
    for (const char* page : {"ellipsoid-gen", "ellipsoid-check", "ellipsoid-merge", "ellipsoid-set"}) {
        const std::map<int, std::string> entries = exit_statuses(page);
        // Without this, a page whose section was not found would pass, as the loop below would
        // have nothing to check.
        EXPECT_FALSE(entries.empty()) << page;
        for (const auto& [status, text] : entries) {
            bool covered = false;
            for (const StatusCase& c : cases) {
                // The page is compared as a std::string, since two const char pointers would
                // compare by address. One matching case is enough for a status, so an entry that
                // lists several conditions counts as covered once the words of one are in the
                // table; the other conditions are not noticed here.
                covered = covered || (std::string(c.page) == page && text.find(c.said) != std::string::npos);
            }
            EXPECT_TRUE(covered) << page << ": status " << status << " has no case: " << text;
        }
    }
}

}  // namespace
