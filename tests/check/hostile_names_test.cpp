// Names that would act on a terminal, in every kind of message the
// programs write: the names of files and the names a document gives. Each
// message shows the name, escaped, and holds no byte that a terminal acts
// on and no character that turns the text around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"
#include "support/run_program.hpp"

using namespace check_test;

namespace {

// A hostile name and the escape that messages show it by.
struct HostileName {
    // Goes into the test's name and the scratch folder's name, so it is made of plain letters and
    // digits.
    const char* name;
    // `raw` holds the real bytes given to the programs, `shown` the printable text expected back:
    // for Escape, the single byte 0x1b against the four characters \x1b.
    std::string raw, shown;
};

const HostileName hostile_names[] = {
    {"Escape", "evil\x1b[2J", "evil\\x1b[2J"},
    {"C1Byte", "evil\x9b[2J", "evil\\x9b[2J"},
    {"C1Character", "evil\xc2\x9b[2J", "evil\\u009b[2J"},
    {"InvalidUtf8", "evil\xff\xfe", "evil\\xff\\xfe"},
    {"RightToLeftOverride", "evil\xe2\x80\xaegpj", "evil\\u202egpj"},
};

// The first place in `text` that a terminal would act on, or that is not
// valid UTF-8, or npos: told apart here without the programs' own code.
std::size_t first_unsafe(std::string_view text)
{
    // No step in the loop header: each branch moves on by the whole character it has accepted.
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        // Line feed is the one control byte let through. Tab, carriage return and 0x7f fall to the
        // length test below, get 0 and are reported.
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
            ++at;
            continue;
        }
        // Lead bytes c0 and c1 could only start overlong forms and f5 upwards only codes past
        // 0x10ffff, so they get 0, as does a continuation byte with no lead before it.
        const std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                                   : c >= 0xe0 && c <= 0xef ? 3
                                   : c >= 0xf0 && c <= 0xf4 ? 4
                                                            : 0;
        // The second test also keeps the loop below from reading past the end when the text stops
        // inside a character.
        if (length == 0 || at + length > text.size()) {
            return at;
        }
        // Drops the length marker of the lead byte, leaving 5, 4 or 3 bits of the code. For e2 80
        // ae: 0x2, then 0x80, then 0x202e, the right-to-left override.
        char32_t code = c & (length == 2 ? 0x1fU : length == 3 ? 0x0fU : 0x07U);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xc0U) != 0x80) {
                return at;
            }
            code = (code << 6U) | (next & 0x3fU);
        }
        // The smallest code that needs this many bytes. A smaller one is an overlong form: e0 80
        // 80 decodes to 0, below 0x800.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // C1 controls, the line and paragraph separators, and the marks, embeddings, overrides and
        // isolates that set text direction. They are valid UTF-8, so only the decoded code tells
        // them apart.
        const bool turns = (code >= 0x80 && code <= 0x9f) || (code >= 0x2028 && code <= 0x202e) ||
                           (code >= 0x2066 && code <= 0x2069) || code == 0x200e || code == 0x200f || code == 0x061c;
        if (code < least || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || turns) {
            return at;
        }
        at += length;
    }
    return std::string_view::npos;
}

// A folder for one case: its documents' and files' names hold the hostile
// name.
class Scene : public ScratchFolder {
public:
    // Keeps a reference to `hostile`, which must outlive the scene; the test passes the one inside
    // its own parameter.
    Scene(const std::string& test, const HostileName& hostile) : ScratchFolder("hostile_" + test), hostile_(hostile) {}
    const std::string& raw() const { return hostile_.raw; }
    // A generated body whose prefix is the hostile name.
    std::string body() const { return generated(hostile_.raw); }
    // Static, so that a case can also make a body with a harmless prefix and leave the hostile
    // name to the file alone.
    static std::string generated(const std::string& prefix)
    {
        const testing_support::ProgramResult r = testing_support::run_program(ELLIPSOID_GEN_PATH, {{"2", "3", prefix}});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.out;
    }

    // A link to `path` whose name holds the hostile name, as a program
    // started by that name sees itself.
    std::string program(const std::string& path, const std::string& suffix) const
    {
        // The suffix comes last, so the message text "check: unknown option" can match whatever
        // hostile name stands before it.
        std::string link = at(hostile_.raw + "-" + suffix);
        std::filesystem::create_symlink(path, link);
        return link;
    }

private:
    const HostileName& hostile_;
};

testing_support::ProgramResult run(const char* program, const std::vector<std::string>& arguments)
{
    return testing_support::run_program(program, {arguments});
}

// One kind of message: the run that gives it, and the text of the message
// without the name (so that the case is known to give that message).
struct MessageKind {
    const char* name;
    // Called once per test with a fresh scene; the lambdas capture nothing and take the hostile
    // name from it.
    std::function<testing_support::ProgramResult(const Scene&)> run;
    std::string message;
    // Left out by the cases that are looked for on standard error.
    bool on_standard_output = false;
};

const std::string check = ELLIPSOID_CHECK_PATH;
const std::string merge = ELLIPSOID_MERGE_PATH;
const std::string set = ELLIPSOID_SET_PATH;

std::vector<MessageKind> message_kinds()
{
    return {
        {"CheckerDiagnosticOfAFile",
         [](const Scene& s) {
             return run(check.c_str(), {s.write(s.raw() + ".scene", Scene::generated("ball") + "oops\n")});
         },
         ": error: expected a block or a setting, found 'oops'"},
        {"CheckerCannotOpen", [](const Scene& s) { return run(check.c_str(), {s.at(s.raw() + ".scene")}); },
         ".scene: No such file or directory"},
        {"CheckerCannotWriteAnExport",
         [](const Scene& s) {
             // The hostile name is used as a folder that was never made, so opening the export
             // fails.
             return run(check.c_str(),
                        {"--obj", s.at(s.raw() + "/ball.obj"), s.write("ball.scene", Scene::generated("ball"))});
         },
         "/ball.obj: No such file or directory"},
        {"CheckerExportNotWritten",
         [](const Scene& s) {
             // No constant "none" is defined, so the width has no value and the positions to
             // export are unknown.
             const std::string unknown = set_real(Scene::generated("ball"), "width", "constant real{\"none\"}");
             return run(check.c_str(), {"--obj", s.at(s.raw() + ".obj"), s.write("ball.scene", unknown)});
         },
         ".obj not written: the positions of"},
        {"CheckerExportOverADocument",
         [](const Scene& s) {
             const std::string doc = s.write(s.raw() + ".scene", Scene::generated("ball"));
             return run(check.c_str(), {"--obj", doc, s.write("ball.scene", Scene::generated("ball"))});
         },
         ".scene holds a scene document, not a mesh"},
        {"CheckerNameOfTheDocument",
         [](const Scene& s) {
             // The same text twice defines each name again. The file's name is plain here, so the
             // hostile name can only come from the document.
             const std::string doc = s.body();
             return run(check.c_str(), {s.write("ball.scene", doc + doc)});
         },
         "is already defined at line"},
        {"CheckerSummary", [](const Scene& s) { return run(check.c_str(), {s.write(s.raw() + ".scene", s.body())}); },
         "ellipsoid \"", true},
        {"MergeNamesShared",
         [](const Scene& s) {
             const std::string a = s.write(s.raw() + ".scene", s.body());
             return run(merge.c_str(), {a, a});
         },
         "is already defined at"},
        {"MergeOutputIsADocument",
         [](const Scene& s) {
             // The second document has another prefix, so that shared names are not what the merge
             // refuses.
             const std::string a = s.write(s.raw() + ".scene", Scene::generated("ball"));
             return run(merge.c_str(), {"-o", a, a, s.write("moon.scene", Scene::generated("moon"))});
         },
         ".scene, a document to merge: write the scene to another file"},
        {"MergeCannotOpen", [](const Scene& s) { return run(merge.c_str(), {s.at(s.raw() + ".scene")}); },
         ": No such file or directory"},
        {"SetBodiesOfOneName",
         [](const Scene& s) {
             // Two bodies make a bare "width" ambiguous, and the answer has to name them, the
             // hostile one included.
             return run(set.c_str(), {s.write("two.scene", s.body() + Scene::generated("ball")), "width=2"});
         },
         "2 bodies have a width: give "},
        {"SetTemplateObjects",
         [](const Scene& s) {
             return run(set.c_str(), {s.write("two.scene", s.body() + Scene::generated("ball")), "object.radius=1"});
         },
         "the document has 2 template objects: give "},
        {"SetNearest",
         [](const Scene& s) {
             return run(set.c_str(), {s.write("two.scene", s.body() + Scene::generated("ball")), "wdth=2"});
         },
         "; the nearest is "},
        {"SetCannotOpen",
         [](const Scene& s) {
             return run(set.c_str(), {s.at(s.raw() + ".scene"), "width=2"});
         },
         ": No such file or directory"},
        {"CheckerProgramName", [](const Scene& s) { return run(s.program(check, "check").c_str(), {"--bogus"}); },
         "check: unknown option --bogus"},
        {"MergeProgramName", [](const Scene& s) { return run(s.program(merge, "merge").c_str(), {"--bogus"}); },
         "merge: unknown option --bogus"},
        {"SetProgramName", [](const Scene& s) { return run(s.program(set, "set").c_str(), {"--bogus"}); },
         "set: unknown option --bogus"},
        {"SetDiagnosticOfTheResult",
         [](const Scene& s) {
             // The assignment itself is well formed; the error is about the edited document and is
             // headed by its file name.
             return run(set.c_str(), {s.write(s.raw() + ".scene", Scene::generated("ball")), "width=0"});
         },
         ": error: "},
    };
}

// Holds copies, since the list from `message_kinds()` is gone once `cases()` returns.
struct Case {
    MessageKind kind;
    HostileName hostile;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.kind.name << "/" << c.hostile.name;
}

// Each kind is paired with each hostile name, so a new entry in either list is tested against the
// whole of the other.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const MessageKind& kind : message_kinds()) {
        for (const HostileName& hostile : hostile_names) {
            all.push_back({kind, hostile});
        }
    }
    return all;
}

class HostileNames : public ::testing::TestWithParam<Case> {};

TEST_P(HostileNames, AreShownEscapedInEveryMessage)
{
    const Case& c = GetParam();
    const Scene scene(std::string(c.kind.name) + "_" + c.hostile.name, c.hostile);
    const testing_support::ProgramResult r = c.kind.run(scene);
    const std::string& text = c.kind.on_standard_output ? r.out : r.err;
    // Without this a run that failed for another reason could pass, its message never having been
    // written.
    EXPECT_NE(text.find(c.kind.message), std::string::npos) << text;
    EXPECT_NE(text.find(c.hostile.shown), std::string::npos) << text;
    const std::size_t unsafe = first_unsafe(text);
    EXPECT_EQ(unsafe, std::string::npos) << "at byte " << unsafe << " of " << text;
}

INSTANTIATE_TEST_SUITE_P(EveryMessageKind, HostileNames, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // An underscore joins the two, not the slash of `PrintTo`, because a
                             // test name may hold only letters, digits and underscores.
                             return std::string(info.param.kind.name) + "_" + info.param.hostile.name;
                         });

}  // namespace
